// make_assets: draws the data the editor ships with.
//
//   make_assets <assets-dir>
//
// writes tiles/worldtile.png (the tileset), images/UIBackground.bmp (the
// screen background) and maps/example.bkm (a small level). Everything is
// drawn here from fixed seeds, so every run writes the same bytes.
//
//   make_assets --icon SIZE <file.png>
//
// writes the application icon, SIZE x SIZE pixels.

#include "make_assets/icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Changing this value alone does not resize the art. The brick, slab and wall patterns use literal
// 8s and 16s that divide 32, the wall's stone widths add up to 32, and the objects are placed by
// literal pixel coordinates.
constexpr int T = 32;                 // tile size
constexpr int kSheetCols = 8;         // tiles per row of the tileset
constexpr int MAPCOLUMNS = 64;
constexpr int MAPROWS = 81;
constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- colours

struct Col {
    // Channels run from 0 to 255 but stay as floats, so blending loses nothing between steps.
    // Rounding and clamping happen once, in toByte.
    float r = 0, g = 0, b = 0;
};

// The shift binds tighter than the mask, so each channel is moved down first and then cut to 8
// bits: 0x2b5426 gives r 43, g 84, b 38.
constexpr Col hex(uint32_t v) {
    return {float(v >> 16 & 255), float(v >> 8 & 255), float(v & 255)};
}

Col mix(Col a, Col b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Col scale(Col c, float k) { return {c.r * k, c.g * k, c.b * k}; }

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The clamp comes before the conversion, because a value such as 260 would otherwise wrap round to
// 4 in a byte.
uint8_t toByte(float v) { return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v)))); }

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

// -------------------------------------------------------------- noise

uint32_t hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so large products and negative coordinates give the
    // same result on each platform. The tile art and the map layout both draw on this value
    // through rnd, so touching a constant here changes the tileset, the background and the level
    // at once.
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // rnd keeps the low 24 bits of this. A float holds 24 bits exactly, so the largest quotient,
    // 16777215 / 16777216, is not rounded up to 1.
    return h;
}

// A number in [0, 1) that depends only on (x, y, seed).
float rnd(int x, int y, uint32_t seed) { return float(hash(x, y, seed) & 0xFFFFFF) / 16777216.0f; }

// In C++ the remainder takes the sign of v, so it is shifted by n and reduced again: wrap(-1, 32)
// goes -1, then 31, then 31. n must be positive.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// Value noise on a lattice of `cell` pixels that repeats every `period` cells.
float noise(float x, float y, float cell, int period, uint32_t seed) {
    float fx = x / cell, fy = y / cell;
    // floor rather than a plain cast, so that a negative coordinate goes to the lattice cell below
    // it instead of sharing cell 0.
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    // Smoothstep: the slope is zero at both ends of a cell, which keeps creases from showing along
    // the lattice lines. A quarter of the way across, 0.25 becomes 0.0625 * 2.5 = 0.156.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wrapping the lattice index is what makes the pattern repeat: point `period` gets the same
    // random number as point 0. Callers that want no visible repeat pass a large period such as 1
    // << 20.
    auto at = [&](int i, int j) { return rnd(wrap(i, period), wrap(j, period), seed); };
    float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Noise that repeats every tile, so terrain tiles join without seams.
float tileNoise(float x, float y, float cell, uint32_t seed) {
    // The cell size has to divide the tile size, or the lattice would not close at the tile edge.
    // A cell of 8 gives 4 cells across a tile, a cell of 16 gives 2.
    return noise(x, y, cell, int(T / cell), seed);
}

float fbm(float x, float y, uint32_t seed) {
    // The weights add up to 1, so the sum stays within 0 to 1 and centres on 0.5, which is why
    // callers subtract 0.5 before scaling it. It uses up seed, seed + 1 and seed + 2, so a caller
    // wanting independent noise must pick a seed outside those three.
    return 0.5f * tileNoise(x, y, 8, seed) + 0.3f * tileNoise(x, y, 4, seed + 1) +
           0.2f * tileNoise(x, y, 2, seed + 2);
}

float bayer(int x, int y) {
    // The half step keeps the 16 thresholds strictly between 0 and 1, from 1/32 to 31/32. The 4
    // pixel pattern divides the tile size, so dithering carries on unbroken from one tile to the
    // next.
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (float(m[wrap(y, 4)][wrap(x, 4)]) + 0.5f) / 16.0f;
}

// Picks a colour of the ramp for t in [0, 1], dithered between neighbours.
template <size_t N>
Col ramp(const Col (&r)[N], float t, int x, int y) {
    // With five colours and t = 0.6, v is 2.4: colour 2 with 0.4 left over. Six of the 16 Bayer
    // thresholds lie below 0.4, so 6 of each 16 pixels move up to colour 3. At t = 1 the fraction
    // is zero and the index stays on the last colour.
    float v = clamp01(t) * float(N - 1);
    int i = int(v);
    if (v - float(i) > bayer(x, y)) ++i;
    return r[std::min(i, int(N) - 1)];
}

// The same without dithering: flat areas of one colour.
template <size_t N>
Col step(const Col (&r)[N], float t) {
    // Adding 0.5 before the cast rounds to the nearest colour. With four colours, t = 0.45 gives
    // 1.35 + 0.5 = 1.85, so colour 1.
    return r[int(clamp01(t) * float(N - 1) + 0.5f)];
}

// -------------------------------------------------------------- a tile

// 32 x 32 pixels with straight (not premultiplied) alpha in [0, 1].
struct Layer {
    // Indexed [y][x], row first, unlike Map::cell, which is column first. The colour of a pixel
    // means nothing while its alpha is 0.
    Col c[T][T];
    float a[T][T] = {};

    void put(int x, int y, Col col, float alpha = 1) {
        // Drawing code relies on this clipping and may run past the tile edge. Leaving early on
        // zero alpha also protects the division below: over a clear pixel the total would be 0.
        if (x < 0 || y < 0 || x >= T || y >= T || alpha <= 0) return;
        alpha = std::min(alpha, 1.0f);
        // The new colour goes over what is there, with the old part weighted by what still shows
        // through. Half alpha over half alpha gives under = 0.25 and total = 0.75, so the new
        // colour counts for two thirds. Dividing by the total keeps the stored colour
        // unpremultiplied.
        float under = a[y][x] * (1 - alpha), total = alpha + under;
        Col& dst = c[y][x];
        dst = {(col.r * alpha + dst.r * under) / total, (col.g * alpha + dst.g * under) / total,
               (col.b * alpha + dst.b * under) / total};
        a[y][x] = total;
    }

    void over(const Layer& top) {
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) put(x, y, top.c[y][x], top.a[y][x]);
    }

    template <class F>
    void fill(F colourAt) {
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) put(x, y, colourAt(x, y));
    }

    // x1 and y1 are exclusive: rect(14, 25, 18, 30, ...) covers 4 x 5 pixels.
    void rect(int x0, int y0, int x1, int y1, Col col, float alpha = 1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, col, alpha);
    }

    // A dark line around the shape, one pixel outside it.
    void outline(float strength = 0.9f) {
        // Neighbours are looked up in a copy. The line itself is usually drawn with more than half
        // opacity, so testing the layer being changed would take fresh outline for shape and let
        // it creep across the tile.
        Layer src = *this;
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                // Half opacity separates shape from surroundings: fainter pixels may receive the
                // line, and more solid ones cause it.
                if (src.a[y][x] > 0.5f) continue;
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= T || ny >= T || src.a[ny][nx] <= 0.5f) continue;
                    // The line is the neighbour's own colour at 35 percent, so a leaf gets a dark
                    // green rim and wood a brown one. Neighbours are tried right, left, below,
                    // above, and the break after the first match stops the strength being applied
                    // twice to one pixel.
                    put(x, y, scale(src.c[ny][nx], 0.35f), strength);
                    break;
                }
            }
    }
};

// Shapes are measured at pixel centres, so one centred on 16 covers the same number of pixels to
// the left and to the right.
float centre(int v) { return float(v) + 0.5f; }

// Calls f(x, y, nx, ny) for each pixel inside the ellipse; (nx, ny) is the
// offset from the centre in radii.
template <class F>
void ellipse(float cx, float cy, float rx, float ry, F f) {
    // The box is one pixel too large on each side, because the casts truncate; the test inside
    // discards the surplus. Both radii must be above zero, since the offsets are divided by them.
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            float nx = (centre(x) - cx) / rx, ny = (centre(y) - cy) / ry;
            // Clipping to the tile happens before the callback runs, so callbacks receive
            // coordinates from 0 to 31 only.
            if (nx * nx + ny * ny <= 1 && x >= 0 && y >= 0 && x < T && y < T) f(x, y, nx, ny);
        }
}

// Light from the top-left, slightly above: brightness of a sphere's surface.
float sphereLight(float nx, float ny) {
    // The height of the sphere over this point. Some callers shift or scale the offset and land
    // outside the unit circle, where the root would be of a negative number; max treats those
    // points as the rim.
    float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    // y grows downwards, so negative nx and ny, towards the top-left, add light. The middle of the
    // sphere gets 0.30 + 0.70 * 0.70 = 0.79.
    return clamp01(0.30f + 0.70f * (-0.45f * nx - 0.55f * ny + 0.70f * nz));
}

// A soft shadow on the ground, darkest in the middle.
void shadow(Layer& l, float cx, float cy, float rx, float ry, float strength = 0.40f) {
    ellipse(cx, cy, rx, ry, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        // The factor 2.5 keeps full strength out to 60 percent of the radius and then fades to
        // nothing at the rim. At d = 0.8 it is half, 0.20 for the default strength.
        l.put(x, y, hex(0x0c1a0c), strength * clamp01((1 - d) * 2.5f));
    });
}

// -------------------------------------------------------------- terrain

