// Canvas pictures out: an area-averaged thumbnail and PNG encoding.
#pragma once

#include "jovimage.h"

#include <cstdint>
#include <string>
#include <vector>

// Side of a picture scaled by scale (0 < scale <= 1): rounded, at least 1.
int32_t scaledSide(int32_t side, double scale);

// Fills thumbnail (already created, 4 channels, no larger than src) with
// src averaged over areas: each thumbnail pixel is the mean of the source
// pixels it covers, partly covered ones by their covered fraction, every
// channel alike. A thumbnail of src's own size is an exact copy.
void scaleAreaAverage(const Image& src, Image& thumbnail);

// The picture as a PNG of 8-bit RGBA, top row first, alpha as the image
// holds it, unfiltered at zlib level 3. False only when libpng fails.
bool encodePng(const Image& picture, std::vector<uint8_t>& png, std::string& reason);
