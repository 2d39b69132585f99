#include "mapcanvas.h"

#include "jovassert.h"

namespace {

bool namesTile(const TileImages& tiles, int32_t number)
{
    return number >= 0 && uint32_t(number) < tiles.size();
}

// A cell whose number names no tile (from a file) shows the ground crossed by
// a red diagonal X with a white edge, so it stands out on any tileset.
void drawMissingMark(Image& canvas, int32_t left, int32_t top)
{
    for (int32_t i = 0; i < TILEHEIGHT; ++i) {
        const int32_t y = top + i;
        const int32_t down = left + i * TILEWIDTH / TILEHEIGHT;
        const int32_t up = left + TILEWIDTH - 1 - i * TILEWIDTH / TILEHEIGHT;
        for (int32_t x : {down, up}) {
            Rect red(x, y, x + 1, y + 1);
            canvas.fillRect(&red, 255, 0, 0);
        }
        for (int32_t x : {down + 1, up - 1}) {
            if (x < left || x >= left + TILEWIDTH)
                continue;
            Rect white(x, y, x + 1, y + 1);
            canvas.fillRect(&white, 255, 255, 255);
        }
    }
}

// One cell's picture with its top-left at (x, y).
void drawCellAt(Image& canvas, int32_t number, const TileImages& tiles, int32_t x, int32_t y)
{
    Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
    if (namesTile(tiles, 0))
        canvas.blit(*tiles[0], x, y, &tileRect);
    if (number == 0)
        return;
    if (!namesTile(tiles, number)) {
        drawMissingMark(canvas, x, y);
        return;
    }
    tileRect = Rect(0, 0, TILEWIDTH, TILEHEIGHT);
    canvas.blitOver(*tiles[size_t(number)], x, y, &tileRect);
}

}  // namespace

bool cutTile(const Image& picture, int32_t column, int32_t row, Image& tile)
{
    if (!tile.create(TILEWIDTH, TILEHEIGHT, 4))
        return false;
    Rect square(column * TILEWIDTH, row * TILEHEIGHT, (column + 1) * TILEWIDTH, (row + 1) * TILEHEIGHT);
    tile.blit(picture, 0, 0, &square);
    return true;
}

void drawCells(Image& canvas, const MapCells& cells, const TileImages& tiles, const Rect& cellRange)
{
    JOV_ASSERT(cellRange.left >= 0 && cellRange.top >= 0 && cellRange.left < cellRange.right
               && cellRange.top < cellRange.bottom && cellRange.right <= MAPCOLUMNS && cellRange.bottom <= MAPROWS);
    const Image* ground = namesTile(tiles, 0) ? tiles[0] : nullptr;
    const int32_t rangeColumns = cellRange.right - cellRange.left;
    // Every cell of one tile number ends the same: tile 0 with the tile
    // composed over it. The first such cell is drawn so and the others copy
    // it, which spares a composition per cell.
    std::vector<int32_t> firstCell(tiles.size(), -1);
    for (int32_t row = cellRange.top; row < cellRange.bottom; ++row) {
        for (int32_t column = cellRange.left; column < cellRange.right; ++column) {
            const int32_t x = (column - cellRange.left) * TILEWIDTH;
            const int32_t y = (row - cellRange.top) * TILEHEIGHT;
            const int32_t number = cells[cellIndex(column, row)];
            if (number != 0 && namesTile(tiles, number) && ground && firstCell[size_t(number)] >= 0) {
                const int32_t first = firstCell[size_t(number)];
                const int32_t firstX = first % rangeColumns * TILEWIDTH;
                const int32_t firstY = first / rangeColumns * TILEHEIGHT;
                Rect cellRect(firstX, firstY, firstX + TILEWIDTH, firstY + TILEHEIGHT);
                canvas.blit(canvas, x, y, &cellRect);
                continue;
            }
            drawCellAt(canvas, number, tiles, x, y);
            if (number != 0 && namesTile(tiles, number) && ground)
                firstCell[size_t(number)] = (y / TILEHEIGHT) * rangeColumns + x / TILEWIDTH;
        }
    }
}

void drawMapCanvas(Image& canvas, const MapCells& cells, const TileImages& tiles)
{
    drawCells(canvas, cells, tiles, Rect(0, 0, MAPCOLUMNS, MAPROWS));
}

void drawCell(Image& canvas, const MapCells& cells, const TileImages& tiles, int32_t column, int32_t row)
{
    JOV_ASSERT(column >= 0 && column < MAPCOLUMNS && row >= 0 && row < MAPROWS);
    drawCellAt(canvas, cells[cellIndex(column, row)], tiles, column * TILEWIDTH, row * TILEHEIGHT);
}