Col grass(int x, int y, int variant) {
    x = wrap(x, T);
    y = wrap(y, T);
    // Each variant has a block of ten seeds (100, 110, 120). The offsets below run up to 9, so the
    // variants do not share noise.
    uint32_t s = 100 + uint32_t(variant) * 10;
    // For the plain variant t stays between 0.28 and 0.48, which on this five colour ramp dithers
    // between colours 1 and 2. The lighter and darker shades are thus left for the blades.
    float t = 0.38f + 0.20f * (fbm(float(x), float(y), s) - 0.5f);
    if (variant == 1) t += 0.12f * (tileNoise(float(x), float(y), 16, s + 5) - 0.5f) - 0.04f;
    Col c = ramp(kGrass, t, x, y);
    float blades = variant == 1 ? 0.10f : 0.045f;
    if (rnd(x, y, s + 7) < blades) return kGrass[3];
    // Asking the same random question about the pixel above puts a dark pixel directly under each
    // light blade. The wrap lets row 0 look at row 31, so the shading also crosses the seam
    // between tiles.
    if (rnd(x, wrap(y - 1, T), s + 7) < blades) return kGrass[1];
    if (variant == 2) {
        // One random number is cut into bands: below 0.010 a cream flower, the next 0.008 a yellow
        // one. What remains may become a chequered patch where the coarse noise is high.
        float f = rnd(x, y, s + 8);
        if (f < 0.010f) return hex(0xf4f0d8);
        if (f < 0.018f) return hex(0xf2d04a);
        if (tileNoise(float(x), float(y), 4, s + 9) > 0.78f) return kGrass[(x + y) % 2 ? 2 : 3];
    }
    return c;
}

Col dirt(int x, int y) {
    x = wrap(x, T);
    y = wrap(y, T);
    // t runs from 0.10 to 0.80 here, which step turns into colours 0 to 2. The lightest dirt
    // colour therefore comes only from the pebbles.
    Col c = step(kDirt, 0.45f + 0.7f * (fbm(float(x), float(y), 200) - 0.5f));
    if (rnd(x, y, 207) < 0.05f) return kDirt[3];  // pebbles with a shadow below
    if (rnd(x, wrap(y - 1, T), 207) < 0.05f) return kDirt[0];
    if (rnd(x, y, 208) < 0.06f) return kDirt[1];
    return c;
}

Col sand(int x, int y) {
    x = wrap(x, T);
    y = wrap(y, T);
    float n = fbm(float(x), float(y), 300);
    // The ripple repeats after 16 pixels in x and 8 in y. Both divide the tile size, so the
    // stripes meet at the edges, and the noise in the phase bends them.
    float ripple = std::sin(2 * kPi * (float(x) + 2 * float(y)) / 16 + 3 * n);
    Col c = ramp(kSand, 0.45f + 0.25f * (n - 0.5f) + 0.12f * ripple, x, y);
    if (rnd(x, y, 307) < 0.02f) return kSand[0];
    return c;
}

Col water(int x, int y, bool deep) {
    x = wrap(x, T);
    y = wrap(y, T);
    float base = (deep ? 0.22f : 0.46f) + 0.25f * (fbm(float(x), float(y), 400) - 0.5f);
    // Four crests to a tile, bent by noise. The test below keeps just the tips of the sine and
    // breaks them up with a second noise, so glints show as short dashes rather than full lines.
    float wave = std::sin(2 * kPi * float(y) / 8 + 5.0f * tileNoise(float(x), float(y), 8, 410));
    if (wave > 0.93f && tileNoise(float(x), float(y), 4, 420) > 0.45f)
        return deep ? kWater[2] : (wave > 0.985f ? kWater[4] : kWater[3]);
    return step(kWater, base);
}

// Distance from point p to the box [x0, x1] x [y0, y1]; negative inside.
float boxDistance(float px, float py, float x0, float y0, float x1, float y1) {
    // Each value is how far the point lies past the nearer side on that axis, and negative between
    // the sides. For a box of 0 to 10 both ways, (13, 14) gives 3 and 4, so distance 5; (5, 8)
    // gives -5 and -2, so -2, the distance to the nearest side.
    float dx = std::max(x0 - px, px - x1), dy = std::max(y0 - py, py - y1);
    float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f);
}

// Shore: `land(x, y)` is the distance into the land in pixels (negative
// in the water). Water, a foam line, wet and dry sand, then grass.
template <class F>
Col shore(int x, int y, F land) {
    // Noise shifts the shore line by up to 1.2 pixels either way. It repeats every tile with one
    // seed for all the shore pieces, so the ragged lines still meet where two pieces touch. The
    // water, sand and grass come from the same functions as the plain tiles and join those as
    // well.
    float d = land(centre(x), centre(y)) + 2.4f * (tileNoise(float(x), float(y), 4, 500) - 0.5f);
    if (d < -5.5f) return water(x, y, false);
    if (d < -1.5f) {
        Col w = water(x, y, false);
        // Foam thickens towards land. The mix is 25 percent at first, and the share of pixels
        // raised to 50 percent grows from none at d = -5.5 to all of them at d = -1.5.
        return mix(w, kWater[4], 0.25f + (bayer(x, y) < (d + 5.5f) / 4 ? 0.25f : 0.0f));
    }
    if (d < 0) return bayer(x, y) < 0.7f ? hex(0xdcf2f6) : kWater[4];
    if (d < 1.5f) return mix(sand(x, y), kSand[0], 0.55f);
    if (d < 4.0f) return sand(x, y);
    // Between 4 and 5 pixels inland half of the pixels stay sand, which dithers the change to
    // grass.
    if (d < 5.0f && bayer(x, y) < 0.5f) return sand(x, y);
    return grass(x, y, 0);
}

// A side without land is pushed this many pixels away, far enough not to affect the distances
// inside a 32 pixel tile.
constexpr float kFar = 1000;
constexpr float kBank = 10;   // how far the shore line lies from a land side
constexpr float kRound = 7;   // corner radius of the shore line

// A water cell with land along the named sides.
Col shoreEdge(int x, int y, bool n, bool s, bool w, bool e) {
    return shore(x, y, [&](float px, float py) {
        // The water is a box shrunk by the corner radius, and subtracting the radius afterwards
        // grows it back with round corners. With land to the north the box starts at y = 17: a
        // point at y = 4 is 13 outside, less 7 gives 6 pixels inland; y = 10 gives 0, the shore
        // line; y = 20 gives -10, open water.
        return boxDistance(px, py, w ? kBank + kRound : -kFar, n ? kBank + kRound : -kFar,
                           e ? T - kBank - kRound : kFar, s ? T - kBank - kRound : kFar) -
               kRound;
    });
}

// A water cell with land only in one corner (the inside of a bend).
Col shoreInner(int x, int y, bool north, bool west) {
    return shore(x, y, [&](float px, float py) {
        // Here the box is the land, so the sign is turned round at the end. For the north-west
        // corner it ends at 10 - 7 = 3, and the rounding carries the shore line out to 10 pixels
        // along both tile edges, where the neighbouring straight shore pieces have theirs.
        float x0 = west ? -kFar : T - kBank + kRound, x1 = west ? kBank - kRound : kFar;
        float y0 = north ? -kFar : T - kBank + kRound, y1 = north ? kBank - kRound : kFar;
        return kRound - boxDistance(px, py, x0, y0, x1, y1);
    });
}

// Path: `inside(x, y)` is negative on the path. Dirt with a dark rim, and
// a little shadow on the grass beside it.
template <class F>
Col path(int x, int y, F inside) {
    // Noise moves the rim by up to one pixel. As with the shore, the same repeating noise serves
    // every path piece, so their edges line up across tiles.
    float d = inside(centre(x), centre(y)) + 2.0f * (tileNoise(float(x), float(y), 4, 600) - 0.5f);
    if (d < -1) return dirt(x, y);
    if (d < 0) return kDirt[1];
    if (d < 1.2f) return mix(grass(x, y, 0), kGrass[0], 0.5f);
    return grass(x, y, 0);
}

constexpr float kPathHalf = 8;
constexpr float kHalf = T / 2.0f;

// The path covers 8 to 24 across the tile. Each path piece must cross the tile edge in that span,
// or neighbouring pieces would not join.
float straight(float v) { return std::fabs(v - kHalf) - kPathHalf; }

// Half a straight path: across `v`, and only where `beyond` is negative.
float arm(float v, float beyond) { return std::max(straight(v), beyond); }

// A bend whose centre lies on the tile corner (cx, cy).
float bend(float px, float py, float cx, float cy) {
    // A ring of radius 16 and width 16 round a tile corner. For the corner (32, 32) it crosses the
    // bottom edge from x = 8 to x = 24, the same span as a straight path.
    return std::fabs(std::hypot(px - cx, py - cy) - kHalf) - kPathHalf;
}

// Stone slabs, cobbles and walls: each stone a tint, lit at the top-left.
Col slabs(int x, int y) {
    // The second row is shifted by half a slab. Wrapping before the division gives a slab cut by
    // the tile edge one number on both sides: at y = 20, x = 28 and x = 0 both belong to slab 0,
    // so its tint carries over the seam.
    int row = y / 16, cx = wrap(x + row * 8, T) / 16;
    int u = wrap(x + row * 8, 16), v = y % 16;
    if (u == 0 || v == 0) return kStone[0];
    float t = 0.52f + 0.25f * (rnd(cx, row, 700) - 0.5f) + 0.18f * (fbm(float(x), float(y), 710) - 0.5f);
    if (u == 1 || v == 1) t += 0.22f;
    if (u == 15 || v == 15) t -= 0.22f;
    if (rnd(x, y, 720) < 0.03f) t -= 0.25f;
    return step(kStone, t);
}

Col cobbles(int x, int y) {
    // Nearest and second nearest stone centre on a 4 x 4 jittered grid.
    float best = 1e9f, second = 1e9f, bx = 0, by = 0;
    int id = 0;
    // The grid is searched one stone beyond the tile on each side. Wrapped indices give stone -1
    // the jitter and tint of stone 3, so a cobble cut by the edge continues in the next tile.
    for (int j = -1; j <= 4; ++j)
        for (int i = -1; i <= 4; ++i) {
            int wi = wrap(i, 4), wj = wrap(j, 4);
            float sx = float(i) * 8 + 2 + 4 * rnd(wi, wj, 800), sy = float(j) * 8 + 2 + 4 * rnd(wi, wj, 801);
            float d = std::hypot(centre(x) - sx, centre(y) - sy);
            if (d < best) {
                // The old best becomes the second best before it is replaced. Both distances are
                // needed below, where nearly equal ones mark the gap between two stones.
                second = best;
                best = d;
                bx = sx;
                by = sy;
                id = wj * 4 + wi;
            } else if (d < second) {
                second = d;
            }
        }
    if (second - best < 1.6f) return mix(kDirt[0], kStone[0], 0.5f);
    float r = 5.0f;
    float t = 0.35f + 0.35f * sphereLight((centre(x) - bx) / r * 0.8f, (centre(y) - by) / r * 0.8f) +
              0.2f * (rnd(id, 0, 802) - 0.5f);
    return step(kStone, t);
}

