/*
 * Turns a rectangle of numbers into CSV text and back, and cuts such a rectangle from the map or
 * writes one onto it. Reading goes line by line and field by field through the csvnumbers scanner,
 * and the first fault ends it with a reason that counts rows and columns from 1. Cutting and
 * placing clip to the map, so callers may pass positions partly or wholly off it. No state is kept
 * between calls.
 */
#include "cellblock.h"

#include "csvnumbers.h"

#include <algorithm>

namespace {

// The signs are tested first because size_t wraps: -1 columns by -1 rows would multiply to 1 and
// match a block holding one number.
bool filled(const CellBlock& block)
{
    return block.columns >= 0 && block.rows >= 0 && block.numbers.size() == size_t(block.columns) * size_t(block.rows);
}

// A field as a message shows it: at most 24 bytes, not cut inside a UTF-8
// sequence.
std::string shown(const std::string& field)
{
    constexpr size_t kLongest = 24;
    if (field.size() <= kLongest)
        return field;
    size_t end = kLongest;
    // field[end] is the first byte dropped. While it is a continuation byte the cut would split a
    // character, so it moves back to the lead byte: a three-byte character at bytes 23 to 25
    // leaves 23 bytes.
    while (end > 0 && (uint8_t(field[end]) & 0xC0) == 0x80)
        --end;
    return field.substr(0, end) + "...";
}

// The numbers of one line into row; false with reason at the first field
// that is none.
bool readRow(const std::string& line, int32_t rowNumber, std::vector<int32_t>& row, std::string& reason)
{
    using csvnumbers::Scan;
    size_t pos = 0;
    // The only successful way out is a number that reaches the end of the line. After a comma
    // another field is due, so "1," fails with column 2 empty.
    while (true) {
        const size_t start = csvnumbers::skipBlanks(line, pos);
        pos = start;
        int32_t value = 0;
        const Scan scan = csvnumbers::scanNumber(line, pos, value);
        const size_t numberEnd = pos;
        pos = csvnumbers::skipBlanks(line, pos);
        const bool fieldEnds = pos == line.size() || line[pos] == ',';
        if (scan != Scan::Number || !fieldEnds) {
            const std::string where = "row " + std::to_string(rowNumber) + ", column " + std::to_string(row.size() + 1);
            // The search starts at the field's start, not where the scan stopped, so the message
            // quotes the whole field: "1 2,3" reports "1 2". Blanks before the comma are trimmed.
            size_t end = std::min(line.find(',', start), line.size());
            while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
                --end;
            if (end == start)
                reason = where + " is empty";
            else if (scan == Scan::OutOfRange && fieldEnds)
                reason = where + ": " + shown(line.substr(start, numberEnd - start))
                         + " is out of range (-2147483648 to 2147483647)";
            else
                reason = where + ": \"" + shown(line.substr(start, end - start)) + "\" is not a whole number";
            return false;
        }
        row.push_back(value);
        if (pos == line.size())
            return true;
        ++pos;
    }
}

bool blank(const std::string& line)
{
    return csvnumbers::skipBlanks(line, 0) == line.size();
}

}  // namespace

std::string blockToCsv(const CellBlock& block)
{
    std::string text;
    if (!filled(block))
        return text;
    for (int32_t r = 0; r < block.rows; ++r) {
        for (int32_t c = 0; c < block.columns; ++c) {
            if (c > 0)
                text += ',';
            text += std::to_string(block.numbers[size_t(r) * size_t(block.columns) + size_t(c)]);
        }
        text += '\n';
    }
    return text;
}

