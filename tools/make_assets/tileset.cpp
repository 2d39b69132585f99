// The tileset: terrain tiles that join without seams, and objects on clear
// ground, each drawn as a 32 x 32 layer with straight alpha.
#include "jobs.h"
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace assets {

namespace {

// Paints each tile into a layer of its own and copies the layers side by side into one picture for
// the PNG writer. Ground tiles come from functions that give a colour for a pixel; shores and
// paths first work out a signed distance to their edge, and that distance picks the band of
// colour. Objects are mostly painted on a body layer, outlined and laid over a shadow layer, so
// the order of the painting calls decides what covers what. The layers are gathered in a vector
// indexed by tile number. Noise depends only on position and fixed seeds, so repeated runs agree.
constexpr int kSheetCols = 8;  // tiles per row of the tileset
constexpr float kPi = 3.14159265f;

// Noise that repeats every tile, so terrain tiles join without seams.
float tileNoise(float x, float y, float cell, uint32_t seed)
{
    // The lattice must fit the tile a whole number of times: a cell of 8 gives 32 / 8 = 4 cells,
    // while a cell of 5 would repeat after 30 pixels and show a seam.
    return noise(x, y, cell, int(T / cell), seed);
}

// Sums three layers of noise, coarse to fine. The weights add up to 1, so the result stays between
// 0 and 1 and callers can centre it by subtracting 0.5. It uses up seed, seed + 1 and seed + 2.
float fbm(float x, float y, uint32_t seed)
{
    return 0.5f * tileNoise(x, y, 8, seed) + 0.3f * tileNoise(x, y, 4, seed + 1) + 0.2f * tileNoise(x, y, 2, seed + 2);
}

// -------------------------------------------------------------- a tile

// 32 x 32 pixels with straight (not premultiplied) alpha in [0, 1].
struct Layer {
    // Indexed [y][x]; a colour means something only where the alpha at the same place is above
    // zero.
    Col c[T][T];
    float a[T][T] = {};

    // Lays a colour over what is already there, weighting both by alpha and dividing by the total,
    // because the stored colour is not premultiplied. On a clear pixel the colour goes in
    // unchanged; half alpha over an opaque pixel gives the mean of the two and stays opaque.
    void put(int x, int y, Col col, float alpha = 1)
    {
        // Clipping here lets shapes run off the tile. Dropping zero alpha also keeps the division
        // below from dividing by zero on a clear pixel.
        if (x < 0 || y < 0 || x >= T || y >= T || alpha <= 0)
            return;
        alpha = std::min(alpha, 1.0f);
        float under = a[y][x] * (1 - alpha), total = alpha + under;
        Col& dst = c[y][x];
        dst = {(col.r * alpha + dst.r * under) / total, (col.g * alpha + dst.g * under) / total,
               (col.b * alpha + dst.b * under) / total};
        a[y][x] = total;
    }

    // Pixels that are clear in the top layer leave this one as it was, since put ignores them.
    void over(const Layer& top)
    {
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                put(x, y, top.c[y][x], top.a[y][x]);
    }

    template <class F>
    void fill(F colourAt)
    {
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                put(x, y, colourAt(x, y));
    }

    // x1 and y1 are excluded: rect(14, 25, 18, 30, ...) paints columns 14 to 17 and rows 25 to 29.
    void rect(int x0, int y0, int x1, int y1, Col col, float alpha = 1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                put(x, y, col, alpha);
    }

    // A dark line around the shape, one pixel outside it.
    void outline(float strength = 0.9f)
    {
        // Neighbours are read from a copy, so a pixel that has just been darkened does not count
        // as part of the shape and the line stays one pixel wide.
        Layer src = *this;
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                // Only pixels more than half opaque belong to the shape; fainter ones can receive
                // the line.
                if (src.a[y][x] > 0.5f)
                    continue;
                // Only the four sides are looked at, so a pixel touching the shape at a corner
                // alone gets no line.
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= T || ny >= T || src.a[ny][nx] <= 0.5f)
                        continue;
                    // The line is a darkened copy of the neighbour's own colour. The first
                    // neighbour found is enough; painting again for a second one would make the
                    // line stronger there.
                    put(x, y, scale(src.c[ny][nx], 0.35f), strength);
                    break;
                }
            }
    }
};

// Pixel v covers v to v + 1, so shapes are measured from its middle. Pixels 15 and 16 then lie
// equally far from the tile's middle at 16.
float centre(int v)
{
    return float(v) + 0.5f;
}

// Calls f(x, y, nx, ny) for each pixel inside the ellipse; (nx, ny) is the
// offset from the centre in radii.
template <class F>
void ellipse(float cx, float cy, float rx, float ry, F f)
{
    // The box is a pixel wider than the ellipse on each side to make up for int() cutting off
    // fractions; the test inside decides exactly and keeps f within the tile.
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            float nx = (centre(x) - cx) / rx, ny = (centre(y) - cy) / ry;
            if (nx * nx + ny * ny <= 1 && x >= 0 && y >= 0 && x < T && y < T)
                f(x, y, nx, ny);
        }
}

// Light from the top-left, slightly above: brightness of a sphere's surface.
float sphereLight(float nx, float ny)
{
    // Height of the unit sphere above this point. The limit at zero is needed because some callers
    // pass shifted offsets that fall outside the unit circle, as the mushroom caps do.
    float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    // The light direction has a length of about 1, so the brightest spot comes close to 1; the
    // middle of the sphere gets 0.30 + 0.70 * 0.70 = 0.79.
    return clamp01(0.30f + 0.70f * (-0.45f * nx - 0.55f * ny + 0.70f * nz));
}