Col brick(int x, int y) {
    // Odd rows are shifted by half a brick. The brick number is wrapped at the tile width, so a
    // brick that crosses the edge keeps one tint.
    int row = y / 8, u = wrap(x + (row % 2) * 8, 16), v = y % 8;
    int id = wrap(x + (row % 2) * 8, T) / 16;
    if (u == 0 || v == 7) return kMortar;
    float t = 0.45f + 0.35f * (rnd(id, row, 900) - 0.5f) + 0.2f * (fbm(float(x), float(y), 910) - 0.5f);
    if (v == 0) t += 0.35f;
    if (v == 6 || u == 15) t -= 0.3f;
    return step(kBrick, t);
}

Col stoneWall(int x, int y) {
    // Rows of 8 pixels; each row its own widths that add up to the tile.
    static const int widths[4][3] = {{12, 9, 11}, {10, 12, 10}, {9, 11, 12}, {11, 10, 11}};
    static const int shift[4] = {0, 6, 13, 3};
    // The loop below walks along the row until u is the offset inside one stone: row 0, x = 15
    // skips the first stone of 12 and ends at stone 1, u = 3. It stops because u is below 32 and
    // each row of widths adds up to 32; a smaller sum would send the index past the table.
    int row = y / 8, v = y % 8, u = wrap(x + shift[row], T), stone = 0;
    while (u >= widths[row][stone]) u -= widths[row][stone++];
    int w = widths[row][stone];
    if (u == 0 || v == 7) return hex(0x23242b);
    float t = 0.50f + 0.30f * (rnd(stone, row, 950) - 0.5f) + 0.25f * (fbm(float(x), float(y), 960) - 0.5f);
    if (v == 0 || u == 1) t += 0.3f;
    if (v == 6 || u == w - 1) t -= 0.3f;
    return step(kStone, t);
}

// Wooden deck over water, boards across, a beam at either side.
Col bridge(int x, int y) {
    if (y < 2 || y > 29) return mix(water(x, y, false), kWater[0], 0.5f);
    if (y < 5 || y > 26) {
        // Each beam is three pixels thick: lit on its first row (2 or 27), dark on its last (4 or
        // 29) and medium between.
        float t = (y == 2 || y == 27) ? 0.8f : (y == 4 || y == 29) ? 0.15f : 0.45f;
        return ramp(kWood, t, x, y);
    }
    // Boards are four pixels wide, the fourth column being the gap. The noise for the grain gets y
    // divided by four, which stretches its streaks along the board.
    int board = x / 4, u = x % 4;
    if (u == 3) return kWood[0];
    float t = 0.55f + 0.3f * (rnd(board, 0, 1000) - 0.5f) +
              0.15f * (tileNoise(float(x), float(y) * 0.25f, 2, 1010) - 0.5f);
    if (u == 0) t += 0.15f;
    if ((y == 7 || y == 24) && u == 1) return kWood[0];  // nails
    return ramp(kWood, t, x, y);
}

// ---------------------------------------------------------- the objects

// A body layer is drawn, outlined, then laid over its shadow.
Layer finish(Layer shadowLayer, Layer body, float outline = 0.9f) {
    // The outline is added before the layers are joined. Afterwards the shadow would be part of
    // the layer, and the dark line would be blended together with it. Both layers are taken by
    // value, so the caller's copies stay as they were.
    if (outline > 0) body.outline(outline);
    shadowLayer.over(body);
    return shadowLayer;
}

// Foliage shading: a sphere per clump plus leafy noise.
void clump(Layer& l, float cx, float cy, float r, uint32_t seed) {
    // Noise cells of 3 pixels with a period of 64 do not repeat within a tile. That suits objects,
    // which need not join their neighbours. Each clump passes its own seed, so the leaf patterns
    // differ.
    ellipse(cx, cy, r, r, [&](int x, int y, float nx, float ny) {
        float t = sphereLight(nx, ny) + 0.22f * (noise(float(x), float(y), 3, 64, seed) - 0.5f);
        l.put(x, y, ramp(kLeaf, t, x, y));
    });
}

Layer tree() {
    Layer s, b;
    shadow(s, 17, 25, 13, 6);
    // The trunk is drawn first so that the leaves cover its top. Clumps drawn later lie in front
    // of earlier ones, and their lit sides overlap the shaded sides behind.
    for (int y = 18; y < 29; ++y)
        for (int x = 14; x < 19; ++x) b.put(x, y, ramp(kWood, 0.75f - 0.15f * float(x - 14), x, y));
    b.put(13, 28, kWood[1]);
    b.put(19, 28, kWood[1]);
    clump(b, 10, 14, 7, 1);
    clump(b, 22, 14, 7, 2);
    clump(b, 16, 9, 8, 3);
    clump(b, 16, 15, 9, 4);
    clump(b, 11, 8, 5, 5);
    return finish(s, b);
}

Layer pine() {
    Layer s, b;
    shadow(s, 17, 27, 10, 4);
    b.rect(14, 25, 18, 30, kWood[1]);
    b.rect(14, 25, 15, 30, kWood[2]);
    // From the lowest and widest tier upwards, so that each tier overlaps the one below. Tier 2
    // covers rows 16 to 27 with half width 12, tier 0 rows 2 to 13 with half width 6.
    for (int tier = 2; tier >= 0; --tier) {
        int top = 2 + tier * 7, bottom = 13 + tier * 7;
        float half = 6 + 3.0f * float(tier);
        for (int y = top; y <= bottom; ++y) {
            float k = float(y - top + 1) / float(bottom - top + 1), w = half * k;
            w += (y % 3 == 0) ? 1.0f : 0.0f;  // jagged edge
            for (int x = 0; x < T; ++x) {
                float dx = centre(x) - 16;
                if (std::fabs(dx) > w) continue;
                // Light falls from left to right across the tier, with a brighter tip and, through
                // the comparison used as 0 or 1, a darker bottom row that sets it off from the
                // tier below.
                float t = 0.55f - 0.45f * dx / std::max(w, 1.0f) + 0.25f * (1 - k) - 0.2f * (y == bottom);
                b.put(x, y, ramp(kPine, t, x, y));
            }
        }
    }
    return finish(s, b);
}

Layer bush() {
    Layer s, b;
    shadow(s, 16, 25, 14, 5);
    clump(b, 9, 20, 6.5f, 11);
    clump(b, 23, 20, 6.5f, 12);
    clump(b, 16, 16, 8, 13);
    clump(b, 16, 22, 6, 14);
    const int berries[][2] = {{12, 14}, {20, 17}, {9, 21}, {17, 22}, {24, 21}};
    for (auto& p : berries) {
        b.put(p[0], p[1], hex(0xc8324a));
        b.put(p[0] - 1, p[1] - 1, hex(0xff8a96));
    }
    return finish(s, b);
}

Layer flowers(Col petal, Col light, Col dark, uint32_t seed) {
    Layer s, b;
    for (int i = 0; i < 9; ++i) {  // a jittered 3 x 3 grid
        // The grid step is 9 pixels and the shift at most 4 across and 3 down. A flower is 4
        // pixels wide, so neighbours do not run into each other and the last ones stay inside the
        // tile.
        int fx = 3 + (i % 3) * 9 + int(5 * rnd(i, 0, seed)), fy = 2 + (i / 3) * 9 + int(4 * rnd(i, 1, seed));
        // One place in the grid stays empty, chosen by the seed so the three colours differ: seed
        // 110 skips flower 7, seed 111 flower 3 and seed 112 flower 5.
        if (i == 3 + int(seed % 3) * 2) continue;
        s.rect(fx + 1, fy + 5, fx + 5, fy + 7, hex(0x0c1a0c), 0.3f);
        b.rect(fx + 1, fy + 4, fx + 3, fy + 6, kLeaf[1]);  // stem and leaves
        b.put(fx, fy + 5, kLeaf[3]);
        b.put(fx + 3, fy + 5, kLeaf[2]);
        b.rect(fx + 1, fy, fx + 3, fy + 1, light);  // four petals round a centre
        b.rect(fx, fy + 1, fx + 1, fy + 3, light);
        b.rect(fx + 3, fy + 1, fx + 4, fy + 3, petal);
        b.rect(fx + 1, fy + 3, fx + 3, fy + 4, dark);
        b.rect(fx + 1, fy + 1, fx + 3, fy + 3, hex(0xf6e27a));
        b.put(fx + 1, fy + 1, hex(0xfff8c0));
    }
    return finish(s, b, 0.55f);
}

// A lumpy stone: a sphere with a wobbly rim, cracks and a little moss.
void stone(Layer& b, float cx, float cy, float rx, float ry, uint32_t seed, bool moss) {
    // The ellipse is one pixel larger than the stone, because the wobble may push the rim out by
    // up to 9 percent. `edge` is the distance measured again in the stone's own radius, so 1 is
    // the even rim.
    ellipse(cx, cy, rx + 1, ry + 1, [&](int x, int y, float nx, float ny) {
        float edge = std::sqrt(nx * nx + ny * ny) * (rx + 1) / rx;
        float wobble = 0.18f * (noise(float(x), float(y), 3, 64, seed) - 0.5f);
        if (edge > 1 + wobble) return;
        float t = 0.15f + 0.85f * sphereLight(nx, ny) + 0.12f * (noise(float(x), float(y), 2, 64, seed + 1) - 0.5f);
        Col c = ramp(kStone, t, x, y);
        if (moss && ny < -0.3f && noise(float(x), float(y), 3, 64, seed + 2) > 0.55f) c = ramp(kLeaf, t + 0.1f, x, y);
        b.put(x, y, c);
    });
}

