// The key overlay in the headless text model: every row of the key list is
// written inside the view, keys and actions in two columns, on a darkened
// panel; nothing outside the view changes.
#include "imagebytes.h"
#include "keyhelp.h"
#include "keylist.h"
#include "layout.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using imagebytes::bytesOf;
using imagebytes::pixelAt;

// 0x00BBGGRR of a pixel.
uint32_t colorAt(const Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = pixelAt(image, x, y);
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

bool inside(const Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct Written {
    std::string text;
    plat::Point at;
    uint32_t color;

    Rect box() const
    {
        return Rect(at.x, at.y, at.x + headless::kGlyphAdvance * int32_t(text.size()), at.y + headless::kGlyphHeight);
    }
    // On the outline of a non-blank glyph.
    bool outlines(int32_t x, int32_t y) const
    {
        if (!inside(box(), x, y) || x - at.x >= int32_t(text.size()) * headless::kGlyphAdvance)
            return false;
        const int32_t i = (x - at.x) / headless::kGlyphAdvance, gx = (x - at.x) % headless::kGlyphAdvance;
        const int32_t gy = y - at.y;
        if (text[size_t(i)] == ' ' || gx >= headless::kGlyphWidth)
            return false;
        return gx == 0 || gy == 0 || gx == headless::kGlyphWidth - 1 || gy == headless::kGlyphHeight - 1;
    }
};

class KeyHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        ASSERT_TRUE(mBack.create(layout::kScreenWidth, layout::kScreenHeight, 4));
        imagebytes::fillImage(mBack, imagebytes::randomBytes(size_t(mBack.getPitch()) * size_t(mBack.getHeight()), 5));
        mBefore = bytesOf(mBack);
    }

    const uint8_t* before(int32_t x, int32_t y) const
    {
        const size_t line = size_t(mBack.getHeight() - 1 - y);
        return mBefore.data() + line * size_t(mBack.getPitch()) + size_t(x) * 4;
    }

    void expectUnchangedOutside(const Rect& view)
    {
        for (int32_t y = 0; y < mBack.getHeight(); ++y)
            for (int32_t x = 0; x < mBack.getWidth(); ++x)
                if (!inside(view, x, y)) {
                    ASSERT_EQ(std::memcmp(pixelAt(mBack, x, y), before(x, y), 4), 0) << x << ", " << y;
                }
    }

    // The title, then every command's keys and action, where the layout says.
    std::vector<Written> written(const Rect& view)
    {
        const KeyHelpLayout layout = keyHelpLayout(mBack.getDC(), view);
        std::vector<Written> all{{"Keys (any key closes this list)", layout.title, kKeyHelpKeysColor}};
        EXPECT_EQ(layout.rows.size(), kKeyCommandCount);
        for (size_t i = 0; i < layout.rows.size() && i < kKeyCommandCount; ++i) {
            all.push_back({kKeyCommands[i].keys, layout.rows[i].keys, kKeyHelpKeysColor});
            all.push_back({kKeyCommands[i].action, layout.rows[i].action, kKeyHelpActionColor});
        }
        return all;
    }

    Image mBack;
    std::vector<uint8_t> mBefore;
};

const Rect kView(layout::kViewLeft, layout::kViewTop, layout::kViewRight, layout::kViewBottom);

TEST_F(KeyHelp, WritesEveryRowInsideTheViewInTwoColumns)
{
    drawKeyHelp(mBack, mBack.getDC(), kView);
    expectUnchangedOutside(kView);

    const std::vector<Written> texts = written(kView);
    for (size_t i = 0; i < texts.size(); ++i) {
        const Written& t = texts[i];
        const Rect box = t.box();
        ASSERT_TRUE(box.left >= kView.left && box.top >= kView.top && box.right <= kView.right
                    && box.bottom <= kView.bottom)
            << "\"" << t.text << "\" at " << box.left << ", " << box.top << " leaves the view";
        for (size_t j = 0; j < i; ++j)
            ASSERT_FALSE(overlap(box, texts[j].box())) << "\"" << t.text << "\" over \"" << texts[j].text << "\"";
        // Each glyph's outline in the text's colour, and nothing of it in a
        // blank's box or inside a glyph.
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                const bool drawn = colorAt(mBack, x, y) == t.color;
                ASSERT_EQ(drawn, t.outlines(x, y)) << "\"" << t.text << "\" at " << x << ", " << y;
            }
    }

    // Keys on the left, all starting at one x; the actions right of the
    // widest keys, at one x too.
    int32_t keysRight = 0;
    for (size_t i = 1; i < texts.size(); i += 2) {
        EXPECT_EQ(texts[i].at.x, texts[1].at.x) << texts[i].text;
        EXPECT_EQ(texts[i + 1].at.x, texts[2].at.x) << texts[i + 1].text;
        EXPECT_EQ(texts[i].at.y, texts[i + 1].at.y) << texts[i].text;
        keysRight = std::max(keysRight, texts[i].box().right);
    }
    EXPECT_LT(keysRight, texts[2].at.x);
}

// The panel keeps the map faintly visible: darker, never lighter, away from
// the text; alpha as it was.
TEST_F(KeyHelp, DarkensThePanelBehindTheText)
{
    drawKeyHelp(mBack, mBack.getDC(), kView);
    const std::vector<Written> texts = written(kView);
    const Rect panel(kView.left + kKeyHelpMargin + 1, kView.top + kKeyHelpMargin + 1, kView.right - kKeyHelpMargin - 1,
                     kView.bottom - kKeyHelpMargin - 1);
    int darker = 0;
    for (int32_t y = panel.top; y < panel.bottom; ++y)
        for (int32_t x = panel.left; x < panel.right; ++x) {
            bool onText = false;
            for (const Written& t : texts)
                onText = onText || t.outlines(x, y);
            if (onText)
                continue;
            const uint8_t* now = pixelAt(mBack, x, y);
            const uint8_t* was = before(x, y);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(now[c], was[c] / 4) << x << ", " << y;
            ASSERT_EQ(now[3], was[3]) << x << ", " << y;
            darker += now[0] < was[0];
        }
    EXPECT_GT(darker, 0);
}

// A view too small for the list: what does not fit is cut off at its edges.
TEST_F(KeyHelp, DrawsNothingOutsideASmallView)
{
    const Rect view(300, 200, 500, 330);
    drawKeyHelp(mBack, mBack.getDC(), view);
    expectUnchangedOutside(view);
    EXPECT_NE(bytesOf(mBack), mBefore);
}

TEST_F(KeyHelp, LeavesTheContextsTextSettings)
{
    plat::DeviceContext* dc = mBack.getDC();
    plat::setBkMode(dc, plat::kBkOpaque);
    plat::setTextColor(dc, 0x00123456);
    drawKeyHelp(mBack, dc, kView);
    EXPECT_EQ(plat::getBkMode(dc), plat::kBkOpaque);
    EXPECT_EQ(plat::getTextColor(dc), 0x00123456u);
}

}  // namespace
