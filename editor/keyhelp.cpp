/*
 * Draws the key list in two stages: keyHelpLayout measures the texts and places the rows, then
 * drawKeyHelp darkens and frames the panel and writes each text at its place. Layout rows and
 * kKeyCommands share one index, so their order must match. Measuring and drawing use the same
 * device context, which keeps the columns fitted to its font.
 */
#include "keyhelp.h"

#include "keylist.h"
#include "labels.h"
#include "overlay.h"

#include <algorithm>

namespace {

const char kTitle[] = "Keys (any key closes this list)";
constexpr int32_t kColumnGap = 24;
constexpr int32_t kRowGap = 4;

// The panel's pixels at a quarter of their brightness; alpha is kept.
void darken(Image& image, Rect rect)
{
    // The loop writes straight into the pixel lines, so the rectangle is first cut to the image.
    if (!clipRect(rect, Rect(0, 0, image.getWidth(), image.getHeight())))
        return;
    const int32_t channels = image.getChannels();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* line = image.getLinePtr(image.getHeight() - 1 - y);
        for (int32_t x = rect.left; x < rect.right; ++x)
            for (int32_t c = 0; c < 3; ++c)
                line[x * channels + c] = uint8_t(line[x * channels + c] / 4);
    }
}

void write(plat::DeviceContext* dc, plat::Point at, const char* text, uint32_t color, const Rect& view)
{
    plat::setTextColor(dc, color);
    plat::Box box{at.x, at.y, view.right, view.bottom};
    plat::drawText(dc, text, -1, &box, plat::kDrawTextLeft);
}

}  // namespace

KeyHelpLayout keyHelpLayout(plat::DeviceContext* dc, const Rect& view)
{
    plat::Box measured{0, 0, 0, 0};
    const int32_t line = plat::drawText(dc, kTitle, -1, &measured, plat::kDrawTextCalcRect);
    int32_t keysWidth = 0;
    for (const KeyCommand& command : kKeyCommands)
        keysWidth = std::max(keysWidth, textWidth(dc, command.keys));

    KeyHelpLayout layout;
    const int32_t left = view.left + kKeyHelpMargin + kKeyHelpPadding;
    const int32_t top = view.top + kKeyHelpMargin + kKeyHelpPadding;
    layout.title = {left, top};
    // One blank line separates title and rows. With a view at 0, 0 and a line height of 16, the
    // title is at y = 28, the first row at 60 and the next at 80.
    int32_t y = top + 2 * line;
    for (size_t i = 0; i < kKeyCommandCount; ++i) {
        layout.rows.push_back({{left, y}, {left + keysWidth + kColumnGap, y}});
        y += line + kRowGap;
    }
    return layout;
}

void drawKeyHelp(Image& back, plat::DeviceContext* dc, const Rect& view)
{
    Rect panel(view.left + kKeyHelpMargin, view.top + kKeyHelpMargin, view.right - kKeyHelpMargin,
               view.bottom - kKeyHelpMargin);
    // Returns before the context is touched, so nothing needs restoring on this path.
    if (!clipRect(panel, view))
        return;
    darken(back, panel);
    frameClipped(back, panel, 1, view, kHighlight);

    // Transparent mode lets the darkened map show between the letters; the old mode and colour are
    // kept because write changes the colour with each text.
    const int oldMode = plat::setBkMode(dc, plat::kBkTransparent);
    const uint32_t oldColor = plat::getTextColor(dc);
    const KeyHelpLayout layout = keyHelpLayout(dc, view);
    write(dc, layout.title, kTitle, kKeyHelpKeysColor, view);
    for (size_t i = 0; i < kKeyCommandCount; ++i) {
        write(dc, layout.rows[i].keys, kKeyCommands[i].keys, kKeyHelpKeysColor, view);
        write(dc, layout.rows[i].action, kKeyCommands[i].action, kKeyHelpActionColor, view);
    }
    plat::setTextColor(dc, oldColor);
    plat::setBkMode(dc, oldMode);
}
