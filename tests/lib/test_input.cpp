// The polled input table: key states, repeat countdowns, the cursor. Due
// frames come from the window's frame limiter on the headless clock, with
// durations that are sums of powers of two so the countdowns stay exact.
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"

#include "keys.h"
#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using keys::kKeyA;

// The position given is that of the outer frame: the client area starts further in by the border
// and, at the top, the caption, which the cursor test at the end of the window cases adds back in.
WindowDesc inputWindow(int32_t x = 0, int32_t y = 0)
{
    return windowDesc("Input", plat::kStyleCaption, 0, 200, 100, x, y);
}

// One due frame of the given duration (above 1/60 s): the table is polled.
void frame(double seconds)
{
    // The clock has to move before the tick, since a tick is due only once enough time has passed.
    // ASSERT macros return from the function they stand in, so a failure here ends this helper,
    // not the test that called it.
    headless::advanceClock(seconds);
    ASSERT_TRUE(gWindow->tick());
    // Pins the step that the countdowns will lose: the whole duration, exactly, so that callers
    // can compare countdowns with EXPECT_EQ.
    ASSERT_EQ(gWindow->getElapsed(), float(seconds));
}

}  // namespace

TEST(InputTable, StartsZeroed)
{
    // No window is opened and no frame runs, so what follows is the state a test finds before any
    // poll.
    headless::reset();
    for (int key = 0; key < kMaxKeys; ++key) {
        EXPECT_FALSE(gKeys[key]) << key;
        EXPECT_EQ(gKeyTimers[key].delay, 0.0f) << key;
        EXPECT_EQ(gKeyTimers[key].countdown, 0.0f) << key;
    }
    EXPECT_EQ(gCursorPos.x, 0);
    EXPECT_EQ(gCursorPos.y, 0);
    EXPECT_FALSE(anyKeyDown());
}

TEST(InputTable, UpdatePollsEveryKeyAndTheCursor)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    // Both ends of the table and a few slots between; the loop below also requires each slot not
    // named here to be up, so a poll shifted by one slot would show.
    for (int key : {0, 1, 0x20, 0x7F, 255})
        headless::setKeyDown(key, true);
    // One coordinate is negative and one is large: the poll must store both as they are, without
    // clamping them to a window.
    headless::setCursorScreenPos(-7, 5000);
    frame(0.03125);
    for (int key = 0; key < kMaxKeys; ++key) {
        const bool down = key == 0 || key == 1 || key == 0x20 || key == 0x7F || key == 255;
        EXPECT_EQ(gKeys[key], down) << key;
    }
    EXPECT_EQ(gCursorPos.x, -7);
    EXPECT_EQ(gCursorPos.y, 5000);

    // Between due frames the snapshot stays as polled.
    headless::releaseAllKeys();
    // This changes only the simulated system. The table keeps -7 until the next due frame copies
    // the new position.
    headless::setCursorScreenPos(1, 1);
    EXPECT_TRUE(gKeys[0x20]);
    EXPECT_EQ(gCursorPos.x, -7);
    frame(0.03125);
    EXPECT_FALSE(gKeys[0x20]);
    EXPECT_EQ(gCursorPos.x, 1);
}

// The step is the caller's: no window is needed, and the countdowns run
// down by exactly the step given.
TEST(InputTable, UpdateRunsTheCountdownsDownByItsStep)
{
    headless::reset();
    // Setting the delay also fills the countdown, so it goes 0.5, 0.25, 0.125, 0 over the three
    // steps below and the key fires only at 0.
    setKeyDelay(kKeyA, 0.5f);
    headless::setKeyDown(kKeyA, true);
    updateInput(0.25f);
    EXPECT_TRUE(gKeys[kKeyA]);
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.25f);
    EXPECT_FALSE(keyFired(kKeyA));
    updateInput(0.125f);
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.125f);
    EXPECT_FALSE(keyFired(kKeyA));
    updateInput(0.125f);
    EXPECT_TRUE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.5f) << "full again after firing";
    // A zero step still polls but takes nothing off, so the refilled 0.5 stays and holds the key
    // back although it is down.
    updateInput(0.0f);
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.5f);
    EXPECT_FALSE(keyFired(kKeyA));
}

