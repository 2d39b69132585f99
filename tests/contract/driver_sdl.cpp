// The contract's outside world for the SDL2 backend, on the private X
// server of run_with_xvfb.sh: xdotool for the person and the window
// manager, ImageMagick's import for the screen.
#include "contract_driver.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <unistd.h>

namespace contract {
namespace {

// Filled by focus() and read through xidOf(), so a case has to focus a window before it sends keys
// or mouse input to it. Emptied for each case, so an id kept for an earlier window is not found
// under a reused pointer.
std::map<plat::NativeWindow*, std::string> gXids;

// Waits for the command to finish and returns what it printed, without trailing newlines and
// blanks, so that an id can be pasted into the next command. A pipe that cannot be opened gives an
// empty string, and the exit status is not reported.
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

std::string xidOf(plat::NativeWindow* window)
{
    const auto found = gXids.find(window);
    return found == gXids.end() ? std::string() : found->second;
}

}  // namespace

void startCase()
{
    gXids.clear();
}

void letTimePass()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool focus(plat::NativeWindow* window, const std::string& title)
{
    // The search waits until a matching window exists, for 10 seconds at most. The anchors demand
    // the whole title, which is read as a regular expression, and head keeps one id if several
    // match.
    const std::string xid = runTool("timeout 10 xdotool search --sync --name '^" + title + "$' | head -n 1");
    if (xid.empty())
        return false;
    gXids[window] = xid;
    runTool("xdotool windowfocus --sync " + xid);
    return true;
}

void typeKeys(plat::NativeWindow* window, const std::string& keys)
{
    runTool("xdotool key --window " + xidOf(window) + " " + keys);
}

void holdKey(plat::NativeWindow* window, const std::string& keysym, bool down)
{
    runTool(std::string("xdotool ") + (down ? "keydown" : "keyup") + " --window " + xidOf(window) + " " + keysym);
}

void moveCursor(plat::NativeWindow* window, int32_t x, int32_t y)
{
    runTool("xdotool mousemove --window " + xidOf(window) + " " + std::to_string(x) + " " + std::to_string(y));
}

void click(plat::NativeWindow* window)
{
    runTool("xdotool click --window " + xidOf(window) + " 1");
}

void turnWheel(plat::NativeWindow* window, bool up, bool shift)
{
    const std::string button = up ? "4" : "5";
    if (shift)
        // Through the focused window, as a person's hand would: a click sent
        // to a named window carries no modifier.
        runTool("xdotool keydown shift sleep 0.1 click " + button + " sleep 0.1 keyup shift");
    else
        runTool("xdotool click --window " + xidOf(window) + " " + button);
}

std::string windowTitle(plat::NativeWindow* window)
{
    // The window's name property as the window manager reads it (the UTF-8
    // one first); runTool takes off the line end.
    return runTool("xdotool getwindowname " + xidOf(window));
}

Capture capture(plat::NativeWindow* window)
{
    Capture shot;
    // Without a frame of its own the window's rectangle is its client area
    // on the screen, in screen pixels at any present scale.
    plat::Box area{};
    if (!plat::getWindowRect(window, area))
        return shot;
    const plat::Box client{0, 0, area.right - area.left, area.bottom - area.top};
    const plat::Point origin{-area.left, -area.top};
    const std::string path = "/tmp/contract_sdl_" + std::to_string(getpid()) + ".ppm";
    if (std::system(("import -window root -depth 8 " + path + " 2>/dev/null").c_str()) != 0)
        return shot;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return shot;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    std::vector<uint8_t> screen;
    if (std::fscanf(file, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255 && width > 0 && height > 0
        && width <= 8192 && height <= 8192 && std::fgetc(file) != EOF) {
        screen.resize(size_t(width) * size_t(height) * 3);
        if (std::fread(screen.data(), 1, screen.size(), file) != screen.size())
            screen.clear();
    }
    std::fclose(file);
    std::remove(path.c_str());
    if (screen.empty())
        return shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.rgb.assign(size_t(shot.width) * size_t(shot.height), 0xFF000000u);
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const int64_t sx = int64_t(x) - origin.x;
            const int64_t sy = int64_t(y) - origin.y;
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            const uint8_t* p = screen.data() + (size_t(sy) * size_t(width) + size_t(sx)) * 3;
            shot.rgb[size_t(y) * size_t(shot.width) + size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return shot;
}

plat::DisplayMode expectedDisplay()
{
    const char* width = std::getenv("JOV_E2E_SCREEN_WIDTH");
    const char* height = std::getenv("JOV_E2E_SCREEN_HEIGHT");
    plat::DisplayMode mode{32, 0, 0, 0};
    // Both variables must be set for either size to be taken; text that is not a number counts as
    // 0.
    if (width && height) {
        mode.width = uint32_t(std::atoi(width));
        mode.height = uint32_t(std::atoi(height));
    }
    return mode;
}

bool placeClipboardText(const std::string& text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0;
}

void fileWritten(const std::string&)
{
}

}  // namespace contract
