#include "labels.h"

namespace {

const char kLabel[] = "Tile Number ";
const char kEllipsis[] = "\x85";

}  // namespace

int32_t textWidth(plat::DeviceContext* dc, const std::string& text)
{
    plat::Box box{0, 0, 0, 0};
    if (plat::drawText(dc, text.data(), int(text.size()), &box, plat::kDrawTextCalcRect) == 0)
        return 0;
    return box.right - box.left;
}

bool numberFitsBeside(int32_t labelWidth, int32_t numberWidth, int32_t boxWidth)
{
    return int64_t(labelWidth) + kCaptionGap + numberWidth <= boxWidth;
}

void drawCaption(plat::DeviceContext* dc, const plat::Box& box, int32_t tile)
{
    plat::Box labelBox = box;
    const int lineHeight = plat::drawText(dc, kLabel, -1, &labelBox, plat::kDrawTextLeft);
    // Every digit is shown, however many there are.
    const std::string number = std::to_string(tile);
    plat::Box numberBox = box;
    if (!numberFitsBeside(textWidth(dc, kLabel), textWidth(dc, number), box.right - box.left))
        numberBox.top += lineHeight;
    plat::drawText(dc, number.c_str(), int(number.size()), &numberBox, plat::kDrawTextRight);
}

std::string statusText(plat::DeviceContext* dc, const std::string& fileName, bool modified, int32_t width)
{
    const std::string mark = modified ? " *" : "";
    if (textWidth(dc, fileName + mark) <= width)
        return fileName + mark;
    // The longest start of the name that fits with the ellipsis and the mark.
    size_t keep = fileName.size();
    while (keep > 0 && textWidth(dc, fileName.substr(0, keep) + kEllipsis + mark) > width)
        --keep;
    return fileName.substr(0, keep) + kEllipsis + mark;
}

void drawLabelArea(plat::DeviceContext* dc, const plat::Box& box, int32_t tile, const std::string& fileName,
                   bool modified)
{
    drawCaption(dc, box, tile);
    plat::Box statusBox = box;
    statusBox.top += kStatusLineOffset;
    const std::string status = statusText(dc, fileName, modified, statusBox.right - statusBox.left);
    plat::drawText(dc, status.c_str(), int(status.size()), &statusBox, plat::kDrawTextLeft);
}
