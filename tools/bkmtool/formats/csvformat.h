// The plain grid: MAPROWS lines of MAPCOLUMNS numbers, the rows top to
// bottom as seen, commas between, each line ended by LF.
#pragma once

#include "mapfile.h"

#include <string>

std::string writeCsv(const MapCells& cells);
// Any signed 32-bit numbers; a UTF-8 byte order mark, a CR before each LF,
// a missing last LF and blank lines after the last row are accepted.
bool readCsv(const std::string& text, MapCells& cells, std::string& reason);
