// The frame limiter and the frames-per-second counter. Clock steps are
// multiples of 1/64 s, so every float sum below is exact.
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"
#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

const WindowDesc kWindow = windowDesc("Frames", plat::kStyleCaption, 0, 32, 24, 0, 0);

bool tickAfter(double seconds)
{
    headless::advanceClock(seconds);
    return gWindow->tick();
}

}  // namespace

TEST(FrameLimiter, FirstTickMeasuresEverythingSinceTheTimerStarted)
{
    ASSERT_TRUE(openWindow(kWindow));
    EXPECT_TRUE(tickAfter(0.75));  // start-up work, such as loading the tileset
    EXPECT_EQ(gWindow->getElapsed(), 0.75f);
}

TEST(FrameLimiter, AnAccumulatorEqualToTheTargetIsNotDue)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);  // target exactly 0.25 s
    struct Step {
        double seconds;
        bool due;
        float elapsed;  // after the step
    } steps[] = {
        {0.25, false, 0.0f},                                     // equal: not due
        {0.015625, true, 0.265625f}, {0.125, false, 0.265625f},  // two halves make exactly the target
        {0.125, false, 0.265625f},   {0.0, false, 0.265625f},   {0.015625, true, 0.265625f}, {1.0, true, 1.0f},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(tickAfter(s.seconds), s.due) << s.seconds;
        EXPECT_EQ(gWindow->getElapsed(), s.elapsed) << s.seconds;
    }
}

TEST(FrameLimiter, TheExcessOverTheTargetIsDropped)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);
    EXPECT_TRUE(tickAfter(0.375));
    EXPECT_EQ(gWindow->getElapsed(), 0.375f);
    // Had the 0.125 s excess been carried, this step would make a frame due.
    EXPECT_FALSE(tickAfter(0.25));
    EXPECT_TRUE(tickAfter(0.0625));
    EXPECT_EQ(gWindow->getElapsed(), 0.3125f);
}

TEST(FrameLimiter, APausedTimerNeverMakesAFrameDue)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->getTimer()->setPaused(true);
    for (int i = 0; i < 10; ++i) {
        headless::setKeyDown('W', i % 2 == 0);  // input does not either
        EXPECT_FALSE(tickAfter(0.5)) << i;
    }
    gWindow->getTimer()->setPaused(false);
    EXPECT_TRUE(tickAfter(0.5));
    EXPECT_EQ(gWindow->getElapsed(), 0.5f) << "the paused seconds were never counted";
}

// Input makes a frame due at once, unless the last frame that took input
// was no more than a target frame time ago; without input the schedule is
// the accumulator's alone.
TEST(FrameLimiter, InputMakesAFrameDueAtOnceAtMostOnceATargetFrameTime)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);  // target exactly 0.25 s
    enum Input { None, Key, Move, Still, Wheel, KeyMessage };
    struct Step {
        Input input;  // just before the step's tick
        double seconds;
        bool due;
        float elapsed;          // after the step
        uint32_t microseconds;  // to the next frame, after the step
    } steps[] = {
        {Key, 0.0625, true, 0.0625f, 250000},         // at once: the last frame took no input
        {Move, 0.0625, false, 0.0625f, 187500},       // 0.0625 s after a frame that took input: it waits
        {None, 0.1875, false, 0.0625f, 0},            // waiting input is not due at exactly the target
        {None, 0.015625, true, 0.265625f, 250000},    // just past it: taken
        {None, 0.125, false, 0.265625f, 125000},      // no input: the schedule holds
        {None, 0.140625, true, 0.265625f, 250000},    // a scheduled frame
        {Still, 0.015625, false, 0.265625f, 234375},  // the cursor put where it is: no input
        {Wheel, 0.015625, true, 0.03125f, 250000},    // the input frame before lies 0.296875 s back
        {None, 0.25, false, 0.03125f, 0},
        {KeyMessage, 0.0, false, 0.03125f, 0},  // the target since the last input frame: not yet
        {None, 0.015625, true, 0.265625f, 250000},
    };
    // Two frames without input first: whatever came before, the last frame
    // that took input then lies more than the target back.
    ASSERT_TRUE(tickAfter(0.375));
    ASSERT_TRUE(tickAfter(0.375));
    headless::setCursorScreenPos(10, 10);
    ASSERT_TRUE(tickAfter(0.375));
    ASSERT_TRUE(tickAfter(0.375));
    bool keyDown = false;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        switch (s.input) {
        case None: break;
        case Key: headless::setKeyDown('W', keyDown = !keyDown); break;
        case Move: headless::setCursorScreenPos(20, int32_t(i)); break;
        case Still: headless::setCursorScreenPos(headless::cursorScreenPos().x, headless::cursorScreenPos().y); break;
        case Wheel: headless::postMouseWheel(headless::lastWindow(), plat::kWheelDelta, false); break;
        case KeyMessage: headless::postKeyDown(headless::lastWindow(), 'Q'); break;
        }
        EXPECT_EQ(tickAfter(s.seconds), s.due) << "step " << i;
        EXPECT_EQ(gWindow->getElapsed(), s.elapsed) << "step " << i;
        EXPECT_EQ(gWindow->getMicrosecondsToFrame(), s.microseconds) << "step " << i;
    }
}

