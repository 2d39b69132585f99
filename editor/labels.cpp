#include "labels.h"

#include "jovutf8.h"

#include <vector>

namespace {

const char kLabel[] = "Tile Number ";
const char kEllipsis[] = "\xE2\x80\xA6";  // U+2026 in UTF-8
// Pixels between the file name and a warning after it.
constexpr int32_t kWarningGap = 8;

}  // namespace

int32_t textWidth(plat::DeviceContext* dc, const std::string& text)
{
    // The calculating flag makes drawText size the box to the text instead of drawing.
    plat::Box box{0, 0, 0, 0};
    if (plat::drawText(dc, text.data(), int(text.size()), &box, plat::kDrawTextCalcRect) == 0)
        return 0;
    return box.right - box.left;
}

bool numberFitsBeside(int32_t labelWidth, int32_t numberWidth, int32_t boxWidth)
{
    // Summed in 64 bits so that large widths cannot overflow. In a box 100 wide, a label of 70
    // leaves room for a number of 28 but not 29.
    return int64_t(labelWidth) + kCaptionGap + numberWidth <= boxWidth;
}

void drawCaption(plat::DeviceContext* dc, const plat::Box& box, int32_t tile)
{
    plat::Box labelBox = box;
    // The return value is the height of the drawn text, which places the number one line down when
    // it does not fit beside the label.
    const int lineHeight = plat::drawText(dc, kLabel, -1, &labelBox, plat::kDrawTextLeft);
    // Every digit is shown, however many there are.
    const std::string number = std::to_string(tile);
    plat::Box numberBox = box;
    if (!numberFitsBeside(textWidth(dc, kLabel), textWidth(dc, number), box.right - box.left))
        numberBox.top += lineHeight;
    plat::drawText(dc, number.c_str(), int(number.size()), &numberBox, plat::kDrawTextRight);
}

namespace {

// Where the code points of the text start, and its size last.
std::vector<size_t> codePointStarts(const std::string& text)
{
    std::vector<size_t> starts{0};
    for (size_t pos = 0; pos < text.size(); starts.push_back(pos))
        utf8::next(text.data(), text.size(), pos);
    return starts;
}

// The stem with its middle cut out for the ellipsis, then tail and mark
// whole: the fewest code points cut that make it fit, three quarters of
// those kept from the stem's start and the rest from its end. Empty when not
// even the ellipsis, tail and mark fit.
std::string cutMiddle(plat::DeviceContext* dc, const std::string& stem, const std::string& tail,
                      const std::string& mark, int32_t width)
{
    const std::vector<size_t> starts = codePointStarts(stem);
    const size_t count = starts.size() - 1;
    for (size_t keep = count; keep-- > 0;) {
        const size_t fromEnd = keep / 4;
        const std::string text =
            stem.substr(0, starts[keep - fromEnd]) + kEllipsis + stem.substr(starts[count - fromEnd]) + tail + mark;
        if (textWidth(dc, text) <= width)
            return text;
    }
    return std::string();
}

}  // namespace

std::string statusText(plat::DeviceContext* dc, const std::string& fileName, bool modified, int32_t width)
{
    const std::string mark = modified ? " *" : "";
    if (textWidth(dc, fileName + mark) <= width)
        return fileName + mark;
    // The extension runs from the last dot, unless that dot begins the name.
    const size_t dot = fileName.rfind('.');
    std::string shown;
    if (dot != std::string::npos && dot > 0)
        shown = cutMiddle(dc, fileName.substr(0, dot), fileName.substr(dot), mark, width);
    // Without room for the whole extension the name is cut as one stem.
    if (shown.empty())
        shown = cutMiddle(dc, fileName, "", mark, width);
    return shown.empty() ? kEllipsis + mark : shown;
}

std::string cellText(int32_t column, int32_t row, int32_t number)
{
    return std::to_string(column) + ", " + std::to_string(row) + " \u00b7 " + std::to_string(number);
}

std::string paletteTileText(int32_t number)
{
    return "tile " + std::to_string(number);
}

std::string missingTilesText(size_t count)
{
    if (count == 0)
        return std::string();
    return std::to_string(count) + (count == 1 ? " cell names no tile" : " cells name no tile");
}

void drawLabelArea(plat::DeviceContext* dc, const plat::Box& box, int32_t tile, const std::string& fileName,
                   bool modified, const std::string& cursorLine, const std::string& warning)
{
    drawCaption(dc, box, tile);
    plat::Box statusBox = box;
    statusBox.top += kStatusLineOffset;
    if (!warning.empty()) {
        const uint32_t before = plat::setTextColor(dc, kWarningColor);
        plat::drawText(dc, warning.c_str(), int(warning.size()), &statusBox, plat::kDrawTextRight);
        if (before != plat::kInvalidColor)
            plat::setTextColor(dc, before);
        statusBox.right -= textWidth(dc, warning) + kWarningGap;
    }
    const std::string status = statusText(dc, fileName, modified, statusBox.right - statusBox.left);
    plat::drawText(dc, status.c_str(), int(status.size()), &statusBox, plat::kDrawTextLeft);
    if (cursorLine.empty())
        return;
    plat::Box cursorBox = box;
    cursorBox.top += kCursorLineOffset;
    plat::drawText(dc, cursorLine.c_str(), int(cursorLine.size()), &cursorBox, plat::kDrawTextLeft);
}
