// The application icon: a framed corner of a tile map with a pencil over it.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

// size x size pixels of 8-bit RGBA, top row first, alpha not premultiplied.
// Drawn from shapes, so every size is sharp; nothing is random.
std::vector<uint8_t> drawIcon(int size);

}  // namespace assets