Layer rock() {
    Layer s, b;
    shadow(s, 17, 23, 14, 6, 0.45f);
    stone(b, 16, 17, 11, 9, 20, true);
    const int crack[][2] = {{18, 12}, {19, 13}, {19, 14}, {20, 15}, {21, 15}, {19, 16}};
    for (auto& p : crack) b.put(p[0], p[1], kStone[0]);
    return finish(s, b);
}

Layer pebbles() {
    Layer s, b;
    const float p[][3] = {{10, 12, 4}, {21, 10, 3}, {14, 22, 5}, {24, 21, 3}, {6, 24, 2}};
    for (int i = 0; i < 5; ++i) {
        // Stone i uses seeds 30 + i and 31 + i. Shadows gather in one layer and stones in the
        // other, so no pebble's shadow falls on top of another pebble.
        shadow(s, p[i][0] + 1, p[i][1] + 2, p[i][2] + 2, p[i][2] * 0.7f + 1);
        stone(b, p[i][0], p[i][1], p[i][2], p[i][2] * 0.8f, 30 + uint32_t(i), false);
    }
    return finish(s, b);
}

// A length of wood with a lit side (along x when horizontal).
void beam(Layer& b, int x0, int y0, int x1, int y1, bool horizontal) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // k runs from 0 at the lit edge to 1 at the far one, across the thickness of the beam.
            // The max keeps a beam one pixel thick from dividing by zero.
            float k = horizontal ? float(y - y0) / float(std::max(1, y1 - y0 - 1))
                                 : float(x - x0) / float(std::max(1, x1 - x0 - 1));
            // Dividing by 3 along the length gives three pixels in a row the same value, which
            // reads as grain.
            float grain = 0.1f * (horizontal ? rnd(x / 3, y, 40) : rnd(x, y / 3, 41));
            b.put(x, y, ramp(kWood, 0.85f - 0.65f * k + grain, x, y));
        }
}

Layer fenceAcross() {
    Layer s, b;
    // Rails and their shadows run the full width of the tile and the posts stand 16 pixels apart,
    // at 6 and 22, so a row of these tiles shows an unbroken fence with even posts.
    s.rect(0, 15, T, 17, hex(0x0c1a0c), 0.3f);
    s.rect(0, 22, T, 24, hex(0x0c1a0c), 0.3f);
    for (int px : {6, 22}) s.rect(px + 1, 25, px + 6, 27, hex(0x0c1a0c), 0.35f);
    beam(b, 0, 12, T, 15, true);
    beam(b, 0, 19, T, 22, true);
    for (int px : {6, 22}) {
        beam(b, px, 9, px + 4, 26, false);
        b.rect(px, 8, px + 4, 9, kWood[4]);
    }
    return finish(s, b, 0.8f);
}

Layer fenceAlong() {
    Layer s, b;
    s.rect(19, 0, 21, T, hex(0x0c1a0c), 0.3f);
    for (int py : {4, 20}) s.rect(20, py + 3, 23, py + 11, hex(0x0c1a0c), 0.35f);
    beam(b, 14, 0, 18, T, false);
    for (int py : {4, 20}) {
        beam(b, 12, py, 19, py + 9, false);
        b.rect(12, py, 19, py + 2, kWood[4]);
    }
    return finish(s, b, 0.8f);
}

Layer signpost() {
    Layer s, b;
    shadow(s, 18, 28, 7, 3, 0.45f);
    s.rect(9, 17, 29, 19, hex(0x0c1a0c), 0.25f);
    beam(b, 15, 12, 18, 29, false);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 28; ++x) {
            // The board covers rows 5 to 14, whose middle is 9.5, hence the doubled numbers. At x
            // = 24 rows 6 to 13 are kept, and at x = 27 just rows 9 and 10, which makes the point.
            if (x > 23 && std::abs(2 * y - 19) > 2 * (28 - x)) continue;  // arrow tip
            float t = 0.7f + 0.1f * rnd(x / 4, y, 50) - (y == 14 ? 0.35f : 0.0f) + (y == 5 ? 0.2f : 0.0f);
            b.put(x, y, ramp(kWood, t, x, y));
        }
    for (int x : {8, 9, 10, 12, 13, 15, 16, 17, 18}) b.put(x, 8, kWood[1]);
    for (int x : {8, 9, 11, 12, 13, 14, 16, 17, 19, 20}) b.put(x, 11, kWood[1]);
    return finish(s, b);
}

Layer chest() {
    Layer s, b;
    shadow(s, 17, 27, 13, 4, 0.5f);
    // Order matters from here on: body, lid, the dark gap between them, the metal bands across
    // both, and last the lock over the gap.
    beam(b, 5, 14, 27, 27, true);  // body
    for (int y = 7; y < 14; ++y) {  // lid, rounded at the top
        int inset = y == 7 ? 2 : y == 8 ? 1 : 0;
        for (int x = 5 + inset; x < 27 - inset; ++x)
            b.put(x, y, ramp(kWood, 0.95f - 0.08f * float(y - 7) + 0.1f * rnd(x / 3, y, 60), x, y));
    }
    b.rect(5, 13, 27, 15, kWood[0]);
    for (int bx : {8, 22})
        for (int y = 7; y < 27; ++y) {
            b.put(bx, y, kGold[2]);
            b.put(bx + 1, y, kGold[1]);
        }
    b.rect(14, 12, 18, 18, kGold[2]);
    b.rect(14, 12, 18, 13, kGold[3]);
    b.put(15, 15, kWood[0]);
    b.put(16, 15, kWood[0]);
    b.put(15, 16, kWood[0]);
    return finish(s, b);
}

Layer well() {
    Layer s, b;
    shadow(s, 17, 22, 15, 9, 0.45f);
    ellipse(16, 18, 13, 11, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        if (d < 0.62f) {  // the water down the shaft
            float t = 0.25f * (1 - d) - 0.1f * ny;
            Col c = ramp(kWater, t, x, y);
            if (d < 0.3f && nx > -0.2f && nx < 0.3f && ny > -0.35f && ny < -0.15f) c = kWater[3];
            b.put(x, y, c);
            return;
        }
        // The angle is turned into a number from 0 to 14, so the whole part names one of 14 stones
        // round the rim and the first 12 percent of each is a joint. The band between 0.80 and
        // 0.86 parts the inner course from the outer one.
        float ang = std::atan2(ny, nx), seg = std::floor((ang + kPi) / (2 * kPi) * 14);
        bool joint = std::fmod((ang + kPi) / (2 * kPi) * 14, 1.0f) < 0.12f || (d > 0.8f && d < 0.86f);
        // The comparison counts as 0 or 1 and gives inner and outer stones at the same angle
        // separate tints.
        float t = 0.25f + 0.6f * sphereLight(nx * 0.9f, ny * 0.9f) + 0.2f * (rnd(int(seg), d > 0.83f, 70) - 0.5f);
        if (d < 0.7f) t -= 0.35f;  // inner rim in shade
        b.put(x, y, joint ? kStone[0] : ramp(kStone, t, x, y));
    });
    // The winch: two posts and a beam with a rope.
    beam(b, 2, 6, 5, 21, false);
    beam(b, 27, 6, 30, 21, false);
    beam(b, 2, 5, 30, 8, true);
    for (int y = 8; y < 16; ++y) b.put(17, y, hex(0xd8c08a));
    b.rect(15, 16, 20, 19, kWood[2]);
    b.rect(15, 16, 20, 17, kWood[4]);
    return finish(s, b);
}

Layer mushrooms() {
    Layer s, b;
    const float m[][3] = {{11, 17, 6}, {22, 21, 4.5f}, {15, 26, 3.5f}};
    for (auto& p : m) {
        float cx = p[0], cy = p[1], r = p[2];
        shadow(s, cx + 1, cy + r * 0.9f + 1, r + 1, r * 0.45f + 1, 0.4f);
        // Stems are at least two pixels wide, one light and one dark: a radius of 3.5 would
        // otherwise give a single column.
        int sw = std::max(2, int(r * 0.5f));
        for (int y = int(cy); y < int(cy + r * 0.9f); ++y)
            for (int x = int(cx) - sw / 2; x < int(cx) - sw / 2 + sw; ++x)
                b.put(x, y, x == int(cx) - sw / 2 ? hex(0xf4ead0) : hex(0xcfc0a0));
        ellipse(cx, cy, r, r * 0.75f, [&](int x, int y, float nx, float ny) {
            if (ny > 0.25f) return;  // the cap is a dome
            // Shifting ny down by 0.3 moves the brightest spot higher up the cap, which has lost
            // its lower part to the cut above.
            float t = sphereLight(nx, ny + 0.3f);
            Col c = t > 0.75f ? hex(0xff6a55) : t > 0.45f ? hex(0xd8302a) : hex(0x96201f);
            if (rnd(x, y, 80) < 0.12f && ny < 0) c = hex(0xfff4e0);
            b.put(x, y, c);
        });
    }
    return finish(s, b);
}

Layer tallGrass() {
    Layer s, b;
    shadow(s, 16, 25, 14, 5, 0.35f);
    for (int i = 0; i < 26; ++i) {
        int bx = 4 + int(24 * rnd(i, 0, 90)), by = 20 + int(8 * rnd(i, 1, 90));
        int h = 6 + int(9 * rnd(i, 2, 90));
        // Blades lean at random and also away from the middle, so the tuft spreads. The lean is
        // applied with f squared, which leaves the root in place and bends mostly the tip.
        float lean = 4 * (rnd(i, 3, 90) - 0.5f) + 0.12f * float(bx - 16);
        for (int k = 0; k < h; ++k) {
            float f = float(k) / float(h);
            int x = bx + int(std::lround(lean * f * f)), y = by - k;
            // The colour rises from dark at the root to light at the tip. Near the tip the sum can
            // reach 5, one past the ramp, so it is held at 4.
            b.put(x, y, kGrass[std::min(4, 1 + int(f * 4 + rnd(i, 4, 90)))]);
        }
    }
    return finish(s, b, 0.5f);
}

