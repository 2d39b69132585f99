// The map as a picture: tiles cut from a tileset picture, and the cells drawn
// from them as the editor shows them after a load. Images only, no window.
#pragma once

#include "jovimage.h"
#include "mapfile.h"

#include <cstdint>
#include <vector>

// Tile images by tile number, not owned.
using TileImages = std::vector<Image*>;

// Makes tile (column, row) of the picture, counted in tiles from its
// top-left, into a fresh TILEWIDTH x TILEHEIGHT image of 4 channels: the
// square's pixels copied as they are. False when the image cannot be
// created.
bool cutTile(const Image& picture, int32_t column, int32_t row, Image& tile);

// Draws the cells inside cellRange (in cells, right and bottom exclusive)
// onto canvas, the range's top-left cell at pixel (0, 0): tile 0 copied
// under every cell, the cell's own tile composed over it unless it is 0 (by
// Image::blitOver: straight-alpha source-over, rounded exactly), and a
// cell whose number names no tile shows tile 0 crossed by the missing-tile
// mark. What the canvas held there before is overwritten.
void drawCells(Image& canvas, const MapCells& cells, const TileImages& tiles, const Rect& cellRange);

// Every cell, onto a canvas of MAPCOLUMNS x MAPROWS tiles.
void drawMapCanvas(Image& canvas, const MapCells& cells, const TileImages& tiles);

// One cell at its own place on such a canvas, by the same rule: for redrawing
// the cells a command changed.
void drawCell(Image& canvas, const MapCells& cells, const TileImages& tiles, int32_t column, int32_t row);
