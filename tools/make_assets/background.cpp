// The background: dark wooden boards, bezelled windows for the map view and
// the tile preview, parchment behind the tile number, the title and the
// controls legend in a small bitmap font of our own; written as a 32-bit BMP.
#include "jobs.h"
#include "keylist.h"
#include "paint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace assets {

namespace {

// Window positions and the vignette centre (512, 384) below are literals laid out for this size,
// so changing it means moving them too.
constexpr int kScreenW = 1024, kScreenH = 768;

struct Screen {
    std::vector<Col> px = std::vector<Col>(size_t(kScreenW) * kScreenH);

    // Unchecked access into row-major pixels, top row first; callers must keep x and y on the
    // screen, while put() clips.
    Col& at(int x, int y) { return px[size_t(y) * kScreenW + size_t(x)]; }

    void put(int x, int y, Col c, float alpha = 1)
    {
        if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH)
            return;
        at(x, y) = mix(at(x, y), c, alpha);
    }

    // x1 and y1 are excluded, so a box is x1 - x0 pixels wide and an inverted or empty one draws
    // nothing.
    void rect(int x0, int y0, int x1, int y1, Col c, float alpha = 1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                put(x, y, c, alpha);
    }

    // A border `width` pixels wide inside the box; lit top-left when raised.
    void bevel(int x0, int y0, int x1, int y1, int width, bool raised, Col light, Col dark)
    {
        // Pass i draws a ring i pixels further in. The bottom strip overwrites the bottom-left
        // corner and the right strip starts one row down, so the top-right corner keeps the
        // top-left colour.
        for (int i = 0; i < width; ++i) {
            Col tl = raised ? light : dark, br = raised ? dark : light;
            rect(x0 + i, y0 + i, x1 - i, y0 + i + 1, tl);
            rect(x0 + i, y0 + i, x0 + i + 1, y1 - i, tl);
            rect(x0 + i, y1 - i - 1, x1 - i, y1 - i, br);
            rect(x1 - i - 1, y0 + i + 1, x1 - i, y1 - i, br);
        }
    }

    void rivet(int cx, int cy)
    {
        for (int y = -3; y <= 3; ++y)
            for (int x = -3; x <= 3; ++x) {
                float d = std::hypot(float(x), float(y));
                // Keeps a disc: (3, 1) at 3.16 is in, (3, 2) at 3.61 is out. Pixels beyond 2.6 are
                // blended at 0.6 to soften the rim.
                if (d > 3.2f)
                    continue;
                // Shades along the diagonal: t is 0.75 at (-2, -2) and 0.35 at (2, 2), so the
                // upper left leans towards kGold[3].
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
    // Top row first, five low bits per row with bit 4 leftmost: 0x10 is the left column alone,
    // 0x1F a full row.
    uint8_t rows[7];
};

const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x0A, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Draws text at `size` screen pixels per font pixel, with a drop shadow,
// small letters as capitals. False when the font lacks a character.
bool text(Screen& s, int x, int y, const std::string& str, int size, Col c)
{
    for (char ch : str) {
        const char up = char(std::toupper(static_cast<unsigned char>(ch)));
        const Glyph* glyph = nullptr;
        for (const Glyph& g : kFont)
            if (g.ch == up)
                glyph = &g;
        if (!glyph)
            return false;
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 5; ++k) {
                if (!(glyph->rows[r] >> (4 - k) & 1))
                    continue;
                int px = x + k * size, py = y + r * size;
                s.rect(px + 1, py + 1, px + size + 1, py + size + 1, hex(0x000000), 0.5f);
                s.rect(px, py, px + size, py + size, c);
            }
        x += 6 * size;
    }
    return true;
}

// Breaks text at blanks into lines of at most `width` characters; a "/"
// stays at the end of the line before it. A word longer than a line gets
// a line of its own.
std::vector<std::string> wrap(const std::string& str, size_t width)
{
    std::vector<std::string> words;
    std::istringstream in(str);
    for (std::string word; in >> word;) {
        if (word == "/" && !words.empty())
            words.back() += " /";
        else
            words.push_back(word);
    }
    std::vector<std::string> lines;
    for (const std::string& word : words) {
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width)
            lines.back() += " " + word;
        else
            lines.push_back(word);
    }
    return lines;
}

