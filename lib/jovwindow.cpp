/*
 * Runs the program's main window on top of the plat layer: it creates the window, answers its
 * messages, paces the frames and copies a back buffer to the screen. create has to succeed first,
 * since it makes the window, its device context, the timer and the back buffer that the other
 * methods use. A main loop then calls tick, draws into the back buffer when a frame is due and
 * calls present. The limiter, the rate counter and the saved fullscreen state are file-level
 * variables, not members, and mRect holds the client rectangle that sizes the back buffer.
 */
#include "jovwindow.h"

#include "jovassert.h"
#include "jovinput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// registerClass and create must use the same name, because the window finds its class, and so its
// procedure, by it.
constexpr const char* kClassName = "DefaultWindow";

Window gWindowObject;

// Calls of Window::registerClass; only the first one registers.
int32_t gRegisterCount = 0;

// Frame limiter and rate counter, shared by every Window.
float gFrameAccumulator = 0.0f;
// Input that no frame has taken yet, and the seconds since the last frame
// that took input: a frame follows input at once, but such frames come at
// most at the target rate.
bool gInputWaiting = false;
float gSinceInputFrame = 0.0f;
// Seconds and frames since mFPS was last set; updateFPS clears both together.
float gFpsTimeTotal = 0.0f;
int32_t gFpsFrameCount = 0;

// What toggleFullscreen restores on the way back.
uint32_t gSavedStyle = 0;
uint32_t gSavedExStyle = 0;
plat::WindowPlacement gSavedPlacement{};

plat::Box toBox(const Rect& rect)
{
    return plat::Box{rect.left, rect.top, rect.right, rect.bottom};
}

Rect toRect(const plat::Box& box)
{
    return Rect(box.left, box.top, box.right, box.bottom);
}

// to - from, saturated: rectangles grown by a frame may sit at the limits.
int32_t extent(int32_t from, int32_t to)
{
    // The subtraction needs 64 bits: from -8 to INT32_MAX is 2147483655, which does not fit in 32
    // and is clamped to 2147483647.
    const int64_t value = int64_t(to) - int64_t(from);
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Draws text on a transparent background in the given colour, leaving the
// context's background mode and text colour as they were.
void writeText(plat::DeviceContext* dc, const char* text, uint32_t color, int x, int y)
{
    const int oldMode = plat::getBkMode(dc);
    const uint32_t oldColor = plat::getTextColor(dc);
    plat::setBkMode(dc, plat::kBkTransparent);
    plat::setTextColor(dc, color);
    plat::textOut(dc, x, y, text, int(std::strlen(text)));
    plat::setTextColor(dc, oldColor);
    plat::setBkMode(dc, oldMode);
}

}  // namespace

// The pointer is never null, but the object behind it has no window, timer or back buffer until
// create has run.
Window* const gWindow = &gWindowObject;

// --- FrameTimer

FrameTimer::FrameTimer() : mStartCount(0), mLastCount(0), mSecondsPerCount(0.0), mDelta(0.0f), mPaused(false)
{
}

// Has to succeed before update gives real times, since mSecondsPerCount is 0 until then. Both
// counts start equal, so getTotal begins at 0.
bool FrameTimer::start()
{
    int64_t countsPerSecond = 0;
    if (!plat::queryPerformanceFrequency(countsPerSecond) || countsPerSecond <= 0)
        return false;
    mSecondsPerCount = 1.0 / double(countsPerSecond);
    int64_t now = 0;
    plat::queryPerformanceCounter(now);
    mStartCount = now;
    mLastCount = now;
    return true;
}

// Turns the counts since the previous call into seconds: at 10,000,000 counts per second, a step
// of 250,000 gives a delta of 0.025.
void FrameTimer::update()
{
    int64_t now = 0;
    plat::queryPerformanceCounter(now);
    if (mPaused)
        mDelta = 0.0f;
    else
        mDelta = float(double(now - mLastCount) * mSecondsPerCount);
    // Also while paused, so that a paused span is never counted later.
    mLastCount = now;
}

