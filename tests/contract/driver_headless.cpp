// The contract's outside world for the headless backend: scripted keys and
// cursor, the virtual clock, and the recorded frames.
#include "contract_driver.h"

#include "platform/headless/testing/headless_testing.h"

#include <algorithm>
#include <sstream>

namespace contract {
namespace {

// The two codes differ for sided modifiers: Shift_L changes the state of 0xA0, while its message
// names kVkShift. keysym is null in the entries keyNamed builds itself.
struct KeyName {
    const char* keysym;
    int key;      // the key whose state changes
    int message;  // the key the message names
};

constexpr KeyName kKeys[] = {
    {"Escape", plat::kVkEscape, plat::kVkEscape},
    {"space", plat::kVkSpace, plat::kVkSpace},
    {"Left", plat::kVkLeft, plat::kVkLeft},
    {"Up", plat::kVkUp, plat::kVkUp},
    {"Right", plat::kVkRight, plat::kVkRight},
    {"Down", plat::kVkDown, plat::kVkDown},
    {"Return", 0x0D, 0x0D},
    {"Tab", 0x09, 0x09},
    {"BackSpace", 0x08, 0x08},
    {"F1", 0x70, 0x70},
    {"F12", 0x7B, 0x7B},
    {"Shift_L", 0xA0, plat::kVkShift},
    {"Shift_R", 0xA1, plat::kVkShift},
    {"shift", 0xA0, plat::kVkShift},
    {"Control_L", 0xA2, plat::kVkControl},
    {"Control_R", 0xA3, plat::kVkControl},
    {"ctrl", 0xA2, plat::kVkControl},
};

// Letters and digits are computed, other names are looked up in kKeys, case-sensitively. An
// unknown name, such as "A" or an empty one, gives key and message 0 rather than an error.
KeyName keyNamed(const std::string& name)
{
    // Virtual key codes of letters equal their uppercase ASCII codes, so "c" becomes 0x43.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return KeyName{nullptr, name[0] - 'a' + 'A', name[0] - 'a' + 'A'};
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return KeyName{nullptr, name[0], name[0]};
    for (const KeyName& key : kKeys)
        if (name == key.keysym)
            return key;
    return KeyName{nullptr, 0, 0};
}

}  // namespace

void startCase()
{
    headless::reset();
}

// Moves the virtual clock on without a real wait.
void letTimePass()
{
    headless::advanceClock(0.01);
}

// The handle is enough here, so the title goes unused and the result is always true.
bool focus(plat::NativeWindow* window, const std::string&)
{
    headless::postActivate(window, true, false);
    return true;
}

void typeKeys(plat::NativeWindow* window, const std::string& keys)
{
    std::istringstream words(keys);
    std::string chord;
    while (words >> chord) {
        std::vector<KeyName> held;
        size_t start = 0;
        // For "shift+c" (7 characters) plus is 5, then 7, and start goes 0, 6, 8, which ends the
        // loop. The min turns npos into the chord's end, so the last part needs no special case.
        while (start <= chord.size()) {
            const size_t plus = std::min(chord.find('+', start), chord.size());
            held.push_back(keyNamed(chord.substr(start, plus - start)));
            start = plus + 1;
        }
        for (const KeyName& key : held) {
            headless::setKeyDown(key.key, true);
            headless::postKeyDown(window, key.message);
        }
        // Released in reverse order, so that a modifier is still down when its key comes up.
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            headless::setKeyDown(it->key, false);
            headless::postKeyUp(window, it->message);
        }
    }
}

// Takes one keysym, not a chord; the key stays down until a call with down false.
void holdKey(plat::NativeWindow* window, const std::string& keysym, bool down)
{
    const KeyName key = keyNamed(keysym);
    headless::setKeyDown(key.key, down);
    if (down)
        headless::postKeyDown(window, key.message);
    else
        headless::postKeyUp(window, key.message);
}

void moveCursor(plat::NativeWindow* window, int32_t x, int32_t y)
{
    // The client area's corner: the outer one moved in by the style's frame.
    plat::Box outer{};
    // Growing an empty box leaves the frame's thickness as negative left and top. With -3 and -22,
    // a window at 100,50 and the point 10,5 give 113,77 on the screen.
    plat::Box frame{0, 0, 0, 0};
    plat::getWindowRect(window, outer);
    plat::adjustWindowRect(frame, headless::windowStyle(window), false, 0);
    headless::setCursorScreenPos(outer.left - frame.left + x, outer.top - frame.top + y);
}

void click(plat::NativeWindow*)
{
    headless::setKeyDown(plat::kVkLButton, true);
    headless::setKeyDown(plat::kVkLButton, false);
}

void turnWheel(plat::NativeWindow* window, bool up, bool shift)
{
    headless::postMouseWheel(window, up ? plat::kWheelDelta : -plat::kWheelDelta, shift);
}

std::string windowTitle(plat::NativeWindow* window)
{
    return headless::windowTitle(window);
}

// Reads the last recorded frame, whichever window is passed.
Capture capture(plat::NativeWindow*)
{
    const headless::Frame& frame = headless::lastFrame();
    Capture shot;
    shot.width = frame.width;
    shot.height = frame.height;
    // The top byte is dropped so that pixels compare as plain 24-bit values: 0xFF102030 becomes
    // 0x102030.
    for (const uint32_t pixel : frame.pixels)
        shot.rgb.push_back(pixel & 0xFFFFFFu);
    return shot;
}

plat::DisplayMode expectedDisplay()
{
    return headless::displaySize();
}

bool placeClipboardText(const std::string& text)
{
    headless::placeClipboard(text);
    return true;
}

// The write is announced explicitly here, while the SDL and Win32 drivers do nothing at this
// point.
void fileWritten(const std::string& path)
{
    headless::reportFileChange(path);
}

}  // namespace contract