// A soft shadow on the ground, darkest in the middle.
void shadow(Layer& l, float cx, float cy, float rx, float ry, float strength = 0.40f)
{
    ellipse(cx, cy, rx, ry, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        // Full strength out to 0.6 of the radius, then fading to nothing at the rim: at d = 0.8
        // the factor is 0.2 * 2.5 = 0.5.
        l.put(x, y, hex(0x0c1a0c), strength * clamp01((1 - d) * 2.5f));
    });
}

// -------------------------------------------------------------- terrain

Col grass(int x, int y, int variant)
{
    x = wrap(x, T);
    y = wrap(y, T);
    // Variants lie ten seeds apart, which leaves room for the offsets up to 9 used below.
    uint32_t s = 100 + uint32_t(variant) * 10;
    // Stays between 0.28 and 0.48, so on the five grass colours the dithering mixes only the
    // second and third.
    float t = 0.38f + 0.20f * (fbm(float(x), float(y), s) - 0.5f);
    // Shifts the lush variant by -0.10 to +0.02, darker on average, in broad patches of 16 pixels.
    if (variant == 1)
        t += 0.12f * (tileNoise(float(x), float(y), 16, s + 5) - 0.5f) - 0.04f;
    Col c = ramp(kGrass, t, x, y);
    float blades = variant == 1 ? 0.10f : 0.045f;
    if (rnd(x, y, s + 7) < blades)
        return kGrass[3];
    // The same test for the pixel above puts a dark pixel under a light blade. Wrapping carries
    // this over the tile edge: a blade in row 31 gets its shadow in row 0 of the tile below.
    if (rnd(x, wrap(y - 1, T), s + 7) < blades)
        return kGrass[1];
    if (variant == 2) {
        // One number serves both flower colours: below 0.010 is cream, from there to 0.018 yellow,
        // so yellow takes 0.8 percent of the pixels that get this far.
        float f = rnd(x, y, s + 8);
        if (f < 0.010f)
            return hex(0xf4f0d8);
        if (f < 0.018f)
            return hex(0xf2d04a);
        // Clover patches are a checkerboard of two greens where the noise peaks.
        if (tileNoise(float(x), float(y), 4, s + 9) > 0.78f)
            return kGrass[(x + y) % 2 ? 2 : 3];
    }
    return c;
}

Col dirt(int x, int y)
{
    x = wrap(x, T);
    y = wrap(y, T);
    // The value runs from 0.10 to 0.80, which picks one of the three darker colours; the lightest
    // is left for the pebbles.
    Col c = step(kDirt, 0.45f + 0.7f * (fbm(float(x), float(y), 200) - 0.5f));
    if (rnd(x, y, 207) < 0.05f)
        return kDirt[3];  // pebbles with a shadow below
    if (rnd(x, wrap(y - 1, T), 207) < 0.05f)
        return kDirt[0];
    if (rnd(x, y, 208) < 0.06f)
        return kDirt[1];
    return c;
}

Col sand(int x, int y)
{
    x = wrap(x, T);
    y = wrap(y, T);
    float n = fbm(float(x), float(y), 300);
    // The phase must gain whole turns across a tile to join its neighbours: 32 pixels across add
    // 32 / 16 = 2 turns and 32 down add 4. The noise term bends the ripples and repeats with the
    // tile itself.
    float ripple = std::sin(2 * kPi * (float(x) + 2 * float(y)) / 16 + 3 * n);
    Col c = ramp(kSand, 0.45f + 0.25f * (n - 0.5f) + 0.12f * ripple, x, y);
    if (rnd(x, y, 307) < 0.02f)
        return kSand[0];
    return c;
}

Col water(int x, int y, bool deep)
{
    x = wrap(x, T);
    y = wrap(y, T);
    // Deep water lands on the two darkest colours and shallow water on the second and third, so
    // they stay apart even where the noise is strongest.
    float base = (deep ? 0.22f : 0.46f) + 0.25f * (fbm(float(x), float(y), 400) - 0.5f);
    // A wave is 8 rows high, so four fit the tile and the top row continues the bottom one; the
    // noise bends the crests.
    float wave = std::sin(2 * kPi * float(y) / 8 + 5.0f * tileNoise(float(x), float(y), 8, 410));
    // Only the crest of a wave is light, and the second noise breaks it into short strokes.
    if (wave > 0.93f && tileNoise(float(x), float(y), 4, 420) > 0.45f)
        return deep ? kWater[2] : (wave > 0.985f ? kWater[4] : kWater[3]);
    return step(kWater, base);
}

// Distance from point p to the box [x0, x1] x [y0, y1]; negative inside.
float boxDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    // Along each axis, how far the point lies beyond the nearer side, or a negative depth if it is
    // between the sides.
    float dx = std::max(x0 - px, px - x1), dy = std::max(y0 - py, py - y1);
    float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    // For a box from 0 to 10 both ways, (13, 14) is 3 and 4 beyond the sides and gives 5, while
    // (5, 2) lies inside and gives -2, the distance to the nearest side.
    return outside + std::min(std::max(dx, dy), 0.0f);
}