// Paused spans are included here, because update moves mLastCount on even while it reports a delta
// of 0.
float FrameTimer::getTotal() const
{
    return float(double(mLastCount - mStartCount) * mSecondsPerCount);
}

// --- Window: creation, messages, back buffer

Window::Window()
    : mHInstance(nullptr), mHwnd(nullptr), mHDC(nullptr), mRect(), mStyle(0), mExStyle(0), mFullscreen(false),
      mActive(true), mTargetFrameTime(0.0f), mElapsed(0.0f), mFPS(0), mBackBuff(nullptr), mTimer(nullptr)
{
}

Window::~Window()
{
    delete mBackBuff;
    delete mTimer;
}

// A set mHInstance marks the object as used, so any further call returns false. Failures up to the
// present scale are thrown as string literals and end in the catch below, which logs them; later
// ones just return false.
bool Window::create(plat::Instance* instance, const WindowDesc* desc)
{
    if (mHInstance || !instance || !desc)
        return false;
    mHInstance = instance;
    mStyle = desc->style;
    mExStyle = desc->exStyle;
    mActive = true;
    mFullscreen = false;

    try {
        if (!registerClass())
            throw "Couldn't register WNDCLASSEX";

        // mRect serves as scratch space here: first the wanted client area, then the outer
        // rectangle around it. With a frame of 8 at the sides and bottom and 31 at the top, 800 x
        // 600 becomes (-8, -31, 808, 608), so the window is made 816 x 639.
        mRect = Rect(0, 0, desc->width, desc->height);
        const int32_t x = desc->x < 0 ? plat::kUseDefault : desc->x;
        const int32_t y = desc->y < 0 ? plat::kUseDefault : desc->y;
        plat::Box outer = toBox(mRect);
        plat::adjustWindowRect(outer, mStyle, false, mExStyle);
        mRect = toRect(outer);

        // Passing this as the last argument is what lets staticWndProc tie the window to its
        // object.
        mHwnd = plat::createWindow(mExStyle, kClassName, desc->title, mStyle, x, y, extent(mRect.left, mRect.right),
                                   extent(mRect.top, mRect.bottom), mHInstance, this);
        if (!mHwnd)
            throw "Couldn't create the window";

        // From here on mRect is the client rectangle. The system may grant another size than the
        // one asked for, and that counts as a failure.
        readClientRect();
        if (mRect.bottom != desc->height || mRect.right != desc->width)
            throw "Window's client Rect does not equal desired client size";
        mHDC = plat::getWindowDC(mHwnd);
        if (!mHDC)
            throw "Couldn't get HDC";
        if (desc->scale != 1 && !plat::setPresentScale(mHwnd, desc->scale))
            throw "Couldn't show the window at its scale";
    } catch (const char* err) {
        plat::debugOutput(err);
        return false;
    }

    plat::showWindow(mHwnd, plat::kShowNormal);
    plat::updateWindow(mHwnd);
    setFPS(60);
    mTimer = new FrameTimer;
    if (!mTimer->start())
        return false;
    return createBackBuffer();
}

bool Window::registerClass()
{
    if (gRegisterCount++ != 0)
        return true;
    plat::WindowClass wndclass;
    wndclass.style = plat::kClassOwnDC | plat::kClassHRedraw | plat::kClassVRedraw;
    wndclass.proc = staticWndProc;
    wndclass.instance = mHInstance;
    wndclass.cursor = plat::loadArrowCursor();
    wndclass.name = kClassName;
    return plat::registerClass(wndclass);
}

// The create message carries the Window pointer, which is stored in the window's user data; later
// messages read it back and go to msgProc. A message that comes before the pointer is stored gets
// the default handling.
plat::LResult staticWndProc(plat::NativeWindow* hwnd, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    if (msg == plat::kMsgCreate) {
        const auto* info = reinterpret_cast<const plat::CreateInfo*>(lParam);
        if (info)
            plat::setUserData(hwnd, reinterpret_cast<intptr_t>(info->createParam));
        return 0;
    }
    auto* window = reinterpret_cast<Window*>(plat::getUserData(hwnd));
    if (window)
        return window->msgProc(hwnd, msg, wParam, lParam);
    return plat::defWindowProc(hwnd, msg, wParam, lParam);
}