bool blockFromCsv(const std::string& text, CellBlock& block, std::string& reason)
{
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // Lines beyond the most a block may have are only counted.
    std::vector<std::string> lines;
    size_t count = 0;
    bool lastBlank = false;
    size_t pos = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    while (pos < text.size()) {
        std::string line = csvnumbers::nextLine(text, pos);
        lastBlank = blank(line);
        ++count;
        // Keeps at most MAPROWS + 1 lines, so an overlong text costs little memory while count
        // still gives the true total for the message.
        if (lines.size() <= size_t(MAPROWS))
            lines.push_back(std::move(line));
    }
    // Only one blank line is dropped; a second one stays and is reported as a blank row. From here
    // on, lines holds every counted line whenever count is within MAPROWS.
    if (lastBlank) {
        --count;
        lines.resize(std::min(lines.size(), count));
    }
    if (count == 0) {
        reason = "no numbers";
        return false;
    }
    if (count > size_t(MAPROWS)) {
        reason = std::to_string(count) + " rows, at most " + std::to_string(MAPROWS);
        return false;
    }
    // Filled apart from block, which is assigned only after the last row has passed, so a failure
    // leaves the caller's block alone.
    CellBlock read;
    for (size_t r = 0; r < lines.size(); ++r) {
        const int32_t rowNumber = int32_t(r) + 1;
        if (blank(lines[r])) {
            reason = "row " + std::to_string(rowNumber) + " is blank";
            return false;
        }
        std::vector<int32_t> row;
        if (!readRow(lines[r], rowNumber, row, reason))
            return false;
        // Checking the first row is enough, since each later row must have the same length.
        if (r == 0 && row.size() > size_t(MAPCOLUMNS)) {
            reason = std::to_string(row.size()) + " columns, at most " + std::to_string(MAPCOLUMNS);
            return false;
        }
        if (r == 0)
            read.columns = int32_t(row.size());
        if (row.size() != size_t(read.columns)) {
            reason = "row " + std::to_string(rowNumber) + " has " + std::to_string(row.size()) + " numbers, row 1 has "
                     + std::to_string(read.columns);
            return false;
        }
        read.numbers.insert(read.numbers.end(), row.begin(), row.end());
    }
    read.rows = int32_t(lines.size());
    block = std::move(read);
    return true;
}

CellBlock blockOf(const MapCells& cells, int32_t column, int32_t row, int32_t columns, int32_t rows)
{
    // The sums are made in 64 bits so that a large position plus a large size cannot overflow.
    // Column -2 with 5 columns gives left 0 and right 3, three columns; a negative size counts as
    // 0.
    const int64_t left = std::max<int64_t>(column, 0);
    const int64_t top = std::max<int64_t>(row, 0);
    const int64_t right = std::min<int64_t>(int64_t(column) + std::max(columns, 0), MAPCOLUMNS);
    const int64_t bottom = std::min<int64_t>(int64_t(row) + std::max(rows, 0), MAPROWS);
    CellBlock block;
    if (left >= right || top >= bottom)
        return block;
    block.columns = int32_t(right - left);
    block.rows = int32_t(bottom - top);
    for (int64_t r = top; r < bottom; ++r) {
        for (int64_t c = left; c < right; ++c)
            block.numbers.push_back(cells[cellIndex(int32_t(c), int32_t(r))]);
    }
    return block;
}

void placeBlock(MapCells& cells, const CellBlock& block, int32_t column, int32_t row, std::vector<PlacedCell>* changed)
{
    if (!filled(block))
        return;
    for (int32_t r = 0; r < block.rows; ++r) {
        const int64_t mapRow = int64_t(row) + r;
        for (int32_t c = 0; c < block.columns; ++c) {
            const int64_t mapColumn = int64_t(column) + c;
            if (mapColumn < 0 || mapColumn >= MAPCOLUMNS || mapRow < 0 || mapRow >= MAPROWS)
                continue;
            int32_t& cell = cells[cellIndex(int32_t(mapColumn), int32_t(mapRow))];
            const int32_t after = block.numbers[size_t(r) * size_t(block.columns) + size_t(c)];
            if (cell == after)
                continue;
            // Recorded before the write, because cell refers into the map and still holds the old
            // number here. Entries are added behind those already in the list.
            if (changed)
                changed->push_back(PlacedCell{int32_t(mapColumn), int32_t(mapRow), cell, after});
            cell = after;
        }
    }
}