// Shore: `land(x, y)` is the distance into the land in pixels (negative
// in the water). Water, a foam line, wet and dry sand, then grass.
template <class F>
Col shore(int x, int y, F land)
{
    // The noise moves the line by up to 1.2 pixels. It has the same seed for the different shore
    // pieces and repeats with the tile, so the line meets at the joins.
    float d = land(centre(x), centre(y)) + 2.4f * (tileNoise(float(x), float(y), 4, 500) - 0.5f);
    // Beyond the bands the plain water and grass functions answer with the same coordinates, so
    // these areas match the WATER and GRASS tiles pixel for pixel.
    if (d < -5.5f)
        return water(x, y, false);
    if (d < -1.5f) {
        Col w = water(x, y, false);
        // The share of lighter pixels grows from none at d = -5.5 to the whole band at -1.5, which
        // fades the water towards the foam.
        return mix(w, kWater[4], 0.25f + (bayer(x, y) < (d + 5.5f) / 4 ? 0.25f : 0.0f));
    }
    if (d < 0)
        return bayer(x, y) < 0.7f ? hex(0xdcf2f6) : kWater[4];
    if (d < 1.5f)
        return mix(sand(x, y), kSand[0], 0.55f);
    if (d < 4.0f)
        return sand(x, y);
    // A dithered pixel's width where sand and grass each take half of the pixels.
    if (d < 5.0f && bayer(x, y) < 0.5f)
        return sand(x, y);
    return grass(x, y, 0);
}

// Pushes a side without land so far beyond the tile that it has no effect on the distance.
constexpr float kFar = 1000;
constexpr float kBank = 10;  // how far the shore line lies from a land side
constexpr float kRound = 7;  // corner radius of the shore line

// A water cell with land along the named sides.
Col shoreEdge(int x, int y, bool n, bool s, bool w, bool e)
{
    // The water is a box drawn in by the corner radius, and taking that radius off the distance
    // rounds its corners. With land in the west the box starts at 17 and the shore line lies at 17
    // - 7 = 10. Opposite sides must not both be land: the box would then run from 17 to 15.
    return shore(x, y, [&](float px, float py) {
        return boxDistance(px, py, w ? kBank + kRound : -kFar, n ? kBank + kRound : -kFar,
                           e ? T - kBank - kRound : kFar, s ? T - kBank - kRound : kFar)
               - kRound;
    });
}

// A water cell with land only in one corner (the inside of a bend).
Col shoreInner(int x, int y, bool north, bool west)
{
    // Here the box is the land in the corner, so the sign is turned round. In the north-west it
    // ends at 3 and rounding carries the line to 3 + 7 = 10, where the straight shore of the
    // neighbouring cell arrives.
    return shore(x, y, [&](float px, float py) {
        float x0 = west ? -kFar : T - kBank + kRound, x1 = west ? kBank - kRound : kFar;
        float y0 = north ? -kFar : T - kBank + kRound, y1 = north ? kBank - kRound : kFar;
        return kRound - boxDistance(px, py, x0, y0, x1, y1);
    });
}

// Path: `inside(x, y)` is negative on the path. Dirt with a dark rim, and
// a little shadow on the grass beside it.
template <class F>
Col path(int x, int y, F inside)
{
    // The wobble is at most a pixel either way and repeats with the tile, so path pieces still
    // meet at their edges.
    float d = inside(centre(x), centre(y)) + 2.0f * (tileNoise(float(x), float(y), 4, 600) - 0.5f);
    if (d < -1)
        return dirt(x, y);
    if (d < 0)
        return kDirt[1];
    if (d < 1.2f)
        return mix(grass(x, y, 0), kGrass[0], 0.5f);
    return grass(x, y, 0);
}

constexpr float kPathHalf = 8;
constexpr float kHalf = T / 2.0f;

// Signed distance to the edge of a strip along the tile's middle: -8 at 16, zero at 8 and 24, and
// 4 at v = 4.
float straight(float v)
{
    return std::fabs(v - kHalf) - kPathHalf;
}

// Half a straight path: across `v`, and only where `beyond` is negative.
float arm(float v, float beyond)
{
    // The larger of two distances keeps only the area where both are negative; the junction tiles
    // then join this arm to a straight path with the smaller of two.
    return std::max(straight(v), beyond);
}

// A bend whose centre lies on the tile corner (cx, cy).
float bend(float px, float py, float cx, float cy)
{
    // The middle line is a circle of radius 16 around the corner. It meets both adjoining sides at
    // their middle, so the bend covers 8 to 24 there, just like a straight path.
    return std::fabs(std::hypot(px - cx, py - cy) - kHalf) - kPathHalf;
}

// Stone slabs, cobbles and walls: each stone a tint, lit at the top-left.
Col slabs(int x, int y)
{
    // Slabs are 16 pixels square, and the second row is shifted by half a slab. Wrapping before
    // the division gives the two halves of a slab cut by the tile edge the same number and so the
    // same tint.
    int row = y / 16, cx = wrap(x + row * 8, T) / 16;
    int u = wrap(x + row * 8, 16), v = y % 16;
    if (u == 0 || v == 0)
        return kStone[0];
    float t = 0.52f + 0.25f * (rnd(cx, row, 700) - 0.5f) + 0.18f * (fbm(float(x), float(y), 710) - 0.5f);
    // Light edges at the top and left and dark ones at the bottom and right make the slab look
    // raised.
    if (u == 1 || v == 1)
        t += 0.22f;
    if (u == 15 || v == 15)
        t -= 0.22f;
    if (rnd(x, y, 720) < 0.03f)
        t -= 0.25f;
    return step(kStone, t);
}