// Works with the hwnd it is given, not mHwnd, because messages can arrive while createWindow is
// still running and mHwnd is not yet set.
plat::LResult Window::msgProc(plat::NativeWindow* hwnd, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    switch (msg) {
    case plat::kMsgDestroy: plat::postQuitMessage(0); return 0;
    case plat::kMsgActivate: {
        // The low 16 bits hold the activation state, the high 16 the minimised flag. A wParam of
        // 0x00010001 is active but minimised, so mActive becomes false.
        const uint32_t state = uint32_t(wParam) & 0xFFFFu;
        const uint32_t minimised = (uint32_t(wParam) >> 16) & 0xFFFFu;
        mActive = state != 0 && minimised == 0;
        return 0;
    }
    case plat::kMsgKeyDown:
        // Sent as a close message, not destroyed directly, so that Escape also passes through
        // mCloseQuery.
        if (wParam == plat::WParam(plat::kVkEscape) && mCloseOnEscape)
            plat::sendMessage(hwnd, plat::kMsgClose, 0, 0);
        return 0;
    case plat::kMsgMouseWheel:
        // The wheel step is the signed high half of wParam: 0xFF88 there reads as -120. Without
        // the cast to int16_t it would come out as 65416.
        addWheelDelta(int16_t(uint16_t(wParam >> 16)), (wParam & plat::kMouseShift) != 0);
        return 0;
    case plat::kMsgClose:
        // Returning 0 here keeps the default handling from seeing the message, and so the window
        // stays open.
        if (mCloseQuery && !mCloseQuery(mCloseContext))
            return 0;
        return plat::defWindowProc(hwnd, msg, wParam, lParam);
    default: return plat::defWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The window only keeps the context pointer and hands it back at each query, so it must stay valid
// for as long as the query is set.
void Window::setCloseQuery(CloseQuery query, void* context)
{
    mCloseQuery = query;
    mCloseContext = context;
}

// An existing Image is reused and only its pixels are made anew, so the pointer from getBackBuffer
// stays the same.
bool Window::createBackBuffer()
{
    JOV_ASSERT(mHwnd != NULL);
    JOV_ASSERT(mHDC != NULL);
    if (!mBackBuff) {
        mBackBuff = new (std::nothrow) Image;
        if (!mBackBuff)
            return false;
    }
    return mBackBuff->create(getClientWidth(), getClientHeight(), 4);
}

void Window::present()
{
    JOV_ASSERT(mBackBuff);
    JOV_ASSERT(mBackBuff->getLinePtr(0) != NULL);
    // blitDC clips to the back buffer: where the client area is larger, the
    // window keeps what it had (black at first).
    plat::blitDC(mHDC, 0, 0, getClientWidth(), getClientHeight(), mBackBuff->getDC(), 0, 0);
}

plat::DeviceContext* Window::getBackBufferDC() const
{
    JOV_ASSERT(mBackBuff);
    return mBackBuff->getDC();
}

// Sets the interval tick compares against: 50 gives 0.02 s. Zero is ruled out because the interval
// would be infinite and no frame would ever fall due.
void Window::setFPS(unsigned int desiredFPS)
{
    JOV_ASSERT(desiredFPS > 0);
    mTargetFrameTime = float(1.0 / desiredFPS);
}

// --- Frame limiter and rate counter

bool Window::tick()
{
    JOV_ASSERT(mTimer);
    mTimer->update();
    gFrameAccumulator += mTimer->getDelta();
    // Capped: past the target it only has to stay past it.
    gSinceInputFrame = std::min(gSinceInputFrame + mTimer->getDelta(), 1.0f);
    // takeInputArrived stands first so that it is called on every tick; the other way round, ||
    // would skip it while input is already waiting.
    gInputWaiting = plat::takeInputArrived() || gInputWaiting;
    // At a target of 20 ms, input that arrives 5 ms after a plain frame gets its frame at once if
    // the last input frame was 30 ms ago. The pause test is needed because gSinceInputFrame may
    // already be past the target when the timer stops.
    const bool forInput = gInputWaiting && !mTimer->isPaused() && gSinceInputFrame > mTargetFrameTime;
    if (!(gFrameAccumulator > mTargetFrameTime) && !forInput)
        return false;
    // The real time since the last frame, which for an input frame can be shorter than the target.
    mElapsed = gFrameAccumulator;
    // The excess over the target is dropped, not carried into the next frame.
    gFrameAccumulator = 0.0f;
    if (gInputWaiting) {
        gInputWaiting = false;
        gSinceInputFrame = 0.0f;
    }
    updateFPS(mElapsed);
    updateInput(mElapsed);
    return true;
}

uint32_t Window::getMicrosecondsToFrame() const
{
    // Waiting input is taken once its own interval has passed; that
    // interval never ends after the frame's.
    const double remaining = double(mTargetFrameTime) - double(gInputWaiting ? gSinceInputFrame : gFrameAccumulator);
    if (!(remaining > 0.0))
        return 0;
    // With a target of 20 ms and 12.5 ms gone, the result is about 7500. The cap of 3600 s makes
    // at most 3,600,000,000, which still fits in uint32_t.
    return uint32_t(std::ceil(std::min(remaining, 3600.0) * 1e6));
}

void Window::updateFPS(float frameTime)
{
    gFpsTimeTotal += frameTime;
    ++gFpsFrameCount;
    if (gFpsTimeTotal > 1.0f) {
        mFPS = gFpsFrameCount;
        gFpsFrameCount = 0;
        gFpsTimeTotal = 0.0f;
    }
}

// --- Extras: text, clearing, geometry, fullscreen

void Window::drawText(const char* text, uint32_t color, int x, int y)
{
    if (!text)
        return;
    writeText(getBackBufferDC(), text, color, x, y);
}

void Window::drawFPS(uint32_t color, int x, int y)
{
    char buff[64] = {};
    std::snprintf(buff, sizeof(buff), "FPS = %d", mFPS);
    writeText(getBackBufferDC(), buff, color, x, y);
}

// The colours come in the order red, blue, green and go on to Image::clear in that same order.
void Window::clearBackBuffer(uint8_t red, uint8_t blue, uint8_t green)
{
    JOV_ASSERT(mBackBuff);
    JOV_ASSERT(mBackBuff->getLinePtr(0) != NULL);
    mBackBuff->clear(red, blue, green);
}

// wid and hgt are the outer size, frame included, unlike in setClientSize. The client rectangle is
// read again before the back buffer is remade, because its size comes from there; the old pixels
// are not carried over.
bool Window::setWindowSize(int wid, int hgt)
{
    JOV_ASSERT(wid > 0);
    JOV_ASSERT(hgt > 0);
    JOV_ASSERT(mHwnd != NULL);
    if (!plat::setWindowPos(mHwnd, 0, 0, wid, hgt, plat::kPosNoMove | plat::kPosNoZOrder))
        return false;
    readClientRect();
    JOV_ASSERT(mBackBuff);
    const int32_t channels = mBackBuff->getChannels();
    if (!mBackBuff->create(getClientWidth(), getClientHeight(), channels))
        return false;
    plat::Box rect{0, 0, 0, 0};
    plat::getWindowRect(mHwnd, rect);
    JOV_ASSERT(rect.right - rect.left == wid);
    JOV_ASSERT(rect.bottom - rect.top == hgt);
    return true;
}

bool Window::setTitle(const char* utf8)
{
    return plat::setWindowText(mHwnd, utf8);
}

// Zero for either argument means leave that style as it is, so a style cannot be cleared to 0
// through here. mStyle and mExStyle change only after the system has accepted the value, since
// setClientSize works out the frame from them.
bool Window::setStyle(uint32_t style, uint32_t exStyle)
{
    // A 0 result is also the previous value 0; only the last error tells a
    // failure apart.
    if (style != 0) {
        plat::setLastError(0);
        if (plat::setWindowStyle(mHwnd, style) == 0 && plat::getLastError() != 0)
            return false;
        mStyle = style;
    }
    if (exStyle != 0) {
        plat::setLastError(0);
        if (plat::setWindowExStyle(mHwnd, exStyle) == 0 && plat::getLastError() != 0)
            return false;
        mExStyle = exStyle;
    }
    if (style != 0 || exStyle != 0) {
        // Nothing is moved or resized; the call is there to make the system apply the frame of the
        // new style.
        const unsigned flags = plat::kPosNoSize | plat::kPosNoMove | plat::kPosNoZOrder | plat::kPosFrameChanged;
        if (!plat::setWindowPos(mHwnd, 0, 0, 0, 0, flags))
            return false;
    }
    readClientRect();
    plat::showWindow(mHwnd, plat::kShow);
    return true;
}

// Grows the wanted client area by the frame of the current styles, so a style change has to come
// first. The back buffer keeps its size, and present relies on the clipping in blitDC.
bool Window::setClientSize(int wid, int hgt)
{
    JOV_ASSERT(wid > 0);
    JOV_ASSERT(hgt > 0);
    JOV_ASSERT(mHwnd != NULL);
    plat::Box rect{0, 0, wid, hgt};
    if (!plat::adjustWindowRect(rect, mStyle, false, mExStyle))
        return false;
    if (!plat::setWindowPos(mHwnd, 0, 0, extent(rect.left, rect.right), extent(rect.top, rect.bottom),
                            plat::kPosNoMove | plat::kPosNoZOrder))
        return false;
    readClientRect();
    JOV_ASSERT(mRect.right == wid);
    JOV_ASSERT(mRect.bottom == hgt);
    return true;
}

bool Window::toggleFullscreen()
{
    if (!mFullscreen) {
        gSavedStyle = mStyle;
        gSavedExStyle = mExStyle;
        // The placement must be read before the style and size change, or the way back would
        // restore the fullscreen geometry.
        plat::getWindowPlacement(mHwnd, gSavedPlacement);
        plat::DisplayMode devMode{};
        if (!plat::getCurrentDisplayMode(devMode))
            return false;
        if (!setStyle(plat::kStylePopup, 0))
            return false;
        if (!setClientSize(int(devMode.width), int(devMode.height)))
            return false;
        // setClientSize leaves the position alone, so the window is moved to the screen's origin
        // in a step of its own.
        plat::setWindowPos(mHwnd, 0, 0, 0, 0, plat::kPosNoSize | plat::kPosNoZOrder | plat::kPosNoCopyBits);
        mFullscreen = true;
        return true;
    }

    // The styles go back before the size, which was saved with the old frame around it. A saved
    // extended style of 0 changes nothing here, and going fullscreen did not alter it either.
    if (!setStyle(0, gSavedExStyle))
        return false;
    if (!setStyle(gSavedStyle, 0))
        return false;
    const plat::Box& normal = gSavedPlacement.normalPosition;
    // normalPosition is an outer rectangle, hence setWindowSize, which also fits the back buffer
    // to the client area again. setWindowPlacement then brings back the position and show state.
    if (!setWindowSize(extent(normal.left, normal.right), extent(normal.top, normal.bottom)))
        return false;
    if (!plat::setWindowPlacement(mHwnd, gSavedPlacement))
        return false;
    mFullscreen = false;
    return true;
}

// A client rectangle starts at (0, 0), so right and bottom are its width and height;
// getClientWidth and getClientHeight rely on that. Call it after whatever may change the client
// size.
void Window::readClientRect()
{
    plat::Box client{0, 0, 0, 0};
    plat::getClientRect(mHwnd, client);
    mRect = toRect(client);
}
