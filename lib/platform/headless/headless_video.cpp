// The headless window system: the native half of its windows (frame model,
// geometry, placement, visibility), the display, and its hooks into the
// emulated window manager.
#include "headless_internal.h"

#include <algorithm>

namespace plat {

// The surfaceEnding hook runs before the delete because it reads the window's surface, which is
// gone afterwards.
void BackendWindowDeleter::operator()(BackendWindow* native) const
{
    if (headless::detail::gHooks.surfaceEnding)
        headless::detail::gHooks.surfaceEnding(*native);
    delete native;
}

}  // namespace plat

namespace headless {
namespace {

using plat::kErrorAccessDenied;

// Starting state of a fresh process; resetVideo repeats these values, so a change here must be
// made there too.
plat::DisplayMode gDisplay{32, 1920, 1080, 60};
int32_t gDesktopScale = 1;
std::string gApplicationId;

// Frame widths around the client area, per side.
plat::Box frameFor(uint32_t style)
{
    // A caption style gets a border and a caption, anything else (a popup
    // among them) none.
    if ((style & plat::kStyleCaption) == 0)
        return {0, 0, 0, 0};
    // The four fields are thicknesses, not edges: left, top, right, bottom. Only the top carries
    // the caption, on top of its border.
    return {kFrameBorder, kFrameCaption + kFrameBorder, kFrameBorder, kFrameBorder};
}

// Window sides are kept within what a bitmap may have, so that the client
// surface can always be allocated.
int32_t clampSide(int32_t side)
{
    // A negative side becomes 0, so the unsigned products that size the surface never see a
    // negative number.
    return std::clamp(side, int32_t(0), plat::kMaxBitmapSide);
}

// Positions stay far enough from the integer limits that a position plus a
// side never overflows.
int32_t clampPosition(int64_t position)
{
    // The parameter is 64-bit so that callers can add to a position before the clamp. INT32_MIN
    // less a border, for example, comes out as -1073741824 instead of wrapping round.
    constexpr int64_t kLimit = int64_t(1) << 30;
    return int32_t(std::clamp(position, -kLimit, kLimit));
}

// The length from one edge to the other, as a side: clamped, never overflowing.
int32_t span(int32_t from, int32_t to)
{
    // The subtraction is done in 64 bits: from INT32_MIN to INT32_MAX is 4294967295, too much for
    // an int32_t, and is then cut to the largest side. Edges in reverse order, such as 300 to 100,
    // give 0.
    return int32_t(std::clamp(int64_t(to) - int64_t(from), int64_t(0), int64_t(plat::kMaxBitmapSide)));
}

plat::BackendWindow& part(plat::NativeWindow& window)
{
    return *window.native;
}

// Resizes from the top-left corner, which stays put. Right and bottom are derived from it, so a
// caller that also moves the window must set left and top first.
void setOuterSize(plat::NativeWindow& window, int32_t width, int32_t height)
{
    plat::Box& outer = part(window).outer;
    outer.right = outer.left + clampSide(width);
    outer.bottom = outer.top + clampSide(height);
}

// Grows or shrinks the outer rectangle so that the client area has this size.
void setClientArea(plat::NativeWindow& window, int32_t width, int32_t height)
{
    // The frame comes from frameStyle, the style last laid out, and not from the window's current
    // style. setOuterSize clamps the sum again, so for a client area close to the largest side the
    // frame takes its width out of the client.
    const plat::Box f = frameFor(part(window).frameStyle);
    setOuterSize(window, f.left + f.right + clampSide(width), f.top + f.bottom + clampSide(height));
}

}  // namespace

// Walks the manager's list from the back and skips windows that are no longer alive; null when
// none is left.
plat::NativeWindow* lastWindow()
{
    const auto& windows = plat::wm::windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->alive)
            return it->get();
    return nullptr;
}

bool isVisible(plat::NativeWindow* window)
{
    plat::NativeWindow* w = detail::liveWindow(window);
    return w && part(*w).visible;
}

// Looks the handle up with find and does not test alive, so a dead window still answers for as
// long as its record can be found. An unknown handle gives an empty title.
std::string windowTitle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = plat::wm::find(window);
    return w ? w->title : std::string();
}

uint32_t windowStyle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = plat::wm::find(window);
    return w ? w->style : 0;
}

uint32_t windowExStyle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = plat::wm::find(window);
    return w ? w->exStyle : 0;
}

std::string applicationId()
{
    return gApplicationId;
}

Icon windowIcon(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = plat::wm::find(window);
    if (!w)
        return Icon();
    // destroyNative leaves the native part in place, so the icon can still be read from a window
    // that is no longer alive.
    return Icon{w->native->iconWidth, w->native->iconHeight, w->native->icon};
}

void setDisplaySize(uint32_t width, uint32_t height)
{
    gDisplay.width = width;
    gDisplay.height = height;
}

plat::DisplayMode displaySize()
{
    return gDisplay;
}

