// The icon is drawn in unit coordinates (0..1 across, 0..1 down) from
// signed distances, with 4 x 4 samples per pixel for smooth edges, so the
// 48 and 256 pixel versions show the same picture.

#include "icon.h"

#include <algorithm>
#include <cmath>

namespace assets {
namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..1
};

constexpr Rgba rgb(uint32_t v)
{
    return {float(v >> 16 & 255) / 255, float(v >> 8 & 255) / 255, float(v & 255) / 255, 1};
}

Rgba over(Rgba dst, Rgba src, float coverage)
{
    float k = src.a * coverage;
    return {src.r * coverage + dst.r * (1 - k), src.g * coverage + dst.g * (1 - k), src.b * coverage + dst.b * (1 - k),
            k + dst.a * (1 - k)};
}

Rgba shade(Rgba c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Distance to a box with rounded corners (negative inside).
float roundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float qx = std::fabs(x - cx) - ((x1 - x0) / 2 - radius);
    float qy = std::fabs(y - cy) - ((y1 - y0) / 2 - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

constexpr float kFrame0 = 0.05f, kFrame1 = 0.95f;  // the wooden frame's outer edge
constexpr float kMap0 = 0.15f, kMap1 = 0.85f;      // the tiles inside it
constexpr int kCells = 3;

// The map corner: a lake, a path, grass and a tree, one letter per cell.
constexpr const char* kCellKinds[kCells] = {"gww", "ppw", "gtg"};

Rgba cellColour(char kind, float fx, float fy)
{
    switch (kind) {
    case 'w': {
        float ripple = std::sin((fx * 2.2f + fy * 0.6f) * 6.2832f) > 0.6f ? 1.25f : 1.0f;
        return shade(rgb(0x2c6ea6), ripple);
    }
    case 'p': return (fy > 0.25f && fy < 0.75f) ? rgb(0xad8558) : rgb(0x4f8a38);
    default: return rgb(fx + fy > 1.2f ? 0x67a343 : 0x4f8a38);
    }
}

// One sample of the picture at (x, y).
Rgba sample(float x, float y)
{
    Rgba c;
    // A soft shadow under the frame, then the frame, lit from the top left.
    float frame = roundedBox(x, y, kFrame0, kFrame0 + 0.02f, kFrame1, kFrame1 + 0.02f, 0.12f);
    c = over(c, {0, 0, 0, 0.35f}, std::clamp(-frame / 0.03f, 0.0f, 1.0f));
    if (roundedBox(x, y, kFrame0, kFrame0, kFrame1, kFrame1, 0.12f) < 0) {
        float light = 1.15f - 0.35f * (x + y);
        float grain = 0.92f + 0.08f * std::sin(y * 90 + std::sin(x * 7) * 3);
        c = over(c, shade(rgb(0x7e552e), light * grain), 1);
        if (roundedBox(x, y, kMap0 - 0.02f, kMap0 - 0.02f, kMap1 + 0.02f, kMap1 + 0.02f, 0.03f) < 0)
            c = over(c, rgb(0x3d2514), 1);
    }
    if (x >= kMap0 && x < kMap1 && y >= kMap0 && y < kMap1) {
        float cell = (kMap1 - kMap0) / kCells;
        int col = std::min(kCells - 1, int((x - kMap0) / cell));
        int row = std::min(kCells - 1, int((y - kMap0) / cell));
        float fx = (x - kMap0) / cell - float(col), fy = (y - kMap0) / cell - float(row);
        char kind = kCellKinds[row][col];
        c = over(c, cellColour(kind == 't' ? 'g' : kind, fx, fy), 1);
        if (kind == 't') {  // a round tree with its shadow
            float d = std::hypot(fx - 0.5f, fy - 0.45f) - 0.36f;
            c = over(c, {0, 0, 0, 0.3f}, std::hypot(fx - 0.58f, fy - 0.55f) < 0.36f ? 1.0f : 0.0f);
            c = over(c, shade(rgb(0x2a5a29), 1.25f - 0.6f * std::hypot(fx - 0.35f, fy - 0.3f)), d < 0 ? 1.0f : 0.0f);
        }
        // The grid between the cells.
        float edge = std::min({fx, fy, 1 - fx, 1 - fy}) * cell;
        if (edge < 0.006f)
            c = over(c, {0, 0, 0, 0.45f}, 1);
    }

    // The pencil, from its point at the lower left of the map to its end
    // beyond the frame at the top right.
    const float px = 0.40f, py = 0.66f;       // the point
    const float dx = 0.7071f, dy = -0.7071f;  // along the pencil
    float along = (x - px) * dx + (y - py) * dy;
    float across = (x - px) * dy - (y - py) * dx;  // signed, right of the axis > 0
    const float tip = 0.14f, body = 0.56f, half = 0.065f;
    if (along >= 0 && along < tip + body) {
        float width = along < tip ? half * along / tip : half;
        if (std::fabs(across) < width) {
            Rgba colour;
            if (along < tip * 0.35f)
                colour = rgb(0x2b2b30);  // the lead
            else if (along < tip)
                colour = rgb(0xe8c9a0);  // bare wood
            else if (along > tip + body - 0.1f)
                colour = rgb(0xd9777a);  // the eraser
            else if (along > tip + body - 0.14f)
                colour = rgb(0xb9bcc4);  // the ferrule
            else
                colour = rgb(0xe8c14e);
            float band = across / half;  // -1..1: lit on one side
            c = over(c, shade(colour, 1.1f - 0.3f * band), 1);
        }
    }
    return c;
}

}  // namespace

std::vector<uint8_t> drawIcon(int size)
{
    constexpr int kSub = 4;
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    Rgba s = sample((float(x) + (float(sx) + 0.5f) / kSub) / float(size),
                                    (float(y) + (float(sy) + 0.5f) / kSub) / float(size));
                    sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
                }
            float n = kSub * kSub;
            float a = sum.a / n;
            auto byte = [&](float premultiplied) {
                float v = a > 0 ? premultiplied / n / a : 0;
                return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = byte(sum.r);
            p[1] = byte(sum.g);
            p[2] = byte(sum.b);
            p[3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    return rgba;
}

}  // namespace assets
