/*
 * Writes the cells as one line per map row with commas between the numbers, and reads such text
 * back. Reading is strict about the number of rows and columns, and names the line and the number
 * where it stops.
 */
#include "formats/csvformat.h"

#include "csvnumbers.h"

std::string writeCsv(const MapCells& cells)
{
    std::string text;
    // Room for about four characters a cell, to spare regrowing; longer numbers still fit, as the
    // string grows.
    text.reserve(size_t(kCellCount) * 4);
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            if (column > 0)
                text += ',';
            text += std::to_string(cells[cellIndex(column, row)]);
        }
        text += '\n';
    }
    return text;
}

bool readCsv(const std::string& text, MapCells& cells, std::string& reason)
{
    using csvnumbers::Scan;
    // Filled apart from the caller's cells, which stay untouched when any line is refused.
    MapCells read;
    // A UTF-8 byte order mark, as spreadsheets write it, is no number.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int32_t row = 0;
    while (pos < text.size()) {
        const std::string line = csvnumbers::nextLine(text, pos);
        const std::string where = "line " + std::to_string(row + 1);
        // Blank lines after the last row are skipped without counting; anything else there is
        // refused below.
        if (row == MAPROWS && csvnumbers::skipBlanks(line, 0) == line.size())
            continue;
        if (row == MAPROWS) {
            reason = "more than " + std::to_string(MAPROWS) + " lines";
            return false;
        }
        int32_t column = 0;
        size_t i = 0;
        while (true) {
            i = csvnumbers::skipBlanks(line, i);
            const size_t start = i;
            int32_t value = 0;
            const Scan scan = csvnumbers::scanNumber(line, i, value);
            if (scan == Scan::NotANumber) {
                reason = where + ", number " + std::to_string(column + 1) + ": not a number";
                return false;
            }
            if (scan == Scan::OutOfRange) {
                reason = where + ", number " + std::to_string(column + 1) + ": " + line.substr(start, i - start)
                         + " is past 32 bits";
                return false;
            }
            // Tested before the store, so a surplus number is never written outside its row.
            if (column == MAPCOLUMNS) {
                reason = where + ": more than " + std::to_string(MAPCOLUMNS) + " numbers";
                return false;
            }
            read[cellIndex(column, row)] = value;
            ++column;
            i = csvnumbers::skipBlanks(line, i);
            if (i == line.size())
                break;
            if (line[i] != ',') {
                // The column has already moved on, so it equals the 1-based position of the number
                // just read; the messages above have to add 1.
                reason = where + ", number " + std::to_string(column) + ": unexpected '" + line[i] + "'";
                return false;
            }
            // Past a comma the loop expects another number, so a line cannot end in one.
            ++i;
        }
        if (column != MAPCOLUMNS) {
            reason = where + ": " + std::to_string(column) + " numbers, expected " + std::to_string(MAPCOLUMNS);
            return false;
        }
        ++row;
    }
    // Catches text that ends early, including empty text, which gives 0 lines.
    if (row != MAPROWS) {
        reason = std::to_string(row) + " lines, expected " + std::to_string(MAPROWS);
        return false;
    }
    cells = read;
    return true;
}