Col cobbles(int x, int y)
{
    // Nearest and second nearest stone centre on a 4 x 4 jittered grid.
    float best = 1e9f, second = 1e9f, bx = 0, by = 0;
    int id = 0;
    // One extra ring of cells around the 4 x 4 grid lets stones from the neighbouring tile reach
    // in.
    for (int j = -1; j <= 4; ++j)
        for (int i = -1; i <= 4; ++i) {
            int wi = wrap(i, 4), wj = wrap(j, 4);
            // A centre lies 2 to 6 pixels into its 8 pixel cell. The jitter is looked up by the
            // wrapped cell, so a stone cut by the edge continues in the next tile.
            float sx = float(i) * 8 + 2 + 4 * rnd(wi, wj, 800), sy = float(j) * 8 + 2 + 4 * rnd(wi, wj, 801);
            float d = std::hypot(centre(x) - sx, centre(y) - sy);
            if (d < best) {
                // The old nearest stone must move to second place before it is overwritten.
                second = best;
                best = d;
                bx = sx;
                by = sy;
                id = wj * 4 + wi;
            } else if (d < second) {
                second = d;
            }
        }
    // Where two centres are almost equally far the pixel lies between stones, which makes the
    // joint.
    if (second - best < 1.6f)
        return mix(kDirt[0], kStone[0], 0.5f);
    float r = 5.0f;
    float t = 0.35f + 0.35f * sphereLight((centre(x) - bx) / r * 0.8f, (centre(y) - by) / r * 0.8f)
              + 0.2f * (rnd(id, 0, 802) - 0.5f);
    return step(kStone, t);
}

Col brick(int x, int y)
{
    // Bricks are 16 by 8 pixels, two to a row, with odd rows shifted by half a brick. The wrapped
    // number keeps one tint for a brick cut by the tile edge.
    int row = y / 8, u = wrap(x + (row % 2) * 8, 16), v = y % 8;
    int id = wrap(x + (row % 2) * 8, T) / 16;
    if (u == 0 || v == 7)
        return kMortar;
    float t = 0.45f + 0.35f * (rnd(id, row, 900) - 0.5f) + 0.2f * (fbm(float(x), float(y), 910) - 0.5f);
    if (v == 0)
        t += 0.35f;
    if (v == 6 || u == 15)
        t -= 0.3f;
    return step(kBrick, t);
}

Col stoneWall(int x, int y)
{
    // Rows of 8 pixels; each row its own widths that add up to the tile.
    static const int widths[4][3] = {{12, 9, 11}, {10, 12, 10}, {9, 11, 12}, {11, 10, 11}};
    // Moves the joints of the rows apart: in the first row they fall at 0, 12 and 21, in the
    // second at 4, 16 and 26.
    static const int shift[4] = {0, 6, 13, 3};
    int row = y / 8, v = y % 8, u = wrap(x + shift[row], T), stone = 0;
    // Walks along the row until u is the offset within one stone: in the first row 15 becomes 15 -
    // 12 = 3 in stone 1. The loop ends because u is below 32 and the widths add up to 32; a row
    // with a smaller sum would read past its end.
    while (u >= widths[row][stone])
        u -= widths[row][stone++];
    int w = widths[row][stone];
    if (u == 0 || v == 7)
        return hex(0x23242b);
    float t = 0.50f + 0.30f * (rnd(stone, row, 950) - 0.5f) + 0.25f * (fbm(float(x), float(y), 960) - 0.5f);
    if (v == 0 || u == 1)
        t += 0.3f;
    if (v == 6 || u == w - 1)
        t -= 0.3f;
    return step(kStone, t);
}

// Wooden deck over water, boards across, a beam at either side.
Col bridge(int x, int y)
{
    // The deck runs from west to east: two rows of darkened water at top and bottom, then beams
    // three rows thick, then the boards.
    if (y < 2 || y > 29)
        return mix(water(x, y, false), kWater[0], 0.5f);
    if (y < 5 || y > 26) {
        float t = (y == 2 || y == 27) ? 0.8f : (y == 4 || y == 29) ? 0.15f : 0.45f;
        return ramp(kWood, t, x, y);
    }
    int board = x / 4, u = x % 4;
    if (u == 3)
        return kWood[0];
    // Dividing y by four stretches the noise along the board, so it looks like grain.
    float t =
        0.55f + 0.3f * (rnd(board, 0, 1000) - 0.5f) + 0.15f * (tileNoise(float(x), float(y) * 0.25f, 2, 1010) - 0.5f);
    if (u == 0)
        t += 0.15f;
    if ((y == 7 || y == 24) && u == 1)
        return kWood[0];  // nails
    return ramp(kWood, t, x, y);
}

// ---------------------------------------------------------- the objects

// A body layer is drawn, outlined, then laid over its shadow.
Layer finish(Layer shadowLayer, Layer body, float outline = 0.9f)
{
    // The outline comes before the shadow is joined, so it follows the body alone. Both layers are
    // copies, and the caller's own are left unchanged.
    if (outline > 0)
        body.outline(outline);
    shadowLayer.over(body);
    return shadowLayer;
}

// Foliage shading: a sphere per clump plus leafy noise.
void clump(Layer& l, float cx, float cy, float r, uint32_t seed)
{
    // The noise repeats only after 64 cells of 3 pixels, far beyond the tile, so no pattern shows
    // within a clump.
    ellipse(cx, cy, r, r, [&](int x, int y, float nx, float ny) {
        float t = sphereLight(nx, ny) + 0.22f * (noise(float(x), float(y), 3, 64, seed) - 0.5f);
        l.put(x, y, ramp(kLeaf, t, x, y));
    });
}