Layer stump() {
    Layer s, b;
    shadow(s, 17, 24, 13, 5, 0.45f);
    // Built from the bottom up: the round foot, the side, two roots and finally the cut face,
    // which hides the upper edge of the side.
    ellipse(16, 23, 9, 4, [&](int x, int y, float, float) { b.put(x, y, kWood[0]); });
    for (int y = 15; y < 23; ++y)
        for (int x = 7; x < 25; ++x) {
            float k = float(x - 7) / 17;
            b.put(x, y, ramp(kWood, 0.6f - 0.55f * k + 0.25f * (rnd(x / 2, 0, 100) - 0.5f), x, y));
        }
    for (int rx : {5, 26}) b.rect(rx, 21, rx + 2, 24, kWood[1]);
    ellipse(16, 15, 9, 4.5f, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        bool ring = std::fmod(d * 4.0f, 1.0f) < 0.25f;
        b.put(x, y, d > 0.85f ? kWood[2] : ring ? kWood[3] : kWood[4]);
    });
    return finish(s, b);
}

Layer lilies() {
    Layer l;
    // This one starts from an opaque water tile instead of a clear layer, using the same pixels as
    // the plain water tile, so it can stand anywhere in open water.
    l.fill([](int x, int y) { return water(x, y, false); });
    const float p[][3] = {{10, 10, 5}, {22, 19, 4}, {12, 24, 3.5f}};
    int i = 0;
    for (auto& q : p) {
        ellipse(q[0] + 1, q[1] + 1, q[2], q[2] * 0.8f,
                [&](int x, int y, float, float) { l.put(x, y, kWater[0], 0.5f); });  // shadow
        ellipse(q[0], q[1], q[2], q[2] * 0.8f, [&](int x, int y, float nx, float ny) {
            // Leaves out a wedge pointing right from the centre. The shadow drawn before has no
            // notch, so dark water shows through.
            if (nx > 0 && std::fabs(ny) < nx * 0.4f) return;  // the notch
            l.put(x, y, ramp(kLeaf, 0.35f + 0.5f * sphereLight(nx, ny), x, y));
        });
        if (i++ == 0) {
            l.put(9, 9, hex(0xf6b8d0));
            l.put(10, 9, hex(0xffe2ee));
            l.put(9, 10, hex(0xe07ca8));
            l.put(10, 10, hex(0xf6e27a));
        }
    }
    return l;
}

Layer crate() {
    Layer s, b;
    shadow(s, 17, 26, 14, 5, 0.5f);
    beam(b, 6, 12, 26, 27, true);
    for (int y = 8; y < 12; ++y)  // the lid seen from above
        for (int x = 6; x < 26; ++x) b.put(x, y, ramp(kWood, 0.9f + 0.1f * rnd(x / 4, y, 110), x, y));
    for (int y = 12; y < 27; ++y) {
        if (y % 5 == 1) b.rect(6, y, 26, y + 1, kWood[1]);  // board joints
        // Multiplying before dividing keeps the whole-number slope: the brace moves 16 columns
        // over 14 rows, from x = 7 at the top to x = 23 at the bottom.
        int bx = 7 + (y - 12) * 16 / 14;  // the diagonal brace
        b.rect(bx, y, bx + 3, y + 1, kWood[4]);
        b.put(bx + 3, y, kWood[1]);
    }
    for (int x : {6, 25}) b.rect(x, 8, x + 1, 27, kWood[1]);
    return finish(s, b);
}

Layer barrel() {
    Layer s, b;
    shadow(s, 17, 27, 11, 4, 0.5f);
    for (int y = 9; y < 28; ++y) {
        // The half width grows from 7.5 at the top to 9 in the middle and shrinks again. Because
        // nx is measured against each row's own width, the shading follows the curve.
        float bulge = 1.5f * std::sin(kPi * float(y - 9) / 19);
        for (int x = 0; x < T; ++x) {
            float nx = (centre(x) - 16) / (7.5f + bulge);
            if (std::fabs(nx) > 1) continue;
            bool hoop = y == 12 || y == 13 || y == 23 || y == 24;
            float t = 0.75f - 0.55f * nx - 0.25f * nx * nx;
            b.put(x, y, hoop ? ramp(kStone, t - 0.1f, x, y) : (x % 4 == 0 ? kWood[1] : ramp(kWood, t, x, y)));
        }
    }
    ellipse(16, 9, 7.5f, 3, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        b.put(x, y, d > 0.75f ? kWood[1] : ramp(kWood, 0.7f - 0.2f * ny, x, y));
    });
    return finish(s, b);
}

Layer fallenLog() {
    Layer s, b;
    shadow(s, 16, 23, 15, 5, 0.45f);
    for (int y = 13; y < 23; ++y)
        for (int x = 4; x < 25; ++x) {
            float k = float(y - 13) / 9;
            float t = 0.7f - 0.6f * k + 0.2f * (rnd(x / 3, y, 120) - 0.5f);
            b.put(x, y, (x + y * 3) % 7 == 0 ? kWood[0] : ramp(kWood, t, x, y));
        }
    ellipse(25, 18, 3.5f, 5, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        b.put(x, y, d > 0.8f ? kWood[2] : std::fmod(d * 3, 1.0f) < 0.3f ? kWood[3] : kWood[4]);
    });
    const int leaves[][2] = {{10, 12}, {11, 11}, {12, 12}, {18, 13}, {19, 12}};
    for (auto& p : leaves) b.put(p[0], p[1], kLeaf[3]);
    return finish(s, b);
}

Layer lamp() {
    Layer s, b, glow;
    shadow(s, 17, 29, 6, 2.5f, 0.5f);
    // The glow has its own layer because it must lie over the ground shadow but behind the post,
    // and must not take part in the outline. That is why the three layers are joined here by hand
    // and not by finish.
    ellipse(16, 8, 13, 11, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        glow.put(x, y, hex(0xffe890), 0.35f * (1 - d) * (1 - d));
    });
    b.rect(15, 12, 18, 29, hex(0x2a2a30));
    b.rect(15, 12, 16, 29, hex(0x4a4a54));
    b.rect(13, 27, 20, 29, hex(0x2a2a30));
    b.rect(12, 3, 21, 5, hex(0x2a2a30));  // the cap
    b.rect(13, 5, 20, 12, hex(0x2a2a30));
    b.rect(14, 6, 19, 11, hex(0xffd75a));  // the glass
    b.rect(14, 6, 16, 8, hex(0xfff6c8));
    b.rect(16, 6, 17, 11, hex(0x2a2a30));
    b.outline(0.9f);
    s.over(glow);
    s.over(b);
    return s;
}

// -------------------------------------------------------------- the tileset

// Tile numbers; assets/README.md lists the same.
// Opaque ground first (0..35), then the objects with clear surroundings.
enum Tile {
    // The numbers are data: they set the place in the tileset and are written into the map file,
    // so moving a name breaks existing maps. GRASS must stay 0, since a fresh Map is filled with
    // zeros. The runs from SHORE_N, BEND_NW and PATH_SE are filled by adding an index, so their
    // order must match the tables in makeTiles.
    GRASS, GRASS_LUSH, GRASS_CLOVER, DIRT, WATER, SAND, DEEP_WATER, LILIES,
    SHORE_N, SHORE_S, SHORE_W, SHORE_E, SHORE_NW, SHORE_NE, SHORE_SW, SHORE_SE,
    BEND_NW, BEND_NE, BEND_SW, BEND_SE, SLABS, COBBLES, BRICK, STONE_WALL,
    PATH_WE, PATH_NS, PATH_SE, PATH_SW, PATH_NE, PATH_NW, PATH_CROSS, BRIDGE,
    PATH_WES, PATH_WEN, PATH_NSE, PATH_NSW, TREE, PINE, BUSH, FLOWERS_RED,
    FLOWERS_YELLOW, FLOWERS_BLUE, ROCK, PEBBLES, FENCE_WE, FENCE_NS, SIGNPOST, CHEST,
    WELL, MUSHROOMS, TALL_GRASS, STUMP, CRATE, BARREL, LOG, LAMP,
    TILE_COUNT
};

template <class F>
Layer terrain(F colourAt) {
    Layer l;
    l.fill(colourAt);
    return l;
}

template <class F>
Layer pathTile(F inside) {
    return terrain([&](int x, int y) { return path(x, y, inside); });
}

