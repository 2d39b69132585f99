// The frame limiter and the frames-per-second counter. Clock steps are
// multiples of 1/64 s, so every float sum below is exact.
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"
#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <initializer_list>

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
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(tickAfter(0.5)) << i;
    gWindow->getTimer()->setPaused(false);
    EXPECT_TRUE(tickAfter(0.5));
    EXPECT_EQ(gWindow->getElapsed(), 0.5f) << "the paused seconds were never counted";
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