// Folding takes 0x20 off the codes 'a' to 'z', so 'a' (0x61) asks for slot 0x41. The cases at 0x60
// and 0x7B press the slots 0x40 and 0x5B that a range one too wide would reach. No delay is set,
// so the answer depends on the key state alone.
TEST(InputKeys, LowerCaseLettersFoldToTheirLetterKeys)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    struct Case {
        int passed;
        int pressed;
        bool fires;
    } cases[] = {
        {'a', 0x41, true},  {'z', 0x5A, true},
        {'A', 0x41, true},  {'a', 0x61, false},   // keypad 1 cannot be reached through a letter
        {0x60, 0x60, true}, {0x60, 0x40, false},  // just below 'a': not folded
        {0x7B, 0x7B, true}, {0x7B, 0x5B, false},  // just above 'z': not folded
        {'5', '5', true},
    };
    for (const Case& c : cases) {
        // Without this the key of the previous case would still be down and could answer for the
        // current one.
        headless::releaseAllKeys();
        headless::setKeyDown(c.pressed, true);
        frame(0.03125);
        EXPECT_EQ(keyFired(c.passed), c.fires) << c.passed << " with " << c.pressed << " down";
    }
}

TEST(InputKeys, SetKeyDelayFoldsAndStartsTheCountdownFull)
{
    headless::reset();
    setKeyDelay('s', 0.5f);
    EXPECT_EQ(gKeyTimers['S'].delay, 0.5f);
    EXPECT_EQ(gKeyTimers['S'].countdown, 0.5f);
    // The slot numbered 's' (0x73) belongs to another key, so the folded call must leave it
    // untouched.
    EXPECT_EQ(gKeyTimers['s'].delay, 0.0f);
    EXPECT_EQ(gKeyTimers['s'].countdown, 0.0f);
    // A number outside 'a' to 'z' is used as the slot itself.
    setKeyDelay(1, 0.25f);
    EXPECT_EQ(gKeyTimers[1].countdown, 0.25f);
}

// Firing sets the countdown back to the delay. With a delay of 0 that is 0 again, so nothing holds
// back the next call.
TEST(InputKeys, NoDelayFiresOnEveryCallWhileHeld)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    headless::setKeyDown(kKeyA, true);
    for (int i = 0; i < 3; ++i) {
        frame(0.03125);
        EXPECT_TRUE(keyFired(kKeyA)) << i;
        EXPECT_TRUE(keyFired(kKeyA)) << i << ": a second call in the same frame fires too";
    }
    headless::setKeyDown(kKeyA, false);
    frame(0.03125);
    EXPECT_FALSE(keyFired(kKeyA));
}

// Asking is not a plain read: the first call that succeeds refills the countdown to 0.25, and the
// second call, with no frame between, finds it full.
TEST(InputKeys, TwoCallsInOneFrameWithADelayFireOnce)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    setKeyDelay(kKeyA, 0.25f);
    headless::setKeyDown(kKeyA, true);
    frame(0.25);
    EXPECT_TRUE(keyFired(kKeyA));
    EXPECT_FALSE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.25f);
}

// The steps share one running countdown, so their order matters. In the fourth, 0.25 less 0.375 is
// -0.125; the key fires and the countdown returns to the full 0.5, not to 0.375, so the overshoot
// is not carried over.
TEST(InputKeys, TheDelayRunsFromTheMomentItIsSet)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    setKeyDelay(kKeyA, 0.5f);
    headless::setKeyDown(kKeyA, true);
    EXPECT_FALSE(keyFired(kKeyA)) << "not polled yet";
    struct Step {
        double seconds;
        bool fires;
        float countdown;  // after the question
    } steps[] = {
        {0.25, false, 0.25f}, {0.25, true, 0.5f},
        {0.25, false, 0.25f}, {0.375, true, 0.5f},  // ran below zero: fires, restarts from the delay
        {0.5, true, 0.5f},
    };
    for (const Step& s : steps) {
        frame(s.seconds);
        EXPECT_EQ(keyFired(kKeyA), s.fires) << s.seconds;
        // Read after keyFired, because a call that fires changes the countdown: 0.5 here means it
        // was just refilled.
        EXPECT_EQ(gKeyTimers[kKeyA].countdown, s.countdown) << s.seconds;
    }
}