// Each tile is stored under its own number, so the order of the statements is free. A new entry in
// the enum needs a line here as well, or its tile stays fully clear.
std::vector<Layer> makeTiles() {
    std::vector<Layer> t(TILE_COUNT);
    t[GRASS] = terrain([](int x, int y) { return grass(x, y, 0); });
    t[GRASS_LUSH] = terrain([](int x, int y) { return grass(x, y, 1); });
    t[GRASS_CLOVER] = terrain([](int x, int y) { return grass(x, y, 2); });
    t[DIRT] = terrain(dirt);
    t[WATER] = terrain([](int x, int y) { return water(x, y, false); });
    t[SAND] = terrain(sand);
    t[DEEP_WATER] = terrain([](int x, int y) { return water(x, y, true); });
    t[SLABS] = terrain(slabs);
    // Shore pieces: the sides or corners where the land is.
    const bool sides[8][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                              {1, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}};
    // The rows give north, south, west, east in the order of the enum. Row 4, {1, 0, 1, 0}, has
    // land to the north and west and fills SHORE_N + 4, which is SHORE_NW.
    for (int i = 0; i < 8; ++i) {
        const bool* k = sides[i];
        t[SHORE_N + i] = terrain([&](int x, int y) { return shoreEdge(x, y, k[0], k[1], k[2], k[3]); });
    }
    // The index holds the corner: 0 and 1 are north, even numbers are west, giving NW, NE, SW, SE
    // as in the enum.
    for (int i = 0; i < 4; ++i)
        t[BEND_NW + i] = terrain([&](int x, int y) { return shoreInner(x, y, i < 2, i % 2 == 0); });
    // Paths: straight, crossing, bends and junctions. Bends and junctions
    // are named by the sides they open to.
    t[PATH_WE] = pathTile([](float, float py) { return straight(py); });
    t[PATH_NS] = pathTile([](float px, float) { return straight(px); });
    // With distances that are negative on the path, min joins two shapes and max, as in arm, keeps
    // their overlap. A junction is thus a straight path joined to half of another.
    t[PATH_CROSS] = pathTile([](float px, float py) { return std::min(straight(px), straight(py)); });
    // The bend's centre is the corner between the two sides it opens to, listed in enum order from
    // PATH_SE: (T, T) lies between south and east.
    const float corners[4][2] = {{T, T}, {0, T}, {T, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        float cx = corners[i][0], cy = corners[i][1];
        t[PATH_SE + i] = pathTile([&](float px, float py) { return bend(px, py, cx, cy); });
    }
    t[PATH_WES] = pathTile([](float px, float py) { return std::min(straight(py), arm(px, kHalf - py)); });
    t[PATH_WEN] = pathTile([](float px, float py) { return std::min(straight(py), arm(px, py - kHalf)); });
    t[PATH_NSE] = pathTile([](float px, float py) { return std::min(straight(px), arm(py, kHalf - px)); });
    t[PATH_NSW] = pathTile([](float px, float py) { return std::min(straight(px), arm(py, px - kHalf)); });
    t[COBBLES] = terrain(cobbles);
    t[BRICK] = terrain(brick);
    t[STONE_WALL] = terrain(stoneWall);
    t[BRIDGE] = terrain(bridge);
    t[LILIES] = lilies();
    t[TREE] = tree();
    t[PINE] = pine();
    t[BUSH] = bush();
    t[FLOWERS_RED] = flowers(hex(0xd8343a), hex(0xff7a6e), hex(0x8e1e2a), 110);
    t[FLOWERS_YELLOW] = flowers(hex(0xf0b830), hex(0xfff08a), hex(0xb07a18), 111);
    t[FLOWERS_BLUE] = flowers(hex(0x5a64e0), hex(0xa4b0ff), hex(0x343a9a), 112);
    t[ROCK] = rock();
    t[PEBBLES] = pebbles();
    t[FENCE_WE] = fenceAcross();
    t[FENCE_NS] = fenceAlong();
    t[SIGNPOST] = signpost();
    t[CHEST] = chest();
    t[WELL] = well();
    t[MUSHROOMS] = mushrooms();
    t[TALL_GRASS] = tallGrass();
    t[STUMP] = stump();
    t[CRATE] = crate();
    t[BARREL] = barrel();
    t[LOG] = fallenLog();
    t[LAMP] = lamp();
    return t;
}

// rgba must hold width * height * 4 bytes, row by row from the top, with straight alpha. Returns
// false if the file cannot be opened, written or closed.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero. The
    // block is skipped, ok is still false, and the cleanup below runs on both ways out.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + size_t(y) * size_t(width) * 4);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the condition so the file is closed whatever ok says. Its result
    // counts too, because buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

bool writeTileset(const std::string& path, const std::vector<Layer>& tiles) {
    // Rounded up so that a part-filled last row still gets its space. The 56 tiles make (56 + 7) /
    // 8 = 7 rows, a sheet of 256 x 224 pixels.
    int rows = (TILE_COUNT + kSheetCols - 1) / kSheetCols;
    int width = kSheetCols * T, height = rows * T;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (int n = 0; n < TILE_COUNT; ++n)
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                // Tile 10 sits in column 2 of row 1, so its first pixel is at (64, 32) and its
                // first byte at (32 * 256 + 64) * 4 = 33024.
                size_t at = (size_t((n / kSheetCols) * T + y) * size_t(width) + size_t((n % kSheetCols) * T + x)) * 4;
                const Col& c = tiles[size_t(n)].c[y][x];
                float a = tiles[size_t(n)].a[y][x];
                if (a < 0.5f / 255) continue;  // keep clear pixels all zero
                rgba[at] = toByte(c.r);
                rgba[at + 1] = toByte(c.g);
                rgba[at + 2] = toByte(c.b);
                rgba[at + 3] = toByte(a * 255);
            }
    return writePng(path, width, height, rgba);
}

// -------------------------------------------------------------- the background

constexpr int kScreenW = 1024, kScreenH = 768;

struct Screen {
    // The screen is opaque and keeps no alpha; put blends straight into the colour that is there,
    // so things must be painted from back to front.
    std::vector<Col> px = std::vector<Col>(size_t(kScreenW) * kScreenH);

    // No range check here, unlike put. Callers must stay inside the screen.
    Col& at(int x, int y) { return px[size_t(y) * kScreenW + size_t(x)]; }

    void put(int x, int y, Col c, float alpha = 1) {
        if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return;
        at(x, y) = mix(at(x, y), c, alpha);
    }

    void rect(int x0, int y0, int x1, int y1, Col c, float alpha = 1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c, alpha);
    }

    // A border `width` pixels wide inside the box; lit top-left when raised.
    void bevel(int x0, int y0, int x1, int y1, int width, bool raised, Col light, Col dark) {
        // Each pass draws a one pixel ring further in. The bottom strip is drawn after the left
        // one, and the right strip starts one pixel lower, so the bottom-left corner takes the
        // second colour and the top-right corner keeps the first.
        for (int i = 0; i < width; ++i) {
            Col tl = raised ? light : dark, br = raised ? dark : light;
            rect(x0 + i, y0 + i, x1 - i, y0 + i + 1, tl);
            rect(x0 + i, y0 + i, x0 + i + 1, y1 - i, tl);
            rect(x0 + i, y1 - i - 1, x1 - i, y1 - i, br);
            rect(x1 - i - 1, y0 + i + 1, x1 - i, y1 - i, br);
        }
    }

    // A disc of radius 3 lit from the top-left. Its outermost pixels are blended at 60 percent to
    // soften the edge, and two dark pixels at the lower right serve as its shadow.
    void rivet(int cx, int cy) {
        for (int y = -3; y <= 3; ++y)
            for (int x = -3; x <= 3; ++x) {
                float d = std::hypot(float(x), float(y));
                if (d > 3.2f) continue;
                float t = clamp01(0.55f - 0.15f * float(x + y) / 3);
                put(cx + x, cy + y, mix(kGold[0], kGold[3], t), d > 2.6f ? 0.6f : 1.0f);
            }
        put(cx + 2, cy + 3, hex(0x000000), 0.35f);
        put(cx + 3, cy + 2, hex(0x000000), 0.35f);
    }
};

// A small 5 x 7 capital font of our own.
struct Glyph {
    char ch;
    uint8_t rows[7];
};

const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x0A, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

// Draws text at `size` screen pixels per font pixel, with a drop shadow.
void text(Screen& s, int x, int y, const std::string& str, int size, Col c) {
    for (char ch : str) {
        for (const Glyph& g : kFont) {
            if (g.ch != ch) continue;
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k) {
                    // The five low bits of a row are its pixels, with bit 4 at the left.
                    if (!(g.rows[r] >> (4 - k) & 1)) continue;
                    int px = x + k * size, py = y + r * size;
                    // The shadow is offset by one screen pixel whatever the text size. It reaches
                    // only to the right and down, where font pixels are drawn later, so it does
                    // not darken strokes already drawn.
                    s.rect(px + 1, py + 1, px + size + 1, py + size + 1, hex(0x000000), 0.5f);
                    s.rect(px, py, px + size, py + size, c);
                }
        }
        // Five columns and one of space. The step is taken for characters without a glyph too,
        // which is how a space works; lower case letters also come out blank.
        x += 6 * size;
    }
}

// Dark wooden boards with grain, running across the screen.
Col panelWood(int x, int y) {
    int plank = y / 48, v = y % 48;
    // Boards are 400 pixels long, and each row is shifted by 337 so the joints do not line up: row
    // 0 has them at x = 0, 400 and 800, row 1 at x = 63, 463 and 863.
    int seam = (x + plank * 337) % 400;
    float fx = float(x), fy = float(y);
    // A sine down the board gives the grain lines, and two noises of different size bend them. The
    // period of 1 << 20 cells is far wider than the screen, so nothing repeats.
    float grain = std::sin(fy * 0.9f + 7 * noise(fx, fy, 40, 1 << 20, 5) + 2 * noise(fx, fy, 9, 1 << 20, 6));
    float t = 0.42f + 0.08f * grain + 0.10f * (rnd(plank, seam > 200, 7) - 0.5f) +
              0.05f * (noise(fx, fy, 3, 1 << 20, 8) - 0.5f);
    if (v == 0 || seam == 0) t = 0.05f;
    if (v == 1) t += 0.12f;
    if (v == 47 || seam == 1) t -= 0.15f;
    Col dark = hex(0x1e130b), light = hex(0x6a4528);
    Col c = mix(dark, light, clamp01(t));
    // In the screen corners the distance is about 1.41, so the light drops by roughly 25 percent
    // there and not at all in the middle.
    float vignette = 1 - 0.25f * std::pow(std::hypot((fx - 512) / 512, (fy - 384) / 384) / 1.42f, 2.0f);
    return scale(c, vignette);
}

// A window in the panel: a raised brass-and-wood bezel, then a sunken rim.
// The panel around a window: a raised wooden bezel `width` pixels wide
// with a drop shadow, then a sunken rim of 4 pixels.
void plate(Screen& s, int x0, int y0, int x1, int y1, int width) {
    // Four faint rectangles, each shifted one pixel further, add up to a soft edge: the pixel next
    // to the plate lies under all four and is about 40 percent darker, the fourth pixel out under
    // one and 12 percent darker.
    for (int i = 1; i <= 4; ++i) s.rect(x0 + i, y0 + i, x1 + i, y1 + i, hex(0x000000), 0.12f);
    s.rect(x0, y0, x1, y1, hex(0x4a311c));
    s.bevel(x0, y0, x1, y1, std::min(width, 3), true, hex(0xc6965a), hex(0x24160c));
}