// The controls panel right of the map view: every command of the key list,
// keys on the left and what they do on the right, each wrapped to its
// column. False when a character is not in the font or the rows overflow.
bool legend(Screen& s)
{
    constexpr int kLeft = 668, kTop = 270, kRight = 1010, kBottom = 748;
    constexpr int kPad = 11, kSize = 1, kAdvance = 6 * kSize, kLine = 10, kRowGap = 5;
    constexpr size_t kKeyChars = 24, kActionChars = 26;
    constexpr int kActionX = kRight - kPad - int(kActionChars) * kAdvance + kSize;
    s.rect(kLeft, kTop, kRight, kBottom, hex(0x000000), 0.45f);
    s.bevel(kLeft, kTop, kRight, kBottom, 2, false, hex(0x7a5a3a), hex(0x0b0705));
    bool ok = text(s, kLeft + kPad, kTop + 10, "CONTROLS", 3, kGold[2]);
    int y = kTop + 40;
    bool shaded = false;
    for (const KeyCommand& command : kKeyCommands) {
        const std::vector<std::string> keys = wrap(command.keys, kKeyChars);
        const std::vector<std::string> action = wrap(command.action, kActionChars);
        const int height = int(std::max(keys.size(), action.size())) * kLine;
        // Every other row on a darker band, so that a wrapped row reads as one.
        if (shaded)
            s.rect(kLeft + 2, y - kRowGap / 2, kRight - 2, y + height + kRowGap / 2, hex(0x000000), 0.35f);
        shaded = !shaded;
        for (size_t i = 0; i < keys.size(); ++i)
            ok = text(s, kLeft + kPad, y + 1 + int(i) * kLine, keys[i], kSize, kGold[3]) && ok;
        for (size_t i = 0; i < action.size(); ++i)
            ok = text(s, kActionX, y + 1 + int(i) * kLine, action[i], kSize, hex(0xe8d8b0)) && ok;
        y += height + kRowGap;
    }
    if (!ok || y > kBottom - kPad) {
        std::fprintf(stderr, "make_assets: the key list does not fit the controls panel\n");
        return false;
    }
    return true;
}

// Dark wooden boards with grain, running across the screen.
Col panelWood(int x, int y)
{
    int plank = y / 48, v = y % 48;
    // Joints repeat every 400 pixels and shift from board to board: board 0 has them at x = 0, 400
    // and 800, board 1 at 63, 463 and 863.
    int seam = (x + plank * 337) % 400;
    float fx = float(x), fy = float(y);
    // The sine runs down y, giving streaks along the board about 7 rows apart; the noise bends its
    // phase so they waver.
    float grain = std::sin(fy * 0.9f + 7 * noise(fx, fy, 40, 1 << 20, 5) + 2 * noise(fx, fy, 9, 1 << 20, 6));
    // rnd gets the board and the half of the 400-pixel span, not the pixel, so one tone holds over
    // a whole stretch.
    float t = 0.42f + 0.08f * grain + 0.10f * (rnd(plank, seam > 200, 7) - 0.5f)
              + 0.05f * (noise(fx, fy, 3, 1 << 20, 8) - 0.5f);
    if (v == 0 || seam == 0)
        t = 0.05f;
    if (v == 1)
        t += 0.12f;
    // These adjustments stack: where a joint meets the last row, t is 0.05 - 0.15 = -0.10, which
    // is why it goes through clamp01 below.
    if (v == 47 || seam == 1)
        t -= 0.15f;
    Col dark = hex(0x1e130b), light = hex(0x6a4528);
    Col c = mix(dark, light, clamp01(t));
    // Full brightness at the centre, falling with the square of the distance to about 0.75 in the
    // corners.
    float vignette = 1 - 0.25f * std::pow(std::hypot((fx - 512) / 512, (fy - 384) / 384) / 1.42f, 2.0f);
    return scale(c, vignette);
}