TEST(InputKeys, TheCountdownIsTestedFirstAndRunsWhileReleased)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    setKeyDelay(kKeyA, 0.5f);
    headless::setKeyDown(kKeyA, true);
    frame(0.5);
    ASSERT_TRUE(keyFired(kKeyA));

    // Released: nothing fires, but the countdown keeps running.
    headless::setKeyDown(kKeyA, false);
    // From the 0.5 refilled by firing, these two frames leave 0.5 - 0.25 - 0.125 = 0.125, although
    // the key is up.
    frame(0.25);
    frame(0.125);
    EXPECT_FALSE(gKeys[kKeyA]);
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.125f);
    EXPECT_FALSE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.125f) << "a refused call changes nothing";

    // Pressed again before the countdown has run out: no fire.
    headless::setKeyDown(kKeyA, true);
    // Half of the remaining 0.125 goes here and the other half in the next frame, so the new press
    // fires only when the old countdown reaches 0.
    frame(0.0625);
    EXPECT_FALSE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.0625f);
    frame(0.0625);
    EXPECT_TRUE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.5f);

    // A countdown that has run out does not fire while the key is up.
    headless::setKeyDown(kKeyA, false);
    // The first frame takes the countdown from 0.5 to 0; the second finds it already there and
    // must not push it below.
    frame(0.5);
    frame(0.5);
    EXPECT_FALSE(keyFired(kKeyA));
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.0f);
    frame(0.5);
    EXPECT_EQ(gKeyTimers[kKeyA].countdown, 0.0f) << "a countdown at 0 is left alone";
}

// Subtracting a step from a NaN gives a NaN, and comparisons such as countdown <= 0 are false for
// it. Firing must therefore depend on a comparison that holds; a rule that only refused while
// countdown > 0 would let this key fire.
TEST(InputKeys, ACountdownThatIsNotANumberNeverFires)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    headless::setKeyDown(kKeyA, true);
    // Written straight into the table, so the delay stays 0 and only the countdown is odd.
    gKeyTimers[kKeyA].countdown = std::nanf("");
    frame(0.5);
    EXPECT_FALSE(keyFired(kKeyA));
    EXPECT_TRUE(std::isnan(gKeyTimers[kKeyA].countdown));
}

TEST(InputButtons, EachButtonUsesItsRawSlot)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    struct Case {
        const char* name;
        bool (*fired)();
        int slot;
    } cases[] = {
        {"left", leftButtonFired, plat::kVkLButton},
        {"right", rightButtonFired, plat::kVkRButton},
        {"middle", middleButtonFired, plat::kVkMButton},
    };
    for (const Case& c : cases) {
        headless::releaseAllKeys();
        // Polls the released state first, so that the press below is what makes the button fire.
        frame(0.03125);
        EXPECT_FALSE(c.fired()) << c.name;
        headless::setKeyDown(c.slot, true);
        frame(0.03125);
        EXPECT_TRUE(c.fired()) << c.name;
        // Filling the countdown takes effect at once: the button is down and fired a moment ago,
        // yet the next call, without a frame between, is refused.
        setKeyDelay(c.slot, 0.25f);
        EXPECT_FALSE(c.fired()) << c.name << " waits for its delay";
        frame(0.25);
        EXPECT_TRUE(c.fired()) << c.name;
        EXPECT_FALSE(c.fired()) << c.name;
        // A delay of 0 also sets the countdown to 0, which returns the slot to firing on each call
        // while held.
        setKeyDelay(c.slot, 0.0f);
    }
    // keyFired on slot 1 is the left button's rule.
    headless::releaseAllKeys();
    headless::setKeyDown(plat::kVkLButton, true);
    frame(0.03125);
    EXPECT_TRUE(keyFired(1));
}

