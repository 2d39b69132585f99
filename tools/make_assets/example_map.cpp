// The example map: lakes with their shores, paths and bridges, a walled
// garden, fields, a square with a house, woods and meadows.
#include "jobs.h"
#include "paint.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace assets {

namespace {

constexpr int MAPCOLUMNS = 64;
constexpr int MAPROWS = 81;

struct Map {
    int cell[MAPCOLUMNS][MAPROWS] = {};

    bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < MAPCOLUMNS && r < MAPROWS; }
    int get(int c, int r) const { return inside(c, r) ? cell[c][r] : GRASS; }
    void set(int c, int r, int tile)
    {
        if (inside(c, r))
            cell[c][r] = tile;
    }
    void rect(int c0, int r0, int c1, int r1, int tile)
    {
        for (int c = c0; c < c1; ++c)
            for (int r = r0; r < r1; ++r)
                set(c, r, tile);
    }
};

using Mask = bool[MAPCOLUMNS][MAPROWS];

// Water cells get their shore pieces from which neighbours are land.
void shoreUp(Map& m, const Mask& wet)
{
    auto w = [&](int c, int r) { return !m.inside(c, r) || wet[c][r]; };
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r) {
            if (!wet[c][r])
                continue;
            bool n = !w(c, r - 1), s = !w(c, r + 1), we = !w(c - 1, r), e = !w(c + 1, r);
            int tile = rnd(c, r, 1200) < 0.08f ? LILIES : WATER;
            if (n && we)
                tile = SHORE_NW;
            else if (n && e)
                tile = SHORE_NE;
            else if (s && we)
                tile = SHORE_SW;
            else if (s && e)
                tile = SHORE_SE;
            else if (n)
                tile = SHORE_N;
            else if (s)
                tile = SHORE_S;
            else if (we)
                tile = SHORE_W;
            else if (e)
                tile = SHORE_E;
            else if (!w(c - 1, r - 1))
                tile = BEND_NW;
            else if (!w(c + 1, r - 1))
                tile = BEND_NE;
            else if (!w(c - 1, r + 1))
                tile = BEND_SW;
            else if (!w(c + 1, r + 1))
                tile = BEND_SE;
            m.set(c, r, tile);
        }
}

// Path cells get straight pieces, bends and junctions from their
// neighbours; where a path runs over water it becomes a bridge.
void pave(Map& m, const Mask& trail, const Mask& wet)
{
    auto p = [&](int c, int r) { return m.inside(c, r) && trail[c][r]; };
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r) {
            if (!trail[c][r])
                continue;
            bool n = p(c, r - 1), s = p(c, r + 1), w = p(c - 1, r), e = p(c + 1, r);
            int tile = (n || s) && !(w || e) ? PATH_NS : PATH_WE;
            if (n && s && w && e)
                tile = PATH_CROSS;
            else if (w && e && s && !n)
                tile = PATH_WES;
            else if (w && e && n && !s)
                tile = PATH_WEN;
            else if (n && s && e && !w)
                tile = PATH_NSE;
            else if (n && s && w && !e)
                tile = PATH_NSW;
            else if (s && e && !n && !w)
                tile = PATH_SE;
            else if (s && w && !n && !e)
                tile = PATH_SW;
            else if (n && e && !s && !w)
                tile = PATH_NE;
            else if (n && w && !s && !e)
                tile = PATH_NW;
            m.set(c, r, wet[c][r] ? BRIDGE : tile);
        }
}

struct Share {
    float part;  // of the cells
    int tile;
};

// Scatters tiles over the plain grass cells of a region, each tile on
// its share of the cells.
void scatter(Map& m, int c0, int r0, int c1, int r1, uint32_t seed, std::initializer_list<Share> shares)
{
    for (int c = c0; c < c1; ++c)
        for (int r = r0; r < r1; ++r) {
            int now = m.get(c, r);
            if (now != GRASS && now != GRASS_LUSH && now != GRASS_CLOVER)
                continue;
            float v = rnd(c, r, seed);
            for (const Share& s : shares) {
                if (v < s.part) {
                    m.set(c, r, s.tile);
                    break;
                }
                v -= s.part;
            }
        }
}

