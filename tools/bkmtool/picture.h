// Canvas pictures out: scaled (box or nearest neighbour) and encoded as PNG.
#pragma once

#include "jovimage.h"

#include <cstdint>
#include <string>

enum class ScaleFilter {
    Box,     // each pixel the mean of the source area it covers
    Nearest  // each pixel the source pixel under its centre
};

// Side of a picture scaled by scale: rounded, at least 1.
int32_t scaledSide(int32_t side, double scale);

// The picture (4 channels) scaled to width x height by filter, as a PNG of
// 8-bit RGBA, top row first, alpha as the image holds it, unfiltered at zlib
// level 3. Box over partly covered pixels weighs them by the covered
// fraction, every channel alike; at the picture's own size both filters
// copy it exactly. Rows are scaled one at a time into the encoder, so a
// large picture needs no image of its own. False only when libpng fails,
// with its message; libpng prints nothing.
bool encodeScaledPng(const Image& picture, int32_t width, int32_t height, ScaleFilter filter, std::string& png,
                     std::string& reason);
