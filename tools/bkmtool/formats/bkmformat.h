// The editor's own map file, as the map model encodes and decodes it.
#pragma once

#include "mapfile.h"

#include <string>

std::string writeBkm(const MapCells& cells);
// The file's bytes; those after the cells are ignored.
bool readBkm(const std::string& bytes, MapCells& cells, std::string& reason);