// A ring of one tile around a box, inclusive.
void ring(Map& m, int c0, int r0, int c1, int r1, int tile)
{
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
void pen(Map& m, int c0, int r0, int c1, int r1, int ground)
{
    m.rect(c0 + 1, r0 + 1, c1, r1, ground);
    ring(m, c0, r0, c1, r1, FENCE_NS);
    for (int c = c0; c <= c1; ++c) {
        m.set(c, r0, FENCE_WE);
        m.set(c, r1, FENCE_WE);
    }
}

Map makeMap()
{
    Map m;
    for (int c = 0; c < MAPCOLUMNS; ++c)  // patches of the other grasses
        for (int r = 0; r < MAPROWS; ++r) {
            float n = noise(float(c), float(r), 5, 1 << 20, 1100);
            if (n > 0.72f)
                m.set(c, r, GRASS_LUSH);
            else if (n < 0.20f)
                m.set(c, r, GRASS_CLOVER);
        }

    Mask wet{}, trail{};
    auto pond = [&](float cx, float cy, float rx, float ry) {  // a wobbly oval
        for (int c = 0; c < MAPCOLUMNS; ++c)
            for (int r = 0; r < MAPROWS; ++r) {
                float dx = (float(c) - cx) / rx, dy = (float(r) - cy) / ry;
                float wobble = 0.6f * (noise(float(c), float(r), 2, 1 << 20, 1150) - 0.5f);
                if (dx * dx + dy * dy + wobble < 1)
                    wet[c][r] = true;
            }
    };
    auto walk = [&](int c0, int r0, int c1, int r1) {  // straight runs only
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
            for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
                trail[c][r] = true;
    };
    pond(6, 5, 4.8f, 3.4f);  // the lake in the first view, with a bridge
    pond(8.5f, 8, 2.6f, 2.2f);
    pond(46, 49, 10, 8);  // the big lake in the south-east, with a jetty
    pond(37, 50, 4, 3);
    pond(50, 57, 4, 3);
    pond(13, 52, 3.5f, 2.8f);  // a pond in the woods
    // No water one cell wide: the shore pieces need land on one side only.
    for (bool changed = true; changed;) {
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
    shoreUp(m, wet);
    pave(m, trail, wet);

    // The walled garden below the road, entered from the north.
    m.rect(2, 14, 10, 20, GRASS);
    ring(m, 1, 13, 10, 20, STONE_WALL);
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
    const int near[][3] = {{0, 0, PINE},           {1, 0, TREE},          {11, 1, TREE},       {12, 2, PINE},
                           {0, 7, TREE},           {1, 9, TREE},          {11, 7, BUSH},       {3, 9, FLOWERS_RED},
                           {4, 9, FLOWERS_YELLOW}, {11, 9, ROCK},         {12, 9, TALL_GRASS}, {12, 8, MUSHROOMS},
                           {1, 2, TALL_GRASS},     {10, 0, FLOWERS_BLUE}, {14, 2, STUMP},      {15, 7, PEBBLES},
                           {11, 5, TALL_GRASS},    {0, 9, FLOWERS_BLUE}};
    for (auto& n : near)
        m.set(n[0], n[1], n[2]);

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
        for (int r : {21, 31})
            m.set(c, r, LAMP);
    ring(m, 37, 22, 43, 28, BRICK);
    m.rect(38, 23, 43, 28, SLABS);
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
    scatter(m, 0, 0, MAPCOLUMNS, MAPROWS, 1340,
            {{0.03f, TALL_GRASS},
             {0.015f, FLOWERS_YELLOW},
             {0.01f, ROCK},
             {0.01f, PEBBLES},
             {0.005f, LOG},
             {0.015f, BUSH}});
    scatter(m, 0, 76, MAPCOLUMNS, MAPROWS, 1350, {{0.55f, PINE}, {0.20f, TREE}});
    scatter(m, 61, 0, MAPCOLUMNS, MAPROWS, 1360, {{0.50f, PINE}, {0.20f, TREE}});
    return m;
}

}  // namespace

bool writeExampleMap(const std::string& path)
{
    const Map m = makeMap();
    std::vector<uint8_t> file;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    };
    u32(1);
    for (uint8_t b : {8, 9, 8, 9})
        file.push_back(b);
    u32(MAPCOLUMNS * MAPROWS * 4);
    for (int c = 0; c < MAPCOLUMNS; ++c)
        for (int r = 0; r < MAPROWS; ++r)
            u32(uint32_t(m.cell[c][r]));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace assets