// A window in the panel: a raised brass-and-wood bezel, then a sunken rim.
// The panel around a window: a raised wooden bezel `width` pixels wide
// with a drop shadow, then a sunken rim of 4 pixels.
void plate(Screen& s, int x0, int y0, int x1, int y1, int width)
{
    // Four overlapping layers make a soft edge: the first pixel outside the box gets all four, the
    // fourth only one. The box itself is painted over them next, so this must come first.
    for (int i = 1; i <= 4; ++i)
        s.rect(x0 + i, y0 + i, x1 + i, y1 + i, hex(0x000000), 0.12f);
    s.rect(x0, y0, x1, y1, hex(0x4a311c));
    s.bevel(x0, y0, x1, y1, std::min(width, 3), true, hex(0xc6965a), hex(0x24160c));
}

// The coordinates are those of the opening; everything else grows outward by `bezel`, of which the
// inner 4 pixels are the rim. The layers go from largest to smallest, each covering the middle of
// the last.
void frame(Screen& s, int x0, int y0, int x1, int y1, int bezel)
{
    plate(s, x0 - bezel, y0 - bezel, x1 + bezel, y1 + bezel, bezel - 4);
    s.bevel(x0 - 4, y0 - 4, x1 + 4, y1 + 4, 4, false, hex(0x8a6a48), hex(0x0b0705));
    s.rect(x0, y0, x1, y1, hex(0x000000));
    if (bezel < 10)
        return;
    // As x1 and y1 are excluded, -6 and +5 both mean the sixth pixel outside the opening. A rivet
    // reaches 3 further, to the ninth, hence the minimum bezel of 10.
    for (int cx : {x0 - 6, x1 + 5})
        for (int cy : {y0 - 6, y1 + 5})
            s.rivet(cx, cy);
}

}  // namespace

bool writeBackground(const std::string& path)
{
    Screen s;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            s.at(x, y) = panelWood(x, y);
    s.bevel(0, 0, kScreenW, kScreenH, 3, true, hex(0x8a6440), hex(0x0c0805));

    frame(s, 50, 50, 644, 718, 10);  // the map view
    frame(s, 700, 50, 800, 150, 8);  // the tile preview

    // Parchment behind the tile number, which is written in black.
    plate(s, 692, 164, 808, 258, 3);
    for (int y = 167; y < 255; ++y)
        for (int x = 695; x < 805; ++x) {
            float n = noise(float(x), float(y), 6, 1 << 20, 9);
            float edge = float(std::min({x - 695, 804 - x, y - 167, 254 - y}));
            Col c = mix(hex(0xd9c596), hex(0xf2e6c4), clamp01(0.55f + 0.5f * (n - 0.5f)));
            s.put(x, y, scale(c, 0.86f + 0.14f * clamp01(edge / 6)));
        }

    // The title, right of the preview.
    text(s, 830, 56, "BRISOKA", 4, kGold[2]);
    text(s, 832, 100, "LEVEL ED", 2, hex(0xe8d8b0));
    text(s, 832, 124, "V.1 BETA", 2, hex(0xa08860));

    if (!legend(s))
        return false;
    for (int cx : {12, kScreenW - 13})
        for (int cy : {12, kScreenH - 13})
            s.rivet(cx, cy);

    // 32 bits per pixel, bottom-up rows of blue, green, red, alpha.
    std::vector<uint8_t> file(54 + size_t(kScreenW) * kScreenH * 4, 0);
    auto u16 = [&](size_t at, uint32_t v) {
        file[at] = uint8_t(v);
        file[at + 1] = uint8_t(v >> 8);
    };
    auto u32 = [&](size_t at, uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    u32(2, uint32_t(file.size()));
    u32(10, 54);
    u32(14, 40);
    u32(18, kScreenW);
    u32(22, kScreenH);
    u16(26, 1);
    u16(28, 32);
    u32(34, uint32_t(kScreenW * kScreenH * 4));
    u32(38, 2835);
    u32(42, 2835);
    size_t at = 54;
    for (int y = kScreenH - 1; y >= 0; --y)
        for (int x = 0; x < kScreenW; ++x) {
            const Col& c = s.at(x, y);
            file[at++] = toByte(c.b);
            file[at++] = toByte(c.g);
            file[at++] = toByte(c.r);
            file[at++] = 255;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace assets