Layer tree()
{
    Layer s, b;
    shadow(s, 17, 25, 13, 6);
    for (int y = 18; y < 29; ++y)
        for (int x = 14; x < 19; ++x)
            b.put(x, y, ramp(kWood, 0.75f - 0.15f * float(x - 14), x, y));
    b.put(13, 28, kWood[1]);
    b.put(19, 28, kWood[1]);
    // The clumps go on after the trunk and hide its top; later clumps cover earlier ones.
    clump(b, 10, 14, 7, 1);
    clump(b, 22, 14, 7, 2);
    clump(b, 16, 9, 8, 3);
    clump(b, 16, 15, 9, 4);
    clump(b, 11, 8, 5, 5);
    return finish(s, b);
}

Layer pine()
{
    Layer s, b;
    shadow(s, 17, 27, 10, 4);
    b.rect(14, 25, 18, 30, kWood[1]);
    b.rect(14, 25, 15, 30, kWood[2]);
    // From the lowest tier up, so that each higher tier overlaps the one below. Tiers are 12 rows
    // high but only 7 apart.
    for (int tier = 2; tier >= 0; --tier) {
        int top = 2 + tier * 7, bottom = 13 + tier * 7;
        float half = 6 + 3.0f * float(tier);
        for (int y = top; y <= bottom; ++y) {
            // The width grows evenly from a twelfth of the half width in the tier's top row to all
            // of it in the bottom row.
            float k = float(y - top + 1) / float(bottom - top + 1), w = half * k;
            w += (y % 3 == 0) ? 1.0f : 0.0f;  // jagged edge
            for (int x = 0; x < T; ++x) {
                float dx = centre(x) - 16;
                if (std::fabs(dx) > w)
                    continue;
                // Lighter to the left and towards the top, with a dark bottom row that sets the
                // tier off from the next. The limit on w keeps the narrow tip from getting extreme
                // shades.
                float t = 0.55f - 0.45f * dx / std::max(w, 1.0f) + 0.25f * (1 - k) - 0.2f * (y == bottom);
                b.put(x, y, ramp(kPine, t, x, y));
            }
        }
    }
    return finish(s, b);
}

Layer bush()
{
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

Layer flowers(Col petal, Col light, Col dark, uint32_t seed)
{
    Layer s, b;
    for (int i = 0; i < 9; ++i) {  // a jittered 3 x 3 grid
        // Spacing and jitter keep a flower and its shadow on the tile: the largest corner is 3 +
        // 18 + 4 = 25 across and 2 + 18 + 3 = 23 down.
        int fx = 3 + (i % 3) * 9 + int(5 * rnd(i, 0, seed)), fy = 2 + (i / 3) * 9 + int(4 * rnd(i, 1, seed));
        // Leaves one place empty so the grid is less obvious. Seeds 110, 111 and 112 drop flowers
        // 7, 3 and 5, a different gap for each colour.
        if (i == 3 + int(seed % 3) * 2)
            continue;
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
void stone(Layer& b, float cx, float cy, float rx, float ry, uint32_t seed, bool moss)
{
    // The ellipse is a pixel larger than the stone, so the wobble can push the rim outwards as
    // well as inwards.
    ellipse(cx, cy, rx + 1, ry + 1, [&](int x, int y, float nx, float ny) {
        // Measures again in the stone's own width: with rx = 11, a point 11 pixels to the side has
        // nx = 11 / 12 and an edge value of 1.
        float edge = std::sqrt(nx * nx + ny * ny) * (rx + 1) / rx;
        float wobble = 0.18f * (noise(float(x), float(y), 3, 64, seed) - 0.5f);
        if (edge > 1 + wobble)
            return;
        float t = 0.15f + 0.85f * sphereLight(nx, ny) + 0.12f * (noise(float(x), float(y), 2, 64, seed + 1) - 0.5f);
        Col c = ramp(kStone, t, x, y);
        if (moss && ny < -0.3f && noise(float(x), float(y), 3, 64, seed + 2) > 0.55f)
            c = ramp(kLeaf, t + 0.1f, x, y);
        b.put(x, y, c);
    });
}

Layer rock()
{
    Layer s, b;
    shadow(s, 17, 23, 14, 6, 0.45f);
    stone(b, 16, 17, 11, 9, 20, true);
    const int crack[][2] = {{18, 12}, {19, 13}, {19, 14}, {20, 15}, {21, 15}, {19, 16}};
    for (auto& p : crack)
        b.put(p[0], p[1], kStone[0]);
    return finish(s, b);
}

Layer pebbles()
{
    Layer s, b;
    // Centre x, centre y and radius of each pebble.
    const float p[][3] = {{10, 12, 4}, {21, 10, 3}, {14, 22, 5}, {24, 21, 3}, {6, 24, 2}};
    for (int i = 0; i < 5; ++i) {
        shadow(s, p[i][0] + 1, p[i][1] + 2, p[i][2] + 2, p[i][2] * 0.7f + 1);
        stone(b, p[i][0], p[i][1], p[i][2], p[i][2] * 0.8f, 30 + uint32_t(i), false);
    }
    return finish(s, b);
}

// A length of wood with a lit side (along x when horizontal).
void beam(Layer& b, int x0, int y0, int x1, int y1, bool horizontal)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Runs from 0 on the lit side to 1 on the dark side: a rail three rows thick gets 0,
            // 0.5 and 1. The limit in the divisor allows for wood one pixel thick.
            float k = horizontal ? float(y - y0) / float(std::max(1, y1 - y0 - 1))
                                 : float(x - x0) / float(std::max(1, x1 - x0 - 1));
            // Dividing the coordinate along the wood by three gives streaks three pixels long.
            float grain = 0.1f * (horizontal ? rnd(x / 3, y, 40) : rnd(x, y / 3, 41));
            b.put(x, y, ramp(kWood, 0.85f - 0.65f * k + grain, x, y));
        }
}

Layer fenceAcross()
{
    Layer s, b;
    s.rect(0, 15, T, 17, hex(0x0c1a0c), 0.3f);
    s.rect(0, 22, T, 24, hex(0x0c1a0c), 0.3f);
    for (int px : {6, 22})
        s.rect(px + 1, 25, px + 6, 27, hex(0x0c1a0c), 0.35f);
    // The rails run the full width so that fences in neighbouring cells join. The posts stand 16
    // apart, which keeps their spacing even from tile to tile.
    beam(b, 0, 12, T, 15, true);
    beam(b, 0, 19, T, 22, true);
    for (int px : {6, 22}) {
        beam(b, px, 9, px + 4, 26, false);
        b.rect(px, 8, px + 4, 9, kWood[4]);
    }
    return finish(s, b, 0.8f);
}

Layer fenceAlong()
{
    Layer s, b;
    s.rect(19, 0, 21, T, hex(0x0c1a0c), 0.3f);
    for (int py : {4, 20})
        s.rect(20, py + 3, 23, py + 11, hex(0x0c1a0c), 0.35f);
    // The rail spans the full height and the posts again stand 16 apart, so the fence continues
    // into the tiles above and below.
    beam(b, 14, 0, 18, T, false);
    for (int py : {4, 20}) {
        beam(b, 12, py, 19, py + 9, false);
        b.rect(12, py, 19, py + 2, kWood[4]);
    }
    return finish(s, b, 0.8f);
}

Layer signpost()
{
    Layer s, b;
    shadow(s, 18, 28, 7, 3, 0.45f);
    s.rect(9, 17, 29, 19, hex(0x0c1a0c), 0.25f);
    beam(b, 15, 12, 18, 29, false);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 28; ++x) {
            // Doubling y keeps the board's middle at 9.5 in whole numbers. At x = 24 rows 6 to 13
            // remain, at x = 27 only rows 9 and 10.
            if (x > 23 && std::abs(2 * y - 19) > 2 * (28 - x))
                continue;  // arrow tip
            float t = 0.7f + 0.1f * rnd(x / 4, y, 50) - (y == 14 ? 0.35f : 0.0f) + (y == 5 ? 0.2f : 0.0f);
            b.put(x, y, ramp(kWood, t, x, y));
        }
    for (int x : {8, 9, 10, 12, 13, 15, 16, 17, 18})
        b.put(x, 8, kWood[1]);
    for (int x : {8, 9, 11, 12, 13, 14, 16, 17, 19, 20})
        b.put(x, 11, kWood[1]);
    return finish(s, b);
}