void frame(Screen& s, int x0, int y0, int x1, int y1, int bezel) {
    // `bezel` counts the sunken rim as well, so 4 of its pixels are taken off for the plate. The
    // rim is drawn over the plate and the black window last.
    plate(s, x0 - bezel, y0 - bezel, x1 + bezel, y1 + bezel, bezel - 4);
    s.bevel(x0 - 4, y0 - 4, x1 + 4, y1 + 4, 4, false, hex(0x8a6a48), hex(0x0b0705));
    s.rect(x0, y0, x1, y1, hex(0x000000));
    // A rivet is 7 pixels across and is centred 6 pixels out from the window. A bezel of 10 has
    // room for it, a narrower one does not.
    if (bezel < 10) return;
    for (int cx : {x0 - 6, x1 + 5})
        for (int cy : {y0 - 6, y1 + 5}) s.rivet(cx, cy);
}

bool writeBackground(const std::string& path) {
    Screen s;
    // Each pixel gets its wood first, because the later calls blend with what lies underneath.
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) s.at(x, y) = panelWood(x, y);
    s.bevel(0, 0, kScreenW, kScreenH, 3, true, hex(0x8a6440), hex(0x0c0805));

    frame(s, 50, 50, 644, 718, 10);   // the map view
    frame(s, 700, 50, 800, 150, 8);   // the tile preview

    // Parchment behind the tile number, which is written in black.
    plate(s, 692, 164, 808, 258, 3);
    for (int y = 167; y < 255; ++y)
        for (int x = 695; x < 805; ++x) {
            float n = noise(float(x), float(y), 6, 1 << 20, 9);
            // Distance to the nearest side of the sheet. The paper is 14 percent darker at the
            // very edge and reaches full brightness 6 pixels in.
            float edge = float(std::min({x - 695, 804 - x, y - 167, 254 - y}));
            Col c = mix(hex(0xd9c596), hex(0xf2e6c4), clamp01(0.55f + 0.5f * (n - 0.5f)));
            s.put(x, y, scale(c, 0.86f + 0.14f * clamp01(edge / 6)));
        }

    // The title, right of the preview.
    text(s, 830, 56, "BRISOKA", 4, kGold[2]);
    text(s, 832, 100, "LEVEL ED", 2, hex(0xe8d8b0));
    text(s, 832, 124, "V.1 BETA", 2, hex(0xa08860));

    // The controls legend.
    int lx = 688, ly = 280;
    s.rect(lx, ly, 1004, ly + 276, hex(0x000000), 0.30f);
    s.bevel(lx, ly, 1004, ly + 276, 2, false, hex(0x7a5a3a), hex(0x0b0705));
    text(s, lx + 16, ly + 14, "CONTROLS", 3, kGold[2]);
    const char* keys[][2] = {{"LMB", "PAINT"}, {"RMB", "ERASE"}, {"SPACE", "NEXT TILE"},
                             {"SHIFT+SPACE", "PREV TILE"}, {"ARROWS", "SCROLL"}, {"CTRL+O", "OPEN MAP"},
                             {"CTRL+S", "SAVE MAP"}, {"CTRL+E", "EXPORT TEXT"}, {"ESC", "QUIT"}};
    // The count must match the rows of `keys`. The longest key name has 11 characters of 12
    // pixels, 132 in all, which fits before the second column starts 146 pixels further on.
    for (int i = 0; i < 9; ++i) {
        text(s, lx + 16, ly + 52 + i * 24, keys[i][0], 2, kGold[3]);
        text(s, lx + 162, ly + 52 + i * 24, keys[i][1], 2, hex(0xe8d8b0));
    }
    for (int cx : {12, kScreenW - 13})
        for (int cy : {12, kScreenH - 13}) s.rivet(cx, cy);

    // 32 bits per pixel, bottom-up rows of blue, green, red, alpha.
    std::vector<uint8_t> file(54 + size_t(kScreenW) * kScreenH * 4, 0);
    // The format wants the low byte first. Writing byte by byte gives that on any machine and
    // avoids unaligned stores. Header fields not set below keep the zero from the vector, among
    // them the compression field at 30, where zero means uncompressed.
    auto u16 = [&](size_t at, uint32_t v) { file[at] = uint8_t(v); file[at + 1] = uint8_t(v >> 8); };
    auto u32 = [&](size_t at, uint32_t v) { u16(at, v & 0xFFFF); u16(at + 2, v >> 16); };
    file[0] = 'B';
    file[1] = 'M';
    u32(2, uint32_t(file.size()));
    // The pixels start right after the two headers, 14 + 40 = 54 bytes.
    u32(10, 54);
    u32(14, 40);
    u32(18, kScreenW);
    // A positive height tells readers that the bottom row comes first, so the loop below has to
    // count y downwards.
    u32(22, kScreenH);
    u16(26, 1);
    u16(28, 32);
    u32(34, uint32_t(kScreenW * kScreenH * 4));
    // Pixels per metre, about 72 per inch.
    u32(38, 2835);
    u32(42, 2835);
    size_t at = 54;
    // Four bytes per pixel make each row a multiple of four bytes, as the format demands, without
    // padding.
    for (int y = kScreenH - 1; y >= 0; --y)
        for (int x = 0; x < kScreenW; ++x) {
            const Col& c = s.at(x, y);
            file[at++] = toByte(c.b);
            file[at++] = toByte(c.g);
            file[at++] = toByte(c.r);
            file[at++] = 255;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

// -------------------------------------------------------------- the example map

struct Map {
    // Column first, then row. writeMap stores the cells in this order, so swapping the indices
    // would turn the level on its side.
    int cell[MAPCOLUMNS][MAPROWS] = {};

    bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < MAPCOLUMNS && r < MAPROWS; }
    // Outside the map reads as grass and set ignores such cells, so the drawing helpers may run
    // over the border.
    int get(int c, int r) const { return inside(c, r) ? cell[c][r] : GRASS; }
    void set(int c, int r, int tile) {
        if (inside(c, r)) cell[c][r] = tile;
    }
    void rect(int c0, int r0, int c1, int r1, int tile) {
        for (int c = c0; c < c1; ++c)
            for (int r = r0; r < r1; ++r) set(c, r, tile);
    }
};

using Mask = bool[MAPCOLUMNS][MAPROWS];

// Water cells get their shore pieces from which neighbours are land.
void shoreUp(Map& m, const Mask& wet) {
    // Outside the map counts as water, so a lake that reaches the border runs off it without a
    // shore.
    auto w = [&](int c, int r) { return !m.inside(c, r) || wet[c][r]; };
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r) {
            if (!wet[c][r]) continue;
            bool n = !w(c, r - 1), s = !w(c, r + 1), we = !w(c - 1, r), e = !w(c + 1, r);
            // A choice for open water. It survives only if none of the tests below finds land next
            // to the cell.
            int tile = rnd(c, r, 1200) < 0.08f ? LILIES : WATER;
            // The order of the tests matters: two land sides before one, and land sides before
            // corners. A cell with land to the north and west would otherwise become SHORE_N and
            // lose its corner. Opposite land sides have no piece, so makeMap removes such water
            // beforehand.
            if (n && we) tile = SHORE_NW;
            else if (n && e) tile = SHORE_NE;
            else if (s && we) tile = SHORE_SW;
            else if (s && e) tile = SHORE_SE;
            else if (n) tile = SHORE_N;
            else if (s) tile = SHORE_S;
            else if (we) tile = SHORE_W;
            else if (e) tile = SHORE_E;
            else if (!w(c - 1, r - 1)) tile = BEND_NW;
            else if (!w(c + 1, r - 1)) tile = BEND_NE;
            else if (!w(c - 1, r + 1)) tile = BEND_SW;
            else if (!w(c + 1, r + 1)) tile = BEND_SE;
            m.set(c, r, tile);
        }
}

// Path cells get straight pieces, bends and junctions from their
// neighbours; where a path runs over water it becomes a bridge.
void pave(Map& m, const Mask& trail, const Mask& wet) {
    // Unlike water, outside the map counts as no path, so a road that reaches the border ends as a
    // straight piece.
    auto p = [&](int c, int r) { return m.inside(c, r) && trail[c][r]; };
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r) {
            if (!trail[c][r]) continue;
            bool n = p(c, r - 1), s = p(c, r + 1), w = p(c - 1, r), e = p(c + 1, r);
            // This settles straight runs, dead ends and lone cells: PATH_NS if the neighbours are
            // only above or below, PATH_WE otherwise. The chain below replaces it for crossings,
            // junctions and bends.
            int tile = (n || s) && !(w || e) ? PATH_NS : PATH_WE;
            if (n && s && w && e) tile = PATH_CROSS;
            else if (w && e && s && !n) tile = PATH_WES;
            else if (w && e && n && !s) tile = PATH_WEN;
            else if (n && s && e && !w) tile = PATH_NSE;
            else if (n && s && w && !e) tile = PATH_NSW;
            else if (s && e && !n && !w) tile = PATH_SE;
            else if (s && w && !n && !e) tile = PATH_SW;
            else if (n && e && !s && !w) tile = PATH_NE;
            else if (n && w && !s && !e) tile = PATH_NW;
            m.set(c, r, wet[c][r] ? BRIDGE : tile);
        }
}

struct Share {
    float part;  // of the cells
    int tile;
};

// Scatters tiles over the plain grass cells of a region, each tile on
// its share of the cells.
void scatter(Map& m, int c0, int r0, int c1, int r1, uint32_t seed, std::initializer_list<Share> shares) {
    for (int c = c0; c < c1; ++c)
        for (int r = r0; r < r1; ++r) {
            int now = m.get(c, r);
            // Only grass is replaced, so roads, water and buildings stay as they are, and where
            // two calls overlap the earlier one has first choice.
            if (now != GRASS && now != GRASS_LUSH && now != GRASS_CLOVER) continue;
            float v = rnd(c, r, seed);
            for (const Share& s : shares) {
                // The shares are laid end to end along 0 to 1. With 0.40 pine and 0.12 tree, v =
                // 0.45 misses the pine, drops to 0.05 and lands on the tree. The shares should add
                // up to at most 1; what is left over stays grass.
                if (v < s.part) {
                    m.set(c, r, s.tile);
                    break;
                }
                v -= s.part;
            }
        }
}