// Stored as given; getDesktopScale raises anything below 1 to 1 when it is read.
void setDesktopScale(int32_t scale)
{
    gDesktopScale = scale;
}

std::string debugText()
{
    return plat::wm::debugText();
}

namespace detail {

plat::NativeWindow* liveWindow(plat::NativeWindow* handle)
{
    plat::NativeWindow* window = plat::wm::find(handle);
    return window && window->alive ? window : nullptr;
}

// Takes the frame of the laid-out style off the outer rectangle. Present, getClientRect and
// createNative all measure the client area through this, so they agree on its size.
plat::Box clientBox(const plat::NativeWindow& window)
{
    const plat::Box& outer = window.native->outer;
    const plat::Box f = frameFor(window.native->frameStyle);
    plat::Box box;
    box.left = outer.left + f.left;
    box.top = outer.top + f.top;
    // An outer rectangle smaller than its frame would put right before left. With left at 100,
    // width 0 and a border of b, right would be 100 - b and is raised to 100 + b, an empty client
    // area rather than a negative one.
    box.right = std::max(box.left, outer.right - f.right);
    box.bottom = std::max(box.top, outer.bottom - f.bottom);
    return box;
}

void resetVideo()
{
    plat::wm::reset();
    gDisplay = plat::DisplayMode{32, 1920, 1080, 60};
    gDesktopScale = 1;
    gApplicationId.clear();
}

}  // namespace detail
}  // namespace headless

namespace plat {

using headless::Fault;
using headless::part;
using headless::detail::failing;

namespace wm {

// Returns 0 on success, else an error code. A refusal comes before the allocation, so it leaves
// window.native as it was.
uint32_t createNative(NativeWindow& window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (failing(Fault::CreateWindow))
        return kErrorAccessDenied;
    window.native.reset(new BackendWindow);
    BackendWindow& native = *window.native;
    // Must be set before any client size is worked out, since clientBox and setClientArea both
    // take the frame from it.
    native.frameStyle = window.style;
    // Each axis is tested by itself, so a caller may give x and leave y to the default.
    native.outer.left = x == kUseDefault ? headless::kDefaultX : headless::clampPosition(x);
    native.outer.top = y == kUseDefault ? headless::kDefaultY : headless::clampPosition(y);
    headless::setOuterSize(window, width, height);
    if (headless::detail::gHooks.clientSize) {
        // A window system that gives another client size than asked for.
        const Box client = headless::detail::clientBox(window);
        int32_t clientWidth = client.right - client.left;
        int32_t clientHeight = client.bottom - client.top;
        // The changed size is a client size, so the frame is added back around it; the top-left
        // corner stays.
        if (headless::detail::gHooks.clientSize(clientWidth, clientHeight))
            headless::setClientArea(window, clientWidth, clientHeight);
    }
    return 0;
}

// Only hides the window. The native part lives on until its deleter runs, so code that still holds
// the record can use it.
void destroyNative(NativeWindow& window)
{
    part(window).visible = false;
}

// Leaves frameStyle alone: the new style reaches the frame through setWindowPos or
// setWindowPlacement.
uint32_t applyStyle(NativeWindow&, uint32_t, bool)
{
    return failing(Fault::SetWindowStyle) ? kErrorAccessDenied : 0;
}

uint32_t applyTitle(NativeWindow&, const std::string&)
{
    return 0;  // the record is the display's title
}

uint32_t applyIcon(NativeWindow& window, const uint8_t* rgba, int32_t width, int32_t height)
{
    BackendWindow& native = part(window);
    native.iconWidth = width;
    native.iconHeight = height;
    // Four bytes a pixel, so rgba must hold width x height x 4 bytes: 16384 for a 64 x 64 icon.
    // The bytes are copied, and the caller's buffer is not needed afterwards.
    native.icon.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    return 0;
}

void noteDelivery(NativeWindow& window, uint32_t msg)
{
    if (headless::detail::gHooks.delivered)
        headless::detail::gHooks.delivered(part(window), msg);
}

// Keeps the top-left corner and the laid-out frame style. It shares its fault with setWindowPos,
// but reports a refusal through the return value instead of the last error.
uint32_t resizeClientArea(NativeWindow& window, int32_t width, int32_t height)
{
    if (failing(Fault::SetWindowPos))
        return kErrorAccessDenied;
    headless::setClientArea(window, width, height);
    return 0;
}

}  // namespace wm

bool adjustWindowRect(Box& rect, uint32_t style, bool /*menu: this system has no menu bars*/, uint32_t /*exStyle*/)
{
    if (failing(Fault::AdjustWindowRect))
        return false;
    const Box f = headless::frameFor(style);
    // Each edge moves outwards by its frame thickness, the reverse of clientBox. The sums are made
    // in 64 bits and clamped, so extreme input cannot overflow. Without a caption style the
    // thicknesses are 0 and only the clamp acts.
    rect.left = headless::clampPosition(int64_t(rect.left) - f.left);
    rect.top = headless::clampPosition(int64_t(rect.top) - f.top);
    rect.right = headless::clampPosition(int64_t(rect.right) + f.right);
    rect.bottom = headless::clampPosition(int64_t(rect.bottom) + f.bottom);
    return true;
}

// Returns whether the window was visible before, not whether the call worked; a dead window gives
// false as well. Command 0 hides, any other value shows.
bool showWindow(NativeWindow* handle, int command)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    BackendWindow& native = part(*window);
    const bool wasVisible = native.visible;
    native.visible = command != 0;
    native.showCommand = command;
    // Only the step from hidden to visible asks for a paint; showing a visible window again does
    // not.
    if (native.visible && !wasVisible)
        native.needsPaint = true;
    return wasVisible;
}