Layer chest()
{
    Layer s, b;
    shadow(s, 17, 27, 13, 4, 0.5f);
    beam(b, 5, 14, 27, 27, true);   // body
    for (int y = 7; y < 14; ++y) {  // lid, rounded at the top
        int inset = y == 7 ? 2 : y == 8 ? 1 : 0;
        for (int x = 5 + inset; x < 27 - inset; ++x)
            b.put(x, y, ramp(kWood, 0.95f - 0.08f * float(y - 7) + 0.1f * rnd(x / 3, y, 60), x, y));
    }
    // The dark seam covers the last row of the lid and the first of the body; the bands and the
    // lock go over it and must follow.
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

Layer well()
{
    Layer s, b;
    shadow(s, 17, 22, 15, 9, 0.45f);
    ellipse(16, 18, 13, 11, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        if (d < 0.62f) {  // the water down the shaft
            float t = 0.25f * (1 - d) - 0.1f * ny;
            Col c = ramp(kWater, t, x, y);
            if (d < 0.3f && nx > -0.2f && nx < 0.3f && ny > -0.35f && ny < -0.15f)
                c = kWater[3];
            b.put(x, y, c);
            return;
        }
        // Turns the angle into one of 14 stones around the rim: straight down the tile is 0.75 *
        // 14 = 10.5, the middle of stone 10.
        float ang = std::atan2(ny, nx), seg = std::floor((ang + kPi) / (2 * kPi) * 14);
        // A joint is the first 12 percent of a stone's arc, or the thin circle that parts the
        // inner course from the outer.
        bool joint = std::fmod((ang + kPi) / (2 * kPi) * 14, 1.0f) < 0.12f || (d > 0.8f && d < 0.86f);
        // The comparison counts as 0 or 1 and gives the two courses tints of their own.
        float t = 0.25f + 0.6f * sphereLight(nx * 0.9f, ny * 0.9f) + 0.2f * (rnd(int(seg), d > 0.83f, 70) - 0.5f);
        if (d < 0.7f)
            t -= 0.35f;  // inner rim in shade
        b.put(x, y, joint ? kStone[0] : ramp(kStone, t, x, y));
    });
    // The winch: two posts and a beam with a rope.
    beam(b, 2, 6, 5, 21, false);
    beam(b, 27, 6, 30, 21, false);
    beam(b, 2, 5, 30, 8, true);
    for (int y = 8; y < 16; ++y)
        b.put(17, y, hex(0xd8c08a));
    b.rect(15, 16, 20, 19, kWood[2]);
    b.rect(15, 16, 20, 17, kWood[4]);
    return finish(s, b);
}

