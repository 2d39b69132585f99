// The painting shared by the asset jobs: colours as floats in 0..255, the
// palette, noise that depends only on position and seed, and dithering.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace assets {

// Colours

struct Col {
    float r = 0, g = 0, b = 0;
};

constexpr Col hex(uint32_t v)
{
    return {float(v >> 16 & 255), float(v >> 8 & 255), float(v & 255)};
}

inline Col mix(Col a, Col b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Col scale(Col c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

inline float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

inline uint8_t toByte(float v)
{
    return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v))));
}

// The palette: every ramp runs from dark to light.
constexpr Col kGrass[] = {hex(0x2b5426), hex(0x3b7030), hex(0x4f8a38), hex(0x67a343), hex(0x8cc257)};
constexpr Col kDirt[] = {hex(0x5c3d26), hex(0x7a5334), hex(0x946b44), hex(0xad8558)};
constexpr Col kSand[] = {hex(0xb39461), hex(0xcdb27c), hex(0xe0c994), hex(0xf0deb0)};
constexpr Col kWater[] = {hex(0x1a3a66), hex(0x22548a), hex(0x2c6ea6), hex(0x4a91c4), hex(0x8ec9e6)};
constexpr Col kStone[] = {hex(0x3a3b46), hex(0x565864), hex(0x777a84), hex(0x9a9ca4), hex(0xc2c3c6)};
constexpr Col kBrick[] = {hex(0x5a2419), hex(0x7c3324), hex(0x9b4a30), hex(0xba6944)};
constexpr Col kWood[] = {hex(0x3d2514), hex(0x5c3a1f), hex(0x7e552e), hex(0xa3733f), hex(0xc69657)};
constexpr Col kLeaf[] = {hex(0x1c3d1f), hex(0x2a5a29), hex(0x3f7c33), hex(0x5c9c3e), hex(0x88c257)};
constexpr Col kPine[] = {hex(0x143528), hex(0x1f4d36), hex(0x2c6644), hex(0x438359)};
constexpr Col kGold[] = {hex(0x7a5418), hex(0xb9862a), hex(0xe8c14e), hex(0xfff0a0)};
constexpr Col kMortar = hex(0x4a3e36);

// Noise

inline uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A number in [0, 1) that depends only on (x, y, seed).
inline float rnd(int x, int y, uint32_t seed)
{
    return float(hash(x, y, seed) & 0xFFFFFF) / 16777216.0f;
}

inline int wrap(int v, int n)
{
    return ((v % n) + n) % n;
}

// Value noise on a lattice of `cell` pixels that repeats every `period` cells.
inline float noise(float x, float y, float cell, int period, uint32_t seed)
{
    float fx = x / cell, fy = y / cell;
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) { return rnd(wrap(i, period), wrap(j, period), seed); };
    float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Dithering

inline float bayer(int x, int y)
{
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (float(m[wrap(y, 4)][wrap(x, 4)]) + 0.5f) / 16.0f;
}

// Picks a colour of the ramp for t in [0, 1], dithered between neighbours.
template <size_t N>
Col ramp(const Col (&r)[N], float t, int x, int y)
{
    float v = clamp01(t) * float(N - 1);
    int i = int(v);
    if (v - float(i) > bayer(x, y))
        ++i;
    return r[std::min(i, int(N) - 1)];
}

// The same without dithering: flat areas of one colour.
template <size_t N>
Col step(const Col (&r)[N], float t)
{
    return r[int(clamp01(t) * float(N - 1) + 0.5f)];
}

}  // namespace assets
