// The application window: one per program, with a 4-channel back buffer of
// its client size, a frame timer and a frame limiter.
#pragma once

#include "jovimage.h"
#include "platform/platform.h"

#include <cstdint>

// High-resolution timer on the system's performance counter.
class FrameTimer {
public:
    FrameTimer();

    bool start();   // false when the counter frequency cannot be read
    void update();  // measures the step since the last start or update
    float getDelta() const { return mDelta; }
    float getTotal() const;  // seconds from start to the latest update
    void setPaused(bool paused) { mPaused = paused; }
    bool isPaused() const { return mPaused; }

private:
    int64_t mStartCount;
    int64_t mLastCount;
    double mSecondsPerCount;
    float mDelta;
    bool mPaused;
};

struct WindowDesc {
    const char* title;
    uint32_t style;
    uint32_t exStyle;
    int32_t width;   // client area
    int32_t height;  // client area
    int32_t x;       // negative: the system's default position
    int32_t y;
    int32_t scale = 1;  // present scale: each client pixel shown as scale x scale (1 or 2)
};

class Window {
public:
    Window();
    virtual bool create(plat::Instance* instance, const WindowDesc* desc);
    virtual plat::LResult msgProc(plat::NativeWindow* hwnd, uint32_t msg, plat::WParam wParam, plat::LParam lParam);
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool registerClass();
    bool createBackBuffer();
    void present();

    plat::NativeWindow* getHwnd() const { return mHwnd; }
    Image* getBackBuffer() const { return mBackBuff; }
    plat::DeviceContext* getBackBufferDC() const;
    int32_t getClientWidth() const { return mRect.right; }
    int32_t getClientHeight() const { return mRect.bottom; }
    bool isActive() const { return mActive; }
    // Escape closes the window unless switched off (while the program uses
    // Escape for something else).
    void setCloseOnEscape(bool close) { mCloseOnEscape = close; }
    bool closesOnEscape() const { return mCloseOnEscape; }
    bool isFullscreen() const { return mFullscreen; }
    uint32_t getStyle() const { return mStyle; }
    uint32_t getExStyle() const { return mExStyle; }
    int32_t getFPS() const { return mFPS; }

    void setFPS(unsigned int desiredFPS);
    float getElapsed() const { return mElapsed; }
    float getTargetFrameTime() const { return mTargetFrameTime; }
    FrameTimer* getTimer() const { return mTimer; }

    // Frame limiter: true when a frame is due (the input table is then fresh).
    bool tick();
    // Microseconds from the latest tick until the next frame is due (rounded
    // up), for a main loop that rests in between; 0 when it is due now.
    uint32_t getMicrosecondsToFrame() const;
    void updateFPS(float frameTime);

    // Asked when the window is to close (close box, Escape): false keeps it
    // open. None set: it closes.
    using CloseQuery = bool (*)(void* context);
    void setCloseQuery(CloseQuery query, void* context);

    // The back buffer's last composed frame, so that a composer drawing
    // over its own last frame can leave alone what it drew whole: who
    // composed it and the rectangles it drew over its background. A back
    // buffer made anew, or another composer's frame, holds no such frame.
    struct ComposedFrame {
        static constexpr int32_t kMaxHoles = 4;
        uint64_t composer = 0;
        Rect holes[kMaxHoles];
        int32_t holeCount = 0;
    };
    void noteComposedFrame(const ComposedFrame& frame);
    bool holdsComposedFrame(const ComposedFrame& frame) const;
    // Copies src onto the back buffer at (0, 0), inside area but outside
    // the holes (back buffer coordinates).
    void copyAround(const Image& src, const Rect& area, const Rect* holes, int32_t holeCount);

    // Extras.
    void drawText(const char* text, uint32_t color, int x, int y);
    void drawFPS(uint32_t color, int x, int y);
    void clearBackBuffer(uint8_t red, uint8_t blue, uint8_t green);
    bool setWindowSize(int wid, int hgt);
    bool setStyle(uint32_t style, uint32_t exStyle);
    // The title (UTF-8) in the caption and wherever the system names the
    // window; false before create or once the window is gone.
    bool setTitle(const char* utf8);
    bool setClientSize(int wid, int hgt);
    bool toggleFullscreen();

private:
    void readClientRect();  // the window's client rectangle into mRect

    plat::Instance* mHInstance;
    plat::NativeWindow* mHwnd;
    plat::DeviceContext* mHDC;
    Rect mRect;
    uint32_t mStyle;
    uint32_t mExStyle;
    bool mFullscreen;
    bool mActive;
    bool mCloseOnEscape = true;
    float mTargetFrameTime;
    float mElapsed;
    int32_t mFPS;
    Image* mBackBuff;
    FrameTimer* mTimer;
    CloseQuery mCloseQuery = nullptr;
    void* mCloseContext = nullptr;
    ComposedFrame mShownFrame;
    const uint8_t* mShownPixels = nullptr;  // the back buffer's pixels when mShownFrame was noted
    int32_t mShownWidth = 0;
    int32_t mShownHeight = 0;
};

// The window procedure registered with the class.
plat::LResult staticWndProc(plat::NativeWindow* hwnd, uint32_t msg, plat::WParam wParam, plat::LParam lParam);

// The one window object, and the pointer everybody reaches it through.
extern Window* const gWindow;