// A cursor that never stops moving gets a frame each target frame time and
// a little more, as the schedule alone would give.
TEST(FrameLimiter, InputThatNeverStopsIsTakenAtTheTargetRate)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);
    ASSERT_TRUE(tickAfter(0.375));
    ASSERT_TRUE(tickAfter(0.375));
    std::vector<int> dueSteps;
    for (int step = 1; step <= 128; ++step) {
        headless::setCursorScreenPos(step, 0);
        if (tickAfter(0.015625))
            dueSteps.push_back(step);
    }
    // At once, then every 17 steps: 17/64 s is the first sum past 0.25 s.
    EXPECT_EQ(dueSteps, (std::vector<int>{1, 18, 35, 52, 69, 86, 103, 120}));
}

TEST(FrameLimiter, TheInputTableIsRefreshedOnlyOnDueFrames)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);
    headless::setKeyDown('W', true);
    headless::setCursorScreenPos(300, 200);
    EXPECT_FALSE(tickAfter(0.125));
    EXPECT_FALSE(gKeys['W']);
    EXPECT_EQ(gCursorPos.x, 0);
    EXPECT_TRUE(tickAfter(0.25));
    EXPECT_TRUE(gKeys['W']);
    EXPECT_EQ(gCursorPos.x, 300);
    EXPECT_EQ(gCursorPos.y, 200);

    // The countdowns are lowered by the due frame's whole duration.
    setKeyDelay('W', 1.0f);
    EXPECT_FALSE(tickAfter(0.125));
    EXPECT_EQ(gKeyTimers['W'].countdown, 1.0f);
    EXPECT_TRUE(tickAfter(0.1875));
    EXPECT_EQ(gKeyTimers['W'].countdown, 0.6875f);
}

TEST(FrameRate, QuarterSecondFramesReadFiveOnTheFifth)
{
    ASSERT_TRUE(openWindow(kWindow));
    const int expected[] = {0, 0, 0, 0, 5, 5, 5, 5, 5, 5};
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(tickAfter(0.25)) << frame;
        EXPECT_EQ(gWindow->getFPS(), expected[frame]) << "after frame " << frame + 1;
    }
}

TEST(FrameRate, CountsTheFramesOfEachCompletedSecondAndDropsTheExcess)
{
    headless::reset();
    Window window;
    struct Step {
        float frameTime;
        int fps;  // after the step
    } steps[] = {
        {0.5f, 0},
        {0.5f, 0},     // exactly 1.0: not yet
        {0.0625f, 3},  // crosses the second, counting itself
        // Had the 0.0625 excess been carried, the fourth of these would read 4.
        {0.25f, 3},
        {0.25f, 3},
        {0.25f, 3},
        {0.25f, 3},
        {0.25f, 5},
        {2.0f, 1},  // one long frame ends a second on its own
    };
    for (const Step& s : steps) {
        window.updateFPS(s.frameTime);
        EXPECT_EQ(window.getFPS(), s.fps) << s.frameTime;
    }
}

TEST(FrameRate, TheAchievedRateFallsBelowTheTarget)
{
    ASSERT_TRUE(openWindow(kWindow));
    // The clock read every 1/64 s: a frame is due on every second read only,
    // since one step stays below 1/60 s.
    int ticks = 0;
    int due = 0;
    while (gWindow->getFPS() == 0 && ticks < 1000) {
        ++ticks;
        due += tickAfter(0.015625) ? 1 : 0;
    }
    EXPECT_EQ(ticks, 66);
    EXPECT_EQ(due, 33);
    EXPECT_EQ(gWindow->getFPS(), 33) << "32 frames of 1/32 s make exactly 1.0 s, which is not enough";
    EXPECT_EQ(gWindow->getElapsed(), 0.03125f);
}

TEST(FrameLimiterDeathTest, TickNeedsTheTimerOfACreatedWindow)
{
    headless::reset();
    Window window;
    EXPECT_DEATH(window.tick(), "Assertion failed: mTimer, file .*jovwindow\\.cpp, line " JOV_DIGITS);
}

TEST(FrameLimiter, TimeToTheNextFrameIsTheTargetLessTheAccumulator)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(4);  // target exactly 0.25 s
    struct Step {
        double seconds;
        uint32_t microseconds;  // after the tick
    } steps[] = {
        {0.0, 250000},                                    // nothing gathered
        {0.0625, 187500},   {0.125, 62500}, {0.0625, 0},  // equal to the target: not due, nothing left to wait
        {0.015625, 250000},                               // due: the accumulator starts again
        {0.2421875, 7813},                                // 7812.5 rounded up: waking then finds the frame due
    };
    for (const Step& s : steps) {
        tickAfter(s.seconds);
        EXPECT_EQ(gWindow->getMicrosecondsToFrame(), s.microseconds) << s.seconds;
    }
}

TEST(FrameLimiter, WaitingTheTimeToTheFrameMakesItDue)
{
    ASSERT_TRUE(openWindow(kWindow));
    gWindow->setFPS(60);
    ASSERT_TRUE(tickAfter(0.5));
    for (const double step : {0.001, 0.004, 0.0099, 0.0166}) {
        ASSERT_FALSE(tickAfter(step));
        const uint32_t wait = gWindow->getMicrosecondsToFrame();
        ASSERT_GT(wait, 0u);
        EXPECT_FALSE(tickAfter((wait - 1) * 1e-6)) << "a microsecond short of the wait after " << step << " s";
        EXPECT_TRUE(tickAfter(1e-6)) << "the whole wait after " << step << " s";
    }
}