// A ring of one tile around a box, inclusive.
void ring(Map& m, int c0, int r0, int c1, int r1, int tile) {
    for (int c = c0; c <= c1; ++c) {
        m.set(c, r0, tile);
        m.set(c, r1, tile);
    }
    for (int r = r0; r <= r1; ++r) {
        m.set(c0, r, tile);
        m.set(c1, r, tile);
    }
}

// A fence round a box, inclusive, with the ground inside.
void pen(Map& m, int c0, int r0, int c1, int r1, int ground) {
    m.rect(c0 + 1, r0 + 1, c1, r1, ground);
    // The ring puts upright fence on all four sides, then the loop changes the top and bottom
    // rows, so the corners end up as FENCE_WE.
    ring(m, c0, r0, c1, r1, FENCE_NS);
    for (int c = c0; c <= c1; ++c) {
        m.set(c, r0, FENCE_WE);
        m.set(c, r1, FENCE_WE);
    }
}

// Built in layers, each laid over the last: grass patches, water and roads from the two masks,
// hand-placed places and objects, and at the end the scattered plants, which fill only cells that
// are still grass.
Map makeMap() {
    Map m;
    for (int c = 0; c < MAPCOLUMNS; ++c)  // patches of the other grasses
        for (int r = 0; r < MAPROWS; ++r) {
            float n = noise(float(c), float(r), 5, 1 << 20, 1100);
            if (n > 0.72f) m.set(c, r, GRASS_LUSH);
            else if (n < 0.20f) m.set(c, r, GRASS_CLOVER);
        }

    Mask wet{}, trail{};
    auto pond = [&](float cx, float cy, float rx, float ry) {  // a wobbly oval
        for (int c = 0; c < MAPCOLUMNS; ++c)
            for (int r = 0; r < MAPROWS; ++r) {
                float dx = (float(c) - cx) / rx, dy = (float(r) - cy) / ry;
                float wobble = 0.6f * (noise(float(c), float(r), 2, 1 << 20, 1150) - 0.5f);
                // The wobble shifts the rim by up to 0.3 either way. Cells are only ever switched
                // to wet, so overlapping ponds merge into one lake.
                if (dx * dx + dy * dy + wobble < 1) wet[c][r] = true;
            }
    };
    auto walk = [&](int c0, int r0, int c1, int r1) {  // straight runs only
        // The ends may come in either order. They must share a column or a row, or the whole
        // rectangle between them turns into path, and they must lie inside the map, because the
        // mask is indexed without a check.
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
            for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r) trail[c][r] = true;
    };
    pond(6, 5, 4.8f, 3.4f);  // the lake in the first view, with a bridge
    pond(8.5f, 8, 2.6f, 2.2f);
    pond(46, 49, 10, 8);  // the big lake in the south-east, with a jetty
    pond(37, 50, 4, 3);
    pond(50, 57, 4, 3);
    pond(13, 52, 3.5f, 2.8f);  // a pond in the woods
    // No water one cell wide: the shore pieces need land on one side only.
    for (bool changed = true; changed;) {
        // Drying one cell can leave its neighbour too thin, so the sweep is repeated until nothing
        // changes. It has to end, since cells only go from wet to dry.
        changed = false;
        for (int c = 0; c < MAPCOLUMNS; ++c)
            for (int r = 0; r < MAPROWS; ++r) {
                auto w = [&](int dc, int dr) { return !m.inside(c + dc, r + dr) || wet[c + dc][r + dr]; };
                if (wet[c][r] && ((!w(0, -1) && !w(0, 1)) || (!w(-1, 0) && !w(1, 0)))) {
                    wet[c][r] = false;
                    changed = true;
                }
            }
    }
    walk(0, 4, 13, 4);
    walk(13, 4, 13, 11);
    walk(0, 11, 63, 11);  // the road across
    walk(5, 11, 5, 13);   // into the garden
    walk(30, 11, 30, 21);
    walk(30, 31, 30, 72);
    walk(31, 49, 39, 49);
    walk(8, 72, 58, 72);
    walk(8, 40, 8, 72);
    walk(8, 40, 36, 40);
    walk(58, 11, 58, 72);
    // Shores first: pave then replaces the water and shore cells under a path with the bridge.
    // Both read the finished masks, so digging and walking must be done before this.
    shoreUp(m, wet);
    pave(m, trail, wet);

    // The walled garden below the road, entered from the north.
    m.rect(2, 14, 10, 20, GRASS);
    ring(m, 1, 13, 10, 20, STONE_WALL);
    // The wall has just covered the path cell at this spot; this opens the gate again.
    m.set(5, 13, PATH_NS);
    m.rect(5, 14, 6, 20, SLABS);
    m.rect(4, 16, 7, 19, SLABS);
    m.set(5, 17, WELL);
    m.rect(2, 14, 4, 16, FLOWERS_RED);
    m.rect(7, 14, 10, 15, FLOWERS_YELLOW);
    m.rect(2, 18, 4, 20, FLOWERS_BLUE);
    m.set(8, 16, BUSH);
    m.set(9, 16, BUSH);
    m.set(9, 19, CHEST);
    m.set(7, 19, MUSHROOMS);
    m.set(4, 12, SIGNPOST);
    m.set(6, 12, LAMP);

    // Around the first lake.
    const int near[][3] = {{0, 0, PINE}, {1, 0, TREE}, {11, 1, TREE}, {12, 2, PINE}, {0, 7, TREE},
                           {1, 9, TREE}, {11, 7, BUSH}, {3, 9, FLOWERS_RED}, {4, 9, FLOWERS_YELLOW},
                           {11, 9, ROCK}, {12, 9, TALL_GRASS}, {12, 8, MUSHROOMS}, {1, 2, TALL_GRASS},
                           {10, 0, FLOWERS_BLUE}, {14, 2, STUMP}, {15, 7, PEBBLES}, {11, 5, TALL_GRASS},
                           {0, 9, FLOWERS_BLUE}};
    for (auto& n : near) m.set(n[0], n[1], n[2]);

    // A fenced field, its store and a sandy paddock.
    pen(m, 14, 13, 19, 19, DIRT);
    pen(m, 22, 13, 28, 19, SAND);
    m.set(20, 13, CRATE);
    m.set(21, 13, BARREL);
    m.set(20, 14, BARREL);
    m.set(37, 40, SIGNPOST);

    // The square with its cobbles, lamps and a brick house.
    m.rect(26, 22, 35, 31, COBBLES);
    for (int c : {25, 35})
        for (int r : {21, 31}) m.set(c, r, LAMP);
    ring(m, 37, 22, 43, 28, BRICK);
    m.rect(38, 23, 43, 28, SLABS);
    // Runs from the square through the west wall at column 37, which makes the doorway of the
    // house.
    m.rect(35, 25, 38, 26, SLABS);
    m.set(44, 23, BARREL);
    m.set(44, 24, CRATE);
    m.set(29, 20, SIGNPOST);
    m.set(26, 32, WELL);

    // Woods, meadows and odds and ends.
    scatter(m, 0, 36, 26, MAPROWS, 1300, {{0.40f, PINE}, {0.12f, TREE}, {0.03f, MUSHROOMS}, {0.02f, STUMP}});
    scatter(m, 46, 0, MAPCOLUMNS, 34, 1310, {{0.30f, TREE}, {0.06f, BUSH}, {0.03f, MUSHROOMS}, {0.01f, LOG}});
    scatter(m, 16, 0, 24, 10, 1320, {{0.35f, TREE}, {0.15f, PINE}});
    scatter(m, 22, 0, 40, 9, 1330,
            {{0.12f, FLOWERS_RED}, {0.10f, FLOWERS_YELLOW}, {0.08f, FLOWERS_BLUE}, {0.06f, TALL_GRASS}});
    // A thin sprinkling over the whole map comes after the regional calls, so it takes just the
    // grass they left. The last two calls then thicken the southern and eastern borders in the
    // same way.
    scatter(m, 0, 0, MAPCOLUMNS, MAPROWS, 1340,
            {{0.03f, TALL_GRASS}, {0.015f, FLOWERS_YELLOW}, {0.01f, ROCK}, {0.01f, PEBBLES}, {0.005f, LOG},
             {0.015f, BUSH}});
    scatter(m, 0, 76, MAPCOLUMNS, MAPROWS, 1350, {{0.55f, PINE}, {0.20f, TREE}});
    scatter(m, 61, 0, MAPCOLUMNS, MAPROWS, 1360, {{0.50f, PINE}, {0.20f, TREE}});
    return m;
}

bool writeMap(const std::string& path, const Map& m) {
    std::vector<uint8_t> file;
    auto u32 = [&](uint32_t v) {
        // Low byte first, whatever the machine's own byte order.
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    u32(1);
    for (uint8_t b : {8, 9, 8, 9}) file.push_back(b);
    // The size in bytes of the cells that follow: 64 * 81 * 4 = 20736.
    u32(MAPCOLUMNS * MAPROWS * 4);
    // Column by column. After the 12 bytes written above, cell (c, r) starts at 12 + (c * 81 + r)
    // * 4, so (1, 0) is at byte 336.
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r) u32(uint32_t(m.cell[c][r]));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Exit codes: 0 when the files were written, 1 when writing failed, 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--icon") {
        int size = std::atoi(argv[2]);
        // atoi gives 0 for text that is not a number, so that is refused here too.
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "make_assets: icon size %s: expected 16 to 1024\n", argv[2]);
            return 2;
        }
        if (!writePng(argv[3], size, size, drawIcon(size))) {
            std::fprintf(stderr, "make_assets: could not write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <assets-dir> | make_assets --icon SIZE <file.png>\n");
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    // The error code is not looked at. If a folder could not be made, opening the file inside it
    // fails and is reported below.
    for (const char* sub : {"/tiles", "/images", "/maps"}) std::filesystem::create_directories(dir + sub, ec);
    // The chain stops at the first failure, so later files are then neither drawn nor written.
    bool ok = writeTileset(dir + "/tiles/worldtile.png", makeTiles()) &&
              writeBackground(dir + "/images/UIBackground.bmp") &&
              writeMap(dir + "/maps/example.bkm", makeMap());
    if (!ok) {
        std::fprintf(stderr, "make_assets: could not write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