// Slot 255 is polled and can be set like the others, but it does not count as a key here, so 254
// is the last slot that does.
TEST(InputKeys, AnyKeyDownLooksAtSlotsUpTo254)
{
    headless::reset();
    struct Case {
        int slot;  // -1: none
        bool any;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {0x41, true}, {254, true}, {255, false}};
    for (const Case& c : cases) {
        // The table is cleared and set directly, with no poll that could overwrite it before the
        // question.
        for (int key = 0; key < kMaxKeys; ++key)
            setKeyState(key, false);
        // The -1 case leaves the table empty; passing it on would trip the assertion on negative
        // slots.
        if (c.slot >= 0)
            setKeyState(c.slot, true);
        EXPECT_EQ(anyKeyDown(), c.any) << c.slot;
    }
}

TEST(InputKeys, SetKeyStateLastsUntilTheNextUpdate)
{
    ASSERT_TRUE(openWindow(inputWindow()));
    setKeyState(kKeyA, true);
    // The unsigned argument picks the other overload, which has a range assertion of its own.
    setKeyState(0x42u, true);
    EXPECT_TRUE(gKeys[kKeyA]);
    EXPECT_TRUE(gKeys[0x42]);
    // keyFired goes by the table, so a key set by hand fires without a frame, though the system
    // reports it up.
    EXPECT_TRUE(keyFired(kKeyA));
    frame(0.03125);
    EXPECT_FALSE(gKeys[kKeyA]);
    EXPECT_FALSE(gKeys[0x42]);

    // The opposite direction: the system holds the key down, so the false written by hand lasts
    // only until the next poll restores true.
    headless::setKeyDown(keys::kKeyC, true);
    frame(0.03125);
    setKeyState(keys::kKeyC, false);
    EXPECT_FALSE(gKeys[keys::kKeyC]);
    frame(0.03125);
    EXPECT_TRUE(gKeys[keys::kKeyC]);
}

TEST(InputCursor, SetCursorStoresAndMovesTheSystemCursor)
{
    headless::reset();
    // Both the table and the system cursor change at once, with no poll between. This form takes
    // only coordinates from 0 up, as the death test checks.
    setCursor(12, 34);
    EXPECT_EQ(gCursorPos.x, 12);
    EXPECT_EQ(gCursorPos.y, 34);
    EXPECT_EQ(headless::cursorScreenPos().x, 12);
    EXPECT_EQ(headless::cursorScreenPos().y, 34);
    setCursor(plat::Point{-5, -6});  // no assertion on this form
    EXPECT_EQ(gCursorPos.x, -5);
    EXPECT_EQ(headless::cursorScreenPos().y, -6);
}

TEST(InputCursor, ClientPositionsCanLieOutsideTheClientArea)
{
    ASSERT_TRUE(openWindow(inputWindow(300, 200)));
    // Screen position of the client area's top left pixel. Client coordinates are screen
    // coordinates less this corner, so (left + 10, top - 30) becomes (10, -30), and screen (0, 0)
    // becomes (-left, -top).
    const int32_t left = 300 + headless::kFrameBorder;
    const int32_t top = 200 + headless::kFrameCaption + headless::kFrameBorder;
    struct Case {
        int32_t screenX, screenY, clientX, clientY;
    } cases[] = {
        {left, top, 0, 0},
        {left - 1, top + 10, -1, 10},
        {left + 10, top - 30, 10, -30},
        {0, 0, -left, -top},
        {left + 199, top + 99, 199, 99},
        {left + 200, top + 100, 200, 100},
        {left + 1000, top + 5, 1000, 5},
    };
    for (const Case& c : cases) {
        headless::setCursorScreenPos(c.screenX, c.screenY);
        frame(0.03125);
        const plat::Point client = getCursorClientPos(gWindow->getHwnd());
        EXPECT_EQ(client.x, c.clientX) << c.screenX << "," << c.screenY;
        EXPECT_EQ(client.y, c.clientY) << c.screenX << "," << c.screenY;
        EXPECT_EQ(gCursorPos.x, c.screenX) << "the table stays in screen coordinates";
        EXPECT_EQ(gCursorPos.y, c.screenY);
    }
}

