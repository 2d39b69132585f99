// SDL2 backend: the event pump that turns SDL events into window messages,
// the polled key table, the cursor and the clock.
//
// Key state is kept from key and button events, not read from SDL at poll
// time: a key that goes down and up again between two polls is latched and
// reads as down once. Keys pressed while another program has the focus are
// not seen, unlike a system-wide key table.
#include "sdl_internal.h"

#include <algorithm>
#include <deque>

namespace plat {
namespace {

constexpr int kKeyCount = 256;
constexpr int16_t kDownBit = int16_t(0x8000);

// Virtual keys beyond the ones platform.h names.
constexpr int kVkBack = 0x08;
constexpr int kVkReturn = 0x0D;
constexpr int kVkMenu = 0x12;
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
constexpr int kVkLMenu = 0xA4;
constexpr int kVkRMenu = 0xA5;
constexpr int kVkXButton1 = 0x05;
constexpr int kVkXButton2 = 0x06;

// A queued message with the modifier keys as they were when its event came:
// translateMessage reads them as of the message, not as of the call.
struct Queued {
    Message message;
    bool shift;
    bool control;
};

std::deque<Queued> gQueue;
bool gRetrievedShift = false;  // modifiers of the message peekMessage returned last
bool gRetrievedControl = false;
bool gDown[kKeyCount];
bool gLatched[kKeyCount];    // pressed since the previous poll of that key
Point gCursor{0, 0};         // screen position from the latest motion or warp
bool gInputArrived = false;  // a key, button, wheel or motion event since takeInputArrived
// Where the latest button press happened, until a poll of the cursor has
// reported it: a press and a quick move within one frame would otherwise
// show the program only the end of the move, and a stroke would begin
// there instead of where the button went down.
bool gPressUnreported = false;
Point gPressAt{0, 0};

struct KeyMapping {
    SDL_Keycode sym;
    int vk;
};

// Keys whose keycode is not a letter, digit or function key.
constexpr KeyMapping kKeyTable[] = {
    {SDLK_BACKSPACE, kVkBack}, {SDLK_TAB, kVkTab},       {SDLK_RETURN, kVkReturn}, {SDLK_KP_ENTER, kVkReturn},
    {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},    {SDLK_ESCAPE, kVkEscape}, {SDLK_SPACE, kVkSpace},
    {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},    {SDLK_END, 0x23},         {SDLK_HOME, 0x24},
    {SDLK_LEFT, kVkLeft},      {SDLK_UP, kVkUp},         {SDLK_RIGHT, kVkRight},   {SDLK_DOWN, kVkDown},
    {SDLK_INSERT, 0x2D},       {SDLK_DELETE, 0x2E},      {SDLK_KP_0, 0x60},        {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},         {SDLK_KP_3, 0x63},        {SDLK_KP_4, 0x64},        {SDLK_KP_5, 0x65},
    {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},        {SDLK_KP_8, 0x68},        {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A},  {SDLK_KP_PLUS, 0x6B},     {SDLK_KP_MINUS, 0x6D},    {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},    {SDLK_LSHIFT, kVkLShift}, {SDLK_RSHIFT, kVkRShift}, {SDLK_LCTRL, kVkLControl},
    {SDLK_RCTRL, kVkRControl}, {SDLK_LALT, kVkLMenu},    {SDLK_RALT, kVkRMenu},    {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},       {SDLK_MINUS, 0xBD},       {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},        {SDLK_BACKQUOTE, 0xC0},   {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

// The virtual key of an SDL key, 0 for keys without one. Letters follow the
// keyboard layout (the keycode), and fall back to the key's position for
// layouts without Latin letters.
int virtualKeyOf(const SDL_Keysym& key)
{
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return 0x41 + int(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return 0x30 + int(sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return 0x70 + int(sym - SDLK_F1);
    for (const KeyMapping& mapping : kKeyTable) {
        if (mapping.sym == sym)
            return mapping.vk;
    }
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 0x41 + int(key.scancode - SDL_SCANCODE_A);
    return 0;
}

// The side-neutral key a message names, as a key-down message reports it.
int messageKeyOf(int vk)
{
    switch (vk) {
    case kVkLShift:
    case kVkRShift: return kVkShift;
    case kVkLControl:
    case kVkRControl: return kVkControl;
    case kVkLMenu:
    case kVkRMenu: return kVkMenu;
    default: return vk;
    }
}

int buttonKeyOf(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return kVkLButton;
    case SDL_BUTTON_RIGHT: return kVkRButton;
    case SDL_BUTTON_MIDDLE: return kVkMButton;
    case SDL_BUTTON_X1: return kVkXButton1;
    case SDL_BUTTON_X2: return kVkXButton2;
    default: return 0;
    }
}

// Records a key event. A Shift, Ctrl or Alt key also latches its
// side-neutral key, which is polled (and forgets its latch) on its own.
void press(int vk, bool down)
{
    if (vk <= 0 || vk >= kKeyCount)
        return;
    gDown[vk] = down;
    if (down) {
        gLatched[vk] = true;
        gLatched[messageKeyOf(vk)] = true;
    }
}

bool shiftDown()
{
    return gDown[kVkLShift] || gDown[kVkRShift];
}

bool controlDown()
{
    return gDown[kVkLControl] || gDown[kVkRControl];
}

// Down now or pressed since the last poll; reading forgets the latch.
bool takeKey(int vk)
{
    const bool result = gDown[vk] || gLatched[vk];
    gLatched[vk] = false;
    return result;
}

void rememberCursor(uint32_t sdlId, int32_t x, int32_t y)
{
    NativeWindow* window = sdl::windowFromSdlId(sdlId);
    if (!window)
        return;
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window->native->sdl, &left, &top);
    gCursor = Point{left + x, top + y};
}

WParam activation(uint16_t state, bool minimised)
{
    return WParam(state) | (WParam(minimised ? 1 : 0) << 16);
}

void handleWindowEvent(const SDL_WindowEvent& event)
{
    NativeWindow* window = sdl::windowFromSdlId(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: sdl::postMessage(window, kMsgClose, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        sdl::postMessage(window, kMsgActivate, activation(kActive, window->native->minimised), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        sdl::postMessage(window, kMsgActivate, activation(kInactive, window->native->minimised), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        window->native->minimised = true;
        sdl::postMessage(window, kMsgActivate, activation(kInactive, true), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (window->native->minimised) {
            window->native->minimised = false;
            sdl::postMessage(window, kMsgActivate, activation(kActive, false), 0);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The window surface still holds the last present: show it again.
        SDL_UpdateWindowSurface(window->native->sdl);
        break;
    default: break;
    }
}

void handleKeyEvent(const SDL_KeyboardEvent& event)
{
    const int vk = virtualKeyOf(event.keysym);
    if (vk == 0)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    // A repeat of a press we never saw (it went to a dialog) is not ours.
    if (down && event.repeat && !gDown[vk])
        return;
    press(vk, down);
    // Shift and Ctrl as of this press go with it, down until the next poll.
    if (down && messageKeyOf(vk) == vk) {
        if (event.keysym.mod & KMOD_SHIFT)
            gLatched[kVkShift] = true;
        if (event.keysym.mod & KMOD_CTRL)
            gLatched[kVkControl] = true;
    }
    NativeWindow* window = sdl::windowFromSdlId(event.windowID);
    if (!window)
        window = sdl::mainWindow();
    if (window)
        sdl::postMessage(window, down ? kMsgKeyDown : kMsgKeyUp, WParam(messageKeyOf(vk)), 0);
}

// One wheel message per event: vertical turns as they are, a sideways turn
// as a turn with Shift (right as down), which is what the Shift+wheel
// convention scrolls sideways.
void handleWheelEvent(const SDL_MouseWheelEvent& event)
{
    NativeWindow* window = sdl::windowFromSdlId(event.windowID);
    if (!window)
        window = sdl::mainWindow();
    if (!window)
        return;
    const int flip = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    const LParam where = LParam(uint16_t(gCursor.x)) | LParam(uint16_t(gCursor.y)) << 16;
    auto post = [&](int notches, bool shift) {
        if (notches == 0)
            return;
        const int delta = std::clamp(notches * flip * kWheelDelta, -32768, 32767);
        const WParam keys = shift ? kMouseShift : 0;
        sdl::postMessage(window, kMsgMouseWheel, WParam(uint16_t(int16_t(delta))) << 16 | keys, where);
    };
    post(event.y, shiftDown());
    post(-event.x, true);
}

void handleEvent(const SDL_Event& event)
{
    // A held key's repeats are no news: the key table already has it down.
    switch (event.type) {
    case SDL_KEYDOWN: gInputArrived = gInputArrived || !event.key.repeat; break;
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: gInputArrived = true; break;
    default: break;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKeyEvent(event.key); break;
    case SDL_MOUSEMOTION: rememberCursor(event.motion.windowID, event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        rememberCursor(event.button.windowID, event.button.x, event.button.y);
        press(buttonKeyOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        if (event.type == SDL_MOUSEBUTTONDOWN && !gPressUnreported && sdl::windowFromSdlId(event.button.windowID)) {
            gPressUnreported = true;
            gPressAt = gCursor;
        }
        break;
    case SDL_MOUSEWHEEL: handleWheelEvent(event.wheel); break;
    default:
        // SDL_QUIT follows the close of the last window; the close message
        // already says it.
        break;
    }
}

Uint32 buttonMask(int vk)
{
    switch (vk) {
    case kVkLButton: return SDL_BUTTON_LMASK;
    case kVkRButton: return SDL_BUTTON_RMASK;
    case kVkMButton: return SDL_BUTTON_MMASK;
    default: return 0;
    }
}

}  // namespace

namespace sdl {

void postMessage(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    gQueue.push_back(Queued{Message{window, msg, wParam, lParam}, shiftDown(), controlDown()});
}

bool messagesWaiting()
{
    return !gQueue.empty();
}

void dropMessagesFor(const NativeWindow* window)
{
    for (auto it = gQueue.begin(); it != gQueue.end();) {
        if (it->message.window == window)
            it = gQueue.erase(it);
        else
            ++it;
    }
}

void pumpEvents()
{
    if (!videoReady())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
}

void restoreFocusAfterModal()
{
    if (!videoReady())
        return;
    if (NativeWindow* window = mainWindow()) {
        SDL_RaiseWindow(window->native->sdl);
        SDL_SetWindowInputFocus(window->native->sdl);
    }
    pumpEvents();
    // SDL's own table may still hold a key whose release went to the dialog.
    SDL_ResetKeyboard();
    pumpEvents();
    // Buttons still held read as down through SDL's global button state.
    for (int vk = 0; vk < kKeyCount; ++vk) {
        gLatched[vk] = false;
        gDown[vk] = false;
    }
    gPressUnreported = false;
    for (auto it = gQueue.begin(); it != gQueue.end();) {
        // Keys typed into the dialog, and wheel turns made while it was up, are not ours.
        if (it->message.msg == kMsgKeyDown || it->message.msg == kMsgChar || it->message.msg == kMsgMouseWheel)
            it = gQueue.erase(it);
        else
            ++it;
    }
}

}  // namespace sdl

bool peekMessage(Message& msg)
{
    if (sdl::pumpDue())
        sdl::pumpEvents();
    if (gQueue.empty())
        return false;
    msg = gQueue.front().message;
    gRetrievedShift = gQueue.front().shift;
    gRetrievedControl = gQueue.front().control;
    gQueue.pop_front();
    return true;
}

bool takeInputArrived()
{
    const bool arrived = gInputArrived;
    gInputArrived = false;
    return arrived;
}

void translateMessage(const Message& msg)
{
    if (msg.msg != kMsgKeyDown || !sdl::sdlWindowOf(msg.window))
        return;
    const int vk = int(msg.wParam);
    const bool shift = gRetrievedShift;
    const bool control = gRetrievedControl;
    int ch = 0;
    if (vk >= 0x41 && vk <= 0x5A)
        ch = control ? vk - 0x40 : (shift ? vk : vk + 0x20);
    else if (vk >= 0x30 && vk <= 0x39 && !shift && !control)
        ch = vk;
    else if (vk == kVkSpace || vk == kVkReturn || vk == kVkBack || vk == kVkTab || vk == kVkEscape)
        ch = vk;
    if (ch == 0)
        return;
    // The character comes right after its key, ahead of anything queued since.
    gQueue.push_front(Queued{Message{msg.window, kMsgChar, WParam(ch), 0}, shift, control});
}

void postQuitMessage(int exitCode)
{
    gQueue.push_back(Queued{Message{nullptr, kMsgQuit, WParam(exitCode), 0}, shiftDown(), controlDown()});
}

int16_t getAsyncKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey >= kKeyCount)
        return 0;
    bool down = takeKey(virtualKey);
    switch (virtualKey) {
    case kVkShift: down = down || gDown[kVkLShift] || gDown[kVkRShift]; break;
    case kVkControl: down = down || gDown[kVkLControl] || gDown[kVkRControl]; break;
    case kVkMenu: down = down || gDown[kVkLMenu] || gDown[kVkRMenu]; break;
    default: break;
    }
    // A button held since before the window saw it still counts: SDL's
    // global button state is exact even where its position is not.
    if (!down && buttonMask(virtualKey) && sdl::videoReady())
        down = (SDL_GetGlobalMouseState(nullptr, nullptr) & buttonMask(virtualKey)) != 0;
    return down ? kDownBit : 0;
}

bool getCursorPos(Point& screenPos)
{
    if (gPressUnreported) {
        gPressUnreported = false;
        screenPos = gPressAt;
        return true;
    }
    if (sdl::videoReady()) {
        // Inside one of our windows SDL's mouse state is current; elsewhere
        // the last motion seen is the best there is (the global position
        // goes stale under synthetic input).
        if (SDL_Window* focus = SDL_GetMouseFocus()) {
            int x = 0;
            int y = 0;
            int left = 0;
            int top = 0;
            SDL_GetMouseState(&x, &y);
            SDL_GetWindowPosition(focus, &left, &top);
            gCursor = Point{left + x, top + y};
        }
    }
    screenPos = gCursor;
    return true;
}

bool setCursorPos(int32_t x, int32_t y)
{
    if (!sdl::ensureVideo() || SDL_WarpMouseGlobal(x, y) != 0)
        return false;
    gCursor = Point{x, y};
    gPressUnreported = false;
    return true;
}

bool screenToClient(NativeWindow* window, Point& pos)
{
    SDL_Window* sdlWindow = sdl::sdlWindowOf(window);
    if (!sdlWindow)
        return false;
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(sdlWindow, &left, &top);
    const int32_t scale = wm::find(window)->presentScale;
    pos.x = toClientPixels(int64_t(pos.x) - left, scale);
    pos.y = toClientPixels(int64_t(pos.y) - top, scale);
    return true;
}

bool queryPerformanceFrequency(int64_t& countsPerSecond)
{
    countsPerSecond = int64_t(SDL_GetPerformanceFrequency());
    return countsPerSecond > 0;
}

bool queryPerformanceCounter(int64_t& count)
{
    count = int64_t(SDL_GetPerformanceCounter());
    return true;
}

}  // namespace plat
