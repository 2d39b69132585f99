// What the SDL2 backend does beyond the platform contract (the contract's
// cases, tests/contract/, run against it too), on a real X server (run by
// run_with_xvfb.sh): its frame model, its font, the strings it keeps rendered
// and the font choice it keeps between runs.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

LResult plainProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    return defWindowProc(window, msg, wParam, lParam);
}

}  // namespace

// SDL sizes a window by its client area and draws no frame of its own: the
// outer rectangle of a client rectangle is itself, and the window's outer
// rectangle is its client area on the screen.
TEST(SdlWindow, HasNoFrameOfItsOwn)
{
    ASSERT_TRUE(registerClass(WindowClass{0, plainProc, getModuleInstance(), loadArrowCursor(), "SdlFrame"}));
    Box grown{0, 0, 1024, 768};
    EXPECT_TRUE(adjustWindowRect(grown, kStyleCaption | kStyleSysMenu, false, 0));
    EXPECT_EQ(grown.left, 0);
    EXPECT_EQ(grown.top, 0);
    EXPECT_EQ(grown.right, 1024);
    EXPECT_EQ(grown.bottom, 768);

    NativeWindow* window = createWindow(0, "SdlFrame", "Frame", kStyleCaption | kStyleSysMenu, 40, 30, 1024, 768,
                                        getModuleInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    Box client{};
    ASSERT_TRUE(getClientRect(window, client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    Box outer{};
    ASSERT_TRUE(getWindowRect(window, outer));
    EXPECT_EQ(outer.right - outer.left, 1024);
    EXPECT_EQ(outer.bottom - outer.top, 768);
    ASSERT_TRUE(setWindowPos(window, 0, 0, 420, 310, kPosNoMove | kPosNoZOrder));
    ASSERT_TRUE(getClientRect(window, client));
    EXPECT_EQ(client.right, 420);
    EXPECT_EQ(client.bottom, 310);
    EXPECT_TRUE(destroyWindow(window));
}

// The font's line reaches below the baseline: the bottom line of an opaque
// text box without descenders is background from end to end.
TEST(SdlText, OpaqueBoxReachesBelowTheBaseline)
{
    DeviceContext* dc = createMemoryDC();
    ASSERT_NE(dc, nullptr);
    BitmapHeader header;
    header.width = 200;
    header.height = 40;
    header.bitCount = 24;
    uint8_t* bits = nullptr;
    Bitmap* bitmap = createDibSection(dc, header, &bits);
    ASSERT_NE(bitmap, nullptr);
    Bitmap* stock = selectBitmap(dc, bitmap);
    const int32_t pitch = (200 * 3 + 3) / 4 * 4;
    std::memset(bits, 7, size_t(pitch) * 40);
    const auto pixel = [&](int32_t x, int32_t y) { return bits + size_t(39 - y) * size_t(pitch) + size_t(x) * 3; };
    ASSERT_TRUE(textOut(dc, 4, 6, "Wide", 4));
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (pixel(x, y)[0] != 7) {
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_GT(right, 4);
    for (int32_t x = 4; x < right; ++x) {
        const uint8_t* p = pixel(x, bottom - 1);
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "column " << x;
    }
    selectBitmap(dc, stock);
    deleteBitmap(bitmap);
    deleteDC(dc);
}

namespace {

std::string runTool(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

void pump()
{
    Message m;
    while (peekMessage(m)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

// Bounded polling, 5 s at most.
template <typename Condition>
bool waitFor(Condition condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        usleep(10000);
    }
    return condition();
}

// A 32-bit memory bitmap selected into a context of its own.
struct TextTarget {
    static constexpr int32_t kWidth = 120;
    static constexpr int32_t kHeight = 30;
    DeviceContext* dc = createMemoryDC();
    Bitmap* bitmap = nullptr;
    Bitmap* stock = nullptr;
    uint8_t* bits = nullptr;

    TextTarget()
    {
        BitmapHeader header;
        header.width = kWidth;
        header.height = kHeight;
        header.bitCount = 32;
        bitmap = createDibSection(dc, header, &bits);
        stock = selectBitmap(dc, bitmap);
    }
    ~TextTarget()
    {
        selectBitmap(dc, stock);
        deleteBitmap(bitmap);
        deleteDC(dc);
    }
    std::vector<uint8_t> pixels() const { return std::vector<uint8_t>(bits, bits + size_t(kWidth) * kHeight * 4); }
    // The bitmap filled with one grey, then the text right-aligned in it.
    std::vector<uint8_t> drawn(const std::string& text, uint32_t color)
    {
        std::memset(bits, 40, size_t(kWidth) * kHeight * 4);
        setTextColor(dc, color);
        Box rect{0, 0, kWidth, kHeight};
        EXPECT_GT(drawText(dc, text.c_str(), -1, &rect, kDrawTextRight), 0) << text;
        return pixels();
    }
};

}  // namespace

// Strings are rendered from the font once and kept: what comes back must be
// the string asked for, in the context's colour of the moment.
TEST(SdlText, AStringDrawnAgainMatchesItsFirstDrawingWhateverCameBetween)
{
    TextTarget target;
    ASSERT_NE(target.bitmap, nullptr);
    setBkMode(target.dc, kBkTransparent);
    const std::vector<uint8_t> first = target.drawn("12", 0xFFFFFF);
    EXPECT_NE(first, std::vector<uint8_t>(first.size(), 40)) << "no glyph pixels";
    EXPECT_NE(target.drawn("7", 0xFFFFFF), first);
    EXPECT_NE(target.drawn("21", 0xFFFFFF), first);
    // More strings than are kept at once, then the first one again.
    for (int i = 0; i < 300; ++i)
        target.drawn(std::to_string(i * 7), 0xFFFFFF);
    EXPECT_EQ(target.drawn("12", 0xFFFFFF), first);
    const std::vector<uint8_t> red = target.drawn("12", 0x0000FF);
    bool redSeen = false;
    for (size_t i = 0; i + 3 < red.size(); i += 4)
        redSeen = redSeen || (red[i] == 0 && red[i + 1] == 0 && red[i + 2] == 255);
    EXPECT_TRUE(redSeen) << "the kept string takes the context's colour";
    EXPECT_EQ(target.drawn("12", 0xFFFFFF), first);
}

// Run only as a child of the test below, with its cache folder elsewhere.
TEST(SdlFontChoiceChild, DISABLED_DrawsText)
{
    TextTarget target;
    ASSERT_NE(target.bitmap, nullptr);
    setBkMode(target.dc, kBkTransparent);
    const std::vector<uint8_t> drawn = target.drawn("Tile", 0xFFFFFF);
    EXPECT_NE(drawn, std::vector<uint8_t>(drawn.size(), 40)) << "no glyph pixels";
}

namespace {

// Draws text in a child process whose XDG_CACHE_HOME is cacheHome.
bool childDrawsText(const std::string& cacheHome)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        execl("/proc/self/exe", "sdl_backend_test", "--gtest_filter=SdlFontChoiceChild.DISABLED_DrawsText",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string fontconfigChoice()
{
    std::string path;
    if (std::FILE* pipe = popen("fc-match -f '%{file}' 'DejaVu Sans'", "r")) {
        char buffer[4096];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            path.append(buffer, got);
        pclose(pipe);
    }
    return path;
}

// The kept file: the stamp of what the choice depends on, then the path.
std::pair<std::string, std::string> keptChoice(const std::string& file)
{
    std::ifstream in(file);
    std::string stamp;
    std::string path;
    std::getline(in, stamp);
    std::getline(in, path);
    return {stamp, path};
}

void keep(const std::string& file, const std::string& stamp, const std::string& path)
{
    std::ofstream(file, std::ios::trunc) << stamp << '\n' << path << '\n';
}

}  // namespace

// With a button held a single large jump is seen at its destination; a
// press and a move before the next poll report the press point first, so
// that a stroke begins where the button went down.
TEST(SdlInput, PressPointFirstThenTheJumpWithTheButtonHeld)
{
    ASSERT_TRUE(registerClass(WindowClass{0, plainProc, getModuleInstance(), loadArrowCursor(), "SdlPress"}));
    NativeWindow* window = createWindow(0, "SdlPress", "Sdl Press Test", kStyleCaption | kStyleSysMenu, 40, 30, 600,
                                        400, getModuleInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    showWindow(window, kShowNormal);
    const std::string xid = runTool("timeout 10 xdotool search --sync --name '^Sdl Press Test$' | head -n 1");
    ASSERT_FALSE(xid.empty());
    runTool("xdotool windowfocus --sync " + xid);
    runTool("xdotool mousemove --window " + xid + " 20 30");
    auto clientCursor = [&] {
        Point pos{};
        getCursorPos(pos);
        screenToClient(window, pos);
        return pos;
    };
    EXPECT_TRUE(waitFor([&] {
        pump();
        const Point p = clientCursor();
        return p.x == 20 && p.y == 30;
    }));
    runTool("xdotool mousedown 1 mousemove --window " + xid + " 560 350 sleep 0.2");
    pump();
    const Point first = clientCursor();
    EXPECT_EQ(first.x, 20);
    EXPECT_EQ(first.y, 30);
    EXPECT_TRUE(waitFor([&] {
        pump();
        const Point p = clientCursor();
        return p.x == 560 && p.y == 350;
    })) << "the jump's destination, with the button still down";
    EXPECT_TRUE((getAsyncKeyState(kVkLButton) & 0x8000) != 0);
    runTool("xdotool mouseup 1");
    waitFor([&] {
        pump();
        return (getAsyncKeyState(kVkLButton) & 0x8000) == 0;
    });
    EXPECT_TRUE(destroyWindow(window));
}

// The editor's caption: "Tile Number " and a two-digit number side by side
// in the 100-pixel label box with at least two pixels between them, in the
// backend's own font; measuring gives what drawing covers.
TEST(SdlText, CaptionAndTwoDigitsFitTheLabelBox)
{
    TextTarget target;
    ASSERT_NE(target.bitmap, nullptr);
    Box label{0, 0, 0, 0};
    Box digits{0, 0, 0, 0};
    ASSERT_GT(drawText(target.dc, "Tile Number ", -1, &label, kDrawTextCalcRect), 0);
    ASSERT_GT(drawText(target.dc, "88", -1, &digits, kDrawTextCalcRect), 0);
    const int32_t labelWidth = label.right - label.left;
    const int32_t digitsWidth = digits.right - digits.left;
    std::printf("[ figures  ] \"Tile Number \" %d px + \"88\" %d px = %d px of 100\n", labelWidth, digitsWidth,
                labelWidth + digitsWidth);
    EXPECT_LE(labelWidth + 2 + digitsWidth, 100);
    EXPECT_GT(digitsWidth, 0);

    // Where drawing changed pixels: the bounding box, or right == -1 for none.
    const auto changed = [&] {
        Box box{INT32_MAX, INT32_MAX, -1, -1};
        for (int32_t y = 0; y < TextTarget::kHeight; ++y)
            for (int32_t x = 0; x < TextTarget::kWidth; ++x) {
                const uint8_t* p =
                    target.bits + size_t(TextTarget::kHeight - 1 - y) * TextTarget::kWidth * 4 + size_t(x) * 4;
                if (p[0] || p[1] || p[2]) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
            }
        return box;
    };
    std::memset(target.bits, 0, size_t(TextTarget::kWidth) * TextTarget::kHeight * 4);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);
    EXPECT_EQ(changed().right, -1) << "measuring draws nothing";
    Box drawn{4, 4, TextTarget::kWidth, TextTarget::kHeight};
    drawText(target.dc, "Tile Number 88", -1, &drawn, kDrawTextLeft);
    Box whole{4, 4, 4, 4};
    drawText(target.dc, "Tile Number 88", -1, &whole, kDrawTextCalcRect);
    const Box box = changed();
    ASSERT_LT(box.left, box.right);
    EXPECT_LE(box.right, whole.right);
    EXPECT_LE(box.bottom, whole.bottom);
}

TEST(SdlFontChoice, FontconfigsAnswerIsKeptAndAStaleOneReplaced)
{
    const std::string choice = fontconfigChoice();
    ASSERT_FALSE(choice.empty()) << "fc-match names no sans-serif font";
    char folder[] = "/tmp/jov-font-cache.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/brisoka-level-ed/font";

    ASSERT_TRUE(childDrawsText(folder));
    const auto [stamp, path] = keptChoice(file);
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(path, choice);

    // Another real font of the same folder, kept under another stamp.
    std::string otherFont;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(choice).parent_path()))
        if (entry.path().extension() == ".ttf" && entry.path() != choice)
            otherFont = entry.path();
    const std::string notAFont = std::string(folder) + "/notafont.ttf";
    std::ofstream(notAFont) << "no font here\n";
    const std::pair<std::string, std::string> stale[] = {
        {stamp, "/nonexistent/font.ttf"},  // a font that went away
        {stamp, notAFont},                 // a file that is no font
        {stamp, "relative/font.ttf"},
        {"0 changed", otherFont},  // fontconfig's configuration changed since
    };
    for (const auto& [keptStamp, keptPath] : stale) {
        if (keptPath.empty())
            continue;
        keep(file, keptStamp, keptPath);
        EXPECT_TRUE(childDrawsText(folder)) << keptPath;
        EXPECT_EQ(keptChoice(file), std::make_pair(stamp, choice)) << keptPath;
    }
    // A kept answer that stands is what the next start uses.
    if (!otherFont.empty()) {
        keep(file, stamp, otherFont);
        EXPECT_TRUE(childDrawsText(folder));
        EXPECT_EQ(keptChoice(file).second, otherFont);
    }
    std::filesystem::remove_all(folder);
}