Layer mushrooms()
{
    Layer s, b;
    const float m[][3] = {{11, 17, 6}, {22, 21, 4.5f}, {15, 26, 3.5f}};
    for (auto& p : m) {
        float cx = p[0], cy = p[1], r = p[2];
        shadow(s, cx + 1, cy + r * 0.9f + 1, r + 1, r * 0.45f + 1, 0.4f);
        // At least two pixels, so the smallest stem still has a light and a dark side.
        int sw = std::max(2, int(r * 0.5f));
        for (int y = int(cy); y < int(cy + r * 0.9f); ++y)
            for (int x = int(cx) - sw / 2; x < int(cx) - sw / 2 + sw; ++x)
                b.put(x, y, x == int(cx) - sw / 2 ? hex(0xf4ead0) : hex(0xcfc0a0));
        // The cap follows the stem and hides its top.
        ellipse(cx, cy, r, r * 0.75f, [&](int x, int y, float nx, float ny) {
            if (ny > 0.25f)
                return;  // the cap is a dome
            float t = sphereLight(nx, ny + 0.3f);
            Col c = t > 0.75f ? hex(0xff6a55) : t > 0.45f ? hex(0xd8302a) : hex(0x96201f);
            if (rnd(x, y, 80) < 0.12f && ny < 0)
                c = hex(0xfff4e0);
            b.put(x, y, c);
        });
    }
    return finish(s, b);
}

Layer tallGrass()
{
    Layer s, b;
    shadow(s, 16, 25, 14, 5, 0.35f);
    for (int i = 0; i < 26; ++i) {
        int bx = 4 + int(24 * rnd(i, 0, 90)), by = 20 + int(8 * rnd(i, 1, 90));
        int h = 6 + int(9 * rnd(i, 2, 90));
        // A random lean of up to 2 pixels, plus a pull away from the middle that makes the tuft
        // spread.
        float lean = 4 * (rnd(i, 3, 90) - 0.5f) + 0.12f * float(bx - 16);
        for (int k = 0; k < h; ++k) {
            float f = float(k) / float(h);
            // Squaring f leaves the foot upright and puts most of the bend near the tip.
            int x = bx + int(std::lround(lean * f * f)), y = by - k;
            // Blades lighten from foot to tip. The limit is needed because near the tip the random
            // part can carry the index to 5, past the last colour.
            b.put(x, y, kGrass[std::min(4, 1 + int(f * 4 + rnd(i, 4, 90)))]);
        }
    }
    return finish(s, b, 0.5f);
}

Layer stump()
{
    Layer s, b;
    shadow(s, 17, 24, 13, 5, 0.45f);
    ellipse(16, 23, 9, 4, [&](int x, int y, float, float) { b.put(x, y, kWood[0]); });
    for (int y = 15; y < 23; ++y)
        for (int x = 7; x < 25; ++x) {
            float k = float(x - 7) / 17;
            // The noise ignores y, so the bark shows upright streaks two pixels wide.
            b.put(x, y, ramp(kWood, 0.6f - 0.55f * k + 0.25f * (rnd(x / 2, 0, 100) - 0.5f), x, y));
        }
    for (int rx : {5, 26})
        b.rect(rx, 21, rx + 2, 24, kWood[1]);
    // Painted last, so the cut face covers the top rows of the side.
    ellipse(16, 15, 9, 4.5f, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        bool ring = std::fmod(d * 4.0f, 1.0f) < 0.25f;
        b.put(x, y, d > 0.85f ? kWood[2] : ring ? kWood[3] : kWood[4]);
    });
    return finish(s, b);
}

Layer lilies()
{
    Layer l;
    // Starts from the plain water tile, so it joins its neighbours without a seam and stays
    // opaque.
    l.fill([](int x, int y) { return water(x, y, false); });
    const float p[][3] = {{10, 10, 5}, {22, 19, 4}, {12, 24, 3.5f}};
    int i = 0;
    for (auto& q : p) {
        ellipse(q[0] + 1, q[1] + 1, q[2], q[2] * 0.8f,
                [&](int x, int y, float, float) { l.put(x, y, kWater[0], 0.5f); });  // shadow
        ellipse(q[0], q[1], q[2], q[2] * 0.8f, [&](int x, int y, float nx, float ny) {
            // Leaves out a wedge that opens to the right from the leaf's middle.
            if (nx > 0 && std::fabs(ny) < nx * 0.4f)
                return;  // the notch
            l.put(x, y, ramp(kLeaf, 0.35f + 0.5f * sphereLight(nx, ny), x, y));
        });
        // Only the first leaf carries a flower.
        if (i++ == 0) {
            l.put(9, 9, hex(0xf6b8d0));
            l.put(10, 9, hex(0xffe2ee));
            l.put(9, 10, hex(0xe07ca8));
            l.put(10, 10, hex(0xf6e27a));
        }
    }
    return l;
}

Layer crate()
{
    Layer s, b;
    shadow(s, 17, 26, 14, 5, 0.5f);
    beam(b, 6, 12, 26, 27, true);
    for (int y = 8; y < 12; ++y)  // the lid seen from above
        for (int x = 6; x < 26; ++x)
            b.put(x, y, ramp(kWood, 0.9f + 0.1f * rnd(x / 4, y, 110), x, y));
    for (int y = 12; y < 27; ++y) {
        if (y % 5 == 1)
            b.rect(6, y, 26, y + 1, kWood[1]);  // board joints
        // The brace moves from x = 7 in row 12 to 7 + 14 * 16 / 14 = 23 in row 26; the side boards
        // painted afterwards cover its ends.
        int bx = 7 + (y - 12) * 16 / 14;        // the diagonal brace
        b.rect(bx, y, bx + 3, y + 1, kWood[4]);
        b.put(bx + 3, y, kWood[1]);
    }
    for (int x : {6, 25})
        b.rect(x, 8, x + 1, 27, kWood[1]);
    return finish(s, b);
}