bool updateWindow(NativeWindow* handle)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    if (part(*window).needsPaint) {
        // Cleared before the delivery, so that a paint handler which calls updateWindow itself
        // does not get the message again without end.
        part(*window).needsPaint = false;
        wm::deliver(*window, kMsgPaint, 0, 0);
    }
    return true;
}

void setApplicationId(const char* id)
{
    headless::gApplicationId = id ? id : "";
}

bool getClientRect(NativeWindow* handle, Box& rect)
{
    const NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    const Box client = headless::detail::clientBox(*window);
    // clientBox is in screen pixels, while callers work in client pixels, hence the conversion by
    // the window's present scale. The origin is always 0, 0.
    rect = Box{0, 0, toClientPixels(client.right - client.left, window->presentScale),
               toClientPixels(client.bottom - client.top, window->presentScale)};
    return true;
}

bool getWindowRect(NativeWindow* handle, Box& rect)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    rect = part(*window).outer;
    return true;
}

DeviceContext* getWindowDC(NativeWindow* handle)
{
    NativeWindow* window = wm::live(handle);
    if (!window || failing(Fault::GetWindowDC))
        return nullptr;
    // Points into the window's own record, so every successful call for a window gives the same
    // context.
    return &window->dc;
}

bool setWindowPos(NativeWindow* handle, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    if (failing(Fault::SetWindowPos)) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    BackendWindow& native = part(*window);
    // Taken before the move: changing left alone would change the width. A window from 0 to 800
    // moved to 100 needs its right edge at 900, or it would shrink to 700.
    const int32_t oldWidth = native.outer.right - native.outer.left;
    const int32_t oldHeight = native.outer.bottom - native.outer.top;
    if (!(flags & kPosNoMove)) {
        native.outer.left = headless::clampPosition(x);
        native.outer.top = headless::clampPosition(y);
        headless::setOuterSize(*window, oldWidth, oldHeight);
    }
    const bool resize = !(flags & kPosNoSize);
    if (resize)
        headless::setOuterSize(*window, width, height);
    // A size request adopts the new style even when the size stays the same. The outer rectangle
    // is kept, so a changed frame makes the client area larger or smaller.
    if (resize || (flags & kPosFrameChanged))
        native.frameStyle = window->style;
    // Only a note for later: fitSurface blanks the surface at the next present and clears the
    // flag.
    if (flags & kPosNoCopyBits)
        native.discardSurface = true;
    return true;
}

bool getWindowPlacement(NativeWindow* handle, WindowPlacement& placement)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    // Tells only shown from hidden; the command last given to showWindow is not handed back. A
    // hidden window yields 0, which setWindowPlacement takes as hide, so a saved placement
    // restores the visibility too.
    placement.showCommand = part(*window).visible ? kShowNormal : 0;
    placement.minPosition = Point{-1, -1};
    placement.maxPosition = Point{-1, -1};
    placement.normalPosition = part(*window).outer;
    return true;
}

bool setWindowPlacement(NativeWindow* handle, const WindowPlacement& placement)
{
    NativeWindow* window = wm::live(handle);
    if (!window || failing(Fault::SetWindowPlacement))
        return false;
    const Box& normal = placement.normalPosition;
    BackendWindow& native = part(*window);
    native.outer.left = headless::clampPosition(normal.left);
    native.outer.top = headless::clampPosition(normal.top);
    // Size comes from the edges as given, not from the clamped position, so a far-off rectangle is
    // moved but keeps its size.
    headless::setOuterSize(*window, headless::span(normal.left, normal.right),
                           headless::span(normal.top, normal.bottom));
    native.frameStyle = window->style;
    showWindow(window, placement.showCommand);
    return true;
}

bool getCurrentDisplayMode(DisplayMode& mode)
{
    if (failing(Fault::DisplayMode))
        return false;
    mode = headless::gDisplay;
    return true;
}

int32_t getDesktopScale()
{
    return std::max(headless::gDesktopScale, int32_t(1));
}

// The whole display, since nothing is reserved on it. It fails by the same fault as
// getCurrentDisplayMode.
bool getWorkArea(Box& area)
{
    if (failing(Fault::DisplayMode))
        return false;
    area = Box{0, 0, int32_t(headless::gDisplay.width), int32_t(headless::gDisplay.height)};
    return true;
}

}  // namespace plat
