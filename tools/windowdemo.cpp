// windowdemo: the library's window on the real backend. A 1024 x 768 window
// with the frame-rate readout and a square that the arrow keys move; F
// toggles fullscreen, Escape closes. Exit code 0, or 1 when the window
// cannot be created.
#include "jovinput.h"
#include "jovwindow.h"

namespace {

constexpr int32_t kClientWidth = 1024;
constexpr int32_t kClientHeight = 768;
constexpr int32_t kSquareSize = 40;
constexpr int32_t kStep = 16;  // pixels per firing of an arrow key
constexpr float kArrowDelay = 0.05f;
constexpr float kToggleDelay = 0.3f;

struct Square {
    int32_t x = 100;
    int32_t y = 100;
};

int32_t clampTo(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

void update(Square& square)
{
    if (keyFired(plat::kVkLeft))
        square.x -= kStep;
    if (keyFired(plat::kVkRight))
        square.x += kStep;
    if (keyFired(plat::kVkUp))
        square.y -= kStep;
    if (keyFired(plat::kVkDown))
        square.y += kStep;
    // The square stays on the back buffer, which keeps its size in fullscreen.
    Image* back = gWindow->getBackBuffer();
    square.x = clampTo(square.x, 0, back->getWidth() - kSquareSize);
    square.y = clampTo(square.y, 0, back->getHeight() - kSquareSize);
    if (keyFired('f'))
        gWindow->toggleFullscreen();
}

void draw(const Square& square)
{
    gWindow->clearBackBuffer(20, 60, 30);  // red, blue, green
    Rect rect(square.x, square.y, square.x + kSquareSize, square.y + kSquareSize);
    gWindow->getBackBuffer()->fillRect(&rect, 255, 200, 0);
    gWindow->drawFPS(0x00FFFFFF, 8, 8);
    gWindow->present();
}

}  // namespace

int main()
{
    WindowDesc desc{};
    desc.title = "Window Demo";
    desc.style = plat::kStyleCaption | plat::kStyleSysMenu;
    desc.exStyle = 0;
    desc.width = kClientWidth;
    desc.height = kClientHeight;
    desc.x = -1;
    desc.y = -1;
    if (!gWindow->create(plat::getModuleInstance(), &desc))
        return 1;

    const int arrows[] = {plat::kVkLeft, plat::kVkRight, plat::kVkUp, plat::kVkDown};
    for (int key : arrows)
        setKeyDelay(key, kArrowDelay);
    setKeyDelay('f', kToggleDelay);

    Square square;
    plat::Message msg{};
    for (;;) {
        if (plat::peekMessage(msg)) {
            if (msg.msg == plat::kMsgQuit)
                break;
            plat::translateMessage(msg);
            plat::dispatchMessage(msg);
            continue;
        }
        if (!gWindow->tick()) {
            plat::waitMessage(gWindow->getMicrosecondsToFrame());
            continue;
        }
        if (gWindow->isActive())
            update(square);
        draw(square);
    }
    return int(msg.wParam);
}