// F1's number is that of 'p': the letter forms mean P, the virtual-key
// forms F1, each with a delay of its own.
TEST(Input, VirtualKeyFormsTakeNumbersThatLettersShare)
{
    headless::reset();
    // The whole test rests on this clash, 'p' and F1 both being 0x70, so it stops here if the
    // numbers ever differ.
    ASSERT_EQ(plat::kVkF1, 'p');
    setVirtualKeyDelay(plat::kVkF1, 0.5f);
    // Folds to slot 'P' (0x50), so it must not disturb the 0.5 just set for F1.
    setKeyDelay('p', 0.0f);
    headless::setKeyDown(plat::kVkF1, true);
    updateInput(0.25f);
    EXPECT_FALSE(keyFired('p')) << "P is up";
    EXPECT_FALSE(virtualKeyFired(plat::kVkF1)) << "F1's own delay has not run down";
    updateInput(0.25f);
    EXPECT_TRUE(virtualKeyFired(plat::kVkF1));
    EXPECT_FALSE(virtualKeyFired(plat::kVkF1)) << "and starts again";
    headless::setKeyDown(plat::kVkF1, false);
    headless::setKeyDown('P', true);
    // 0.02 is not exact in binary, which does no harm here because no countdown is compared after
    // it. P has no delay and fires at once, while F1 is up.
    updateInput(0.02f);
    EXPECT_TRUE(keyFired('p'));
    EXPECT_FALSE(virtualKeyFired(plat::kVkF1));
}

// EXPECT_DEATH runs each call in a child process, so an assertion ends the child and the loop goes
// on. GoogleTest runs suites whose names end in DeathTest before the others. The cast to unsigned
// lets one comparison refuse negatives too, as -3 becomes a huge number, and the (-1, -1) case
// shows that x is tested before y.
TEST(InputDeathTest, AssertionsQuoteTheirExpressions)
{
    headless::reset();
    struct Case {
        const char* expression;
        void (*call)();
    } cases[] = {
        {"which >= 0 && which < kMaxKeys", [] { setKeyState(-1, true); }},
        {"which >= 0 && which < kMaxKeys", [] { setKeyState(kMaxKeys, true); }},
        {"(unsigned int)key < kMaxKeys", [] { setKeyState(256u, true); }},
        {"(unsigned int)key < kMaxKeys", [] { setKeyState(0xFFFFFFFFu, false); }},
        {"x >= 0", [] { setCursor(-1, 0); }},
        {"y >= 0", [] { setCursor(0, -1); }},
        {"x >= 0", [] { setCursor(-1, -1); }},
        {"(unsigned int)key < kMaxKeys", [] { keyFired(256); }},
        {"(unsigned int)key < kMaxKeys", [] { keyFired(-3); }},
        {"(unsigned int)key < kMaxKeys", [] { setKeyDelay(1000, 0.5f); }},
        {"(unsigned int)key < kMaxKeys", [] { virtualKeyFired(256); }},
        {"(unsigned int)key < kMaxKeys", [] { setVirtualKeyDelay(-1, 0.5f); }},
    };
    // The pattern is built from the assertion's text and its source file name, so rewording an
    // assertion or moving it to another file means changing the table above.
    for (const Case& c : cases)
        EXPECT_DEATH(c.call(), assertionPattern(c.expression, "jovinput.cpp")) << c.expression;
}
