#include "formats/csvformat.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

std::string writeCsv(const MapCells& cells)
{
    std::string text;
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
    MapCells read;
    size_t pos = 0;
    int32_t row = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(row + 1);
        if (row == MAPROWS) {
            reason = "more than " + std::to_string(MAPROWS) + " lines";
            return false;
        }
        int32_t column = 0;
        size_t i = 0;
        while (true) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const size_t start = i;
            if (i < line.size() && (line[i] == '-' || line[i] == '+'))
                ++i;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                ++i;
            const std::string number = line.substr(start, i - start);
            if (number.empty() || number == "-" || number == "+") {
                reason = where + ", number " + std::to_string(column + 1) + ": not a number";
                return false;
            }
            errno = 0;
            const long long value = std::strtoll(number.c_str(), nullptr, 10);
            if (errno == ERANGE || value < std::numeric_limits<int32_t>::min()
                || value > std::numeric_limits<int32_t>::max()) {
                reason = where + ", number " + std::to_string(column + 1) + ": " + number + " is past 32 bits";
                return false;
            }
            if (column == MAPCOLUMNS) {
                reason = where + ": more than " + std::to_string(MAPCOLUMNS) + " numbers";
                return false;
            }
            read[cellIndex(column, row)] = int32_t(value);
            ++column;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i == line.size())
                break;
            if (line[i] != ',') {
                reason = where + ", number " + std::to_string(column) + ": unexpected '" + line[i] + "'";
                return false;
            }
            ++i;
        }
        if (column != MAPCOLUMNS) {
            reason = where + ": " + std::to_string(column) + " numbers, expected " + std::to_string(MAPCOLUMNS);
            return false;
        }
        ++row;
    }
    if (row != MAPROWS) {
        reason = std::to_string(row) + " lines, expected " + std::to_string(MAPROWS);
        return false;
    }
    cells = read;
    return true;
}