Layer barrel()
{
    Layer s, b;
    shadow(s, 17, 27, 11, 4, 0.5f);
    for (int y = 9; y < 28; ++y) {
        // Adds nothing at the rim and 1.5 pixels to the half width midway down.
        float bulge = 1.5f * std::sin(kPi * float(y - 9) / 19);
        for (int x = 0; x < T; ++x) {
            // Position as a share of this row's half width, so the shading follows the bulge.
            float nx = (centre(x) - 16) / (7.5f + bulge);
            if (std::fabs(nx) > 1)
                continue;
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

Layer fallenLog()
{
    Layer s, b;
    shadow(s, 16, 23, 15, 5, 0.45f);
    for (int y = 13; y < 23; ++y)
        for (int x = 4; x < 25; ++x) {
            float k = float(y - 13) / 9;
            float t = 0.7f - 0.6f * k + 0.2f * (rnd(x / 3, y, 120) - 0.5f);
            // Marks one pixel in seven along slanting lines as dark bark.
            b.put(x, y, (x + y * 3) % 7 == 0 ? kWood[0] : ramp(kWood, t, x, y));
        }
    ellipse(25, 18, 3.5f, 5, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        b.put(x, y, d > 0.8f ? kWood[2] : std::fmod(d * 3, 1.0f) < 0.3f ? kWood[3] : kWood[4]);
    });
    const int leaves[][2] = {{10, 12}, {11, 11}, {12, 12}, {18, 13}, {19, 12}};
    for (auto& p : leaves)
        b.put(p[0], p[1], kLeaf[3]);
    return finish(s, b);
}

Layer lamp()
{
    Layer s, b, glow;
    shadow(s, 17, 29, 6, 2.5f, 0.5f);
    ellipse(16, 8, 13, 11, [&](int x, int y, float nx, float ny) {
        float d = std::sqrt(nx * nx + ny * ny);
        // The glow falls off with the square of the distance: 0.35 in the middle, about 0.09
        // halfway out.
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
    // The glow has to lie between shadow and body, so the outlining and joining are done here
    // instead of through finish.
    b.outline(0.9f);
    s.over(glow);
    s.over(b);
    return s;
}

// -------------------------------------------------------------- the tileset

template <class F>
Layer terrain(F colourAt)
{
    Layer l;
    l.fill(colourAt);
    return l;
}

template <class F>
Layer pathTile(F inside)
{
    // The references captured here stay valid because the tile is filled before this call returns.
    return terrain([&](int x, int y) { return path(x, y, inside); });
}

std::vector<Layer> makeTiles()
{
    // Layers start out clear, so a tile number that gets no assignment below would come out as an
    // empty tile.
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
    for (int i = 0; i < 8; ++i) {
        const bool* k = sides[i];
        // Relies on the eight SHORE values following each other in the order of the table rows,
        // whose columns are north, south, west and east.
        t[SHORE_N + i] = terrain([&](int x, int y) { return shoreEdge(x, y, k[0], k[1], k[2], k[3]); });
    }
    for (int i = 0; i < 4; ++i)
        t[BEND_NW + i] = terrain([&](int x, int y) { return shoreInner(x, y, i < 2, i % 2 == 0); });
    // Paths: straight, crossing, bends and junctions. Bends and junctions
    // are named by the sides they open to.
    t[PATH_WE] = pathTile([](float, float py) { return straight(py); });
    t[PATH_NS] = pathTile([](float px, float) { return straight(px); });
    // The smaller of two distances joins two shapes, here both straight paths.
    t[PATH_CROSS] = pathTile([](float px, float py) { return std::min(straight(px), straight(py)); });
    // Circle centres in the order PATH_SE, PATH_SW, PATH_NE, PATH_NW. A bend open to south and
    // east turns around the bottom right corner.
    const float corners[4][2] = {{T, T}, {0, T}, {T, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        float cx = corners[i][0], cy = corners[i][1];
        t[PATH_SE + i] = pathTile([&](float px, float py) { return bend(px, py, cx, cy); });
    }
    // The arm exists only where kHalf - py is negative, which is the southern half; the next three
    // lines turn the same idea to the other sides.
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

}  // namespace

bool writeTileset(const std::string& path)
{
    const std::vector<Layer> tiles = makeTiles();
    // Rounds up so a partly filled last row still gets space: 56 tiles give 63 / 8 = 7 rows.
    int rows = (TILE_COUNT + kSheetCols - 1) / kSheetCols;
    int width = kSheetCols * T, height = rows * T;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (int n = 0; n < TILE_COUNT; ++n)
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                // Tile 9 sits in column 1 of row 1, so its first pixel is (32, 32) and starts at
                // byte (32 * 256 + 32) * 4 = 32896.
                size_t at = (size_t((n / kSheetCols) * T + y) * size_t(width) + size_t((n % kSheetCols) * T + x)) * 4;
                const Col& c = tiles[size_t(n)].c[y][x];
                float a = tiles[size_t(n)].a[y][x];
                // Alpha this low would round to zero anyway.
                if (a < 0.5f / 255)
                    continue;  // keep clear pixels all zero
                rgba[at] = toByte(c.r);
                rgba[at + 1] = toByte(c.g);
                rgba[at + 2] = toByte(c.b);
                rgba[at + 3] = toByte(a * 255);
            }
    return writePng(path, width, height, rgba);
}

}  // namespace assets
