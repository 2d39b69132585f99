// The frame timer on the headless virtual clock.
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

TEST(FrameTimer, NewTimerMeasuresNothing)
{
    headless::reset();
    FrameTimer timer;
    EXPECT_EQ(timer.getDelta(), 0.0f);
    EXPECT_EQ(timer.getTotal(), 0.0f);
}

TEST(FrameTimer, StartFailsWithoutAFrequencyAndLeavesTheTimerAlone)
{
    headless::reset();
    // The counter is moved off zero first, so the checks below do not pass merely because the
    // clock reads 0.
    headless::advanceClock(2.0);
    FrameTimer timer;
    // The fault strikes one call, which is why the second start() goes through.
    headless::failNext(headless::Fault::PerformanceFrequency);
    EXPECT_FALSE(timer.start());
    EXPECT_EQ(timer.getDelta(), 0.0f);
    EXPECT_EQ(timer.getTotal(), 0.0f);
    // A retry that can read the frequency succeeds.
    EXPECT_TRUE(timer.start());
}

TEST(FrameTimer, TotalRightAfterStartIsZeroWhateverTheCounterHolds)
{
    headless::reset();
    headless::advanceClock(123.5);
    FrameTimer timer;
    ASSERT_TRUE(timer.start());
    EXPECT_EQ(timer.getTotal(), 0.0f);
    // No time has passed since start(), so the count that start() took as its zero point is read
    // again and both values stay 0.
    timer.update();
    EXPECT_EQ(timer.getTotal(), 0.0f);
    EXPECT_EQ(timer.getDelta(), 0.0f);
}

TEST(FrameTimer, UpdateMeasuresTheStepSinceTheLastUpdate)
{
    headless::reset();
    FrameTimer timer;
    ASSERT_TRUE(timer.start());
    // Whole counts of the 10 MHz virtual counter.
    const double steps[] = {0.5, 0.25, 0.0166667, 0.0, 3.0, 1e-7};
    double total = 0.0;
    for (double step : steps) {
        headless::advanceClock(step);
        total += step;
        timer.update();
        EXPECT_FLOAT_EQ(timer.getDelta(), float(step)) << step;
        EXPECT_FLOAT_EQ(timer.getTotal(), float(total)) << step;
    }
}

TEST(FrameTimer, UpdatesInImmediateSuccessionNeverGoNegative)
{
    headless::reset();
    FrameTimer timer;
    ASSERT_TRUE(timer.start());
    for (int i = 0; i < 5; ++i) {
        timer.update();
        EXPECT_EQ(timer.getDelta(), 0.0f) << i;
    }
    headless::advanceClock(1e-7);  // a single count
    timer.update();
    EXPECT_GT(timer.getDelta(), 0.0f);
    // No count has passed since the last update, so the delta falls back to 0 instead of keeping
    // the previous step.
    timer.update();
    EXPECT_EQ(timer.getDelta(), 0.0f);
}

TEST(FrameTimer, PausedSpansAreDroppedFromDeltasButNotFromTheTotal)
{
    headless::reset();
    FrameTimer timer;
    ASSERT_TRUE(timer.start());
    headless::advanceClock(0.5);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getDelta(), 0.5f);

    // A paused update reports a delta of 0 but still moves the point from which the next delta is
    // measured. The total runs on: 0.5 + 3 * 0.25 = 1.25.
    timer.setPaused(true);
    for (int i = 0; i < 3; ++i) {
        headless::advanceClock(0.25);
        timer.update();
        EXPECT_EQ(timer.getDelta(), 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(timer.getTotal(), 1.25f);

    // The first update after resuming measures only since the last paused one.
    headless::advanceClock(2.0);  // not yet measured: no update while paused
    // Resuming does not itself take a new starting point, so the next delta is 2.0 + 0.125 = 2.125
    // and the total 1.25 + 2.125 = 3.375.
    timer.setPaused(false);
    headless::advanceClock(0.125);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getDelta(), 2.125f);
    EXPECT_FLOAT_EQ(timer.getTotal(), 3.375f);

    headless::advanceClock(0.25);
    timer.setPaused(true);
    timer.update();
    timer.setPaused(false);
    headless::advanceClock(0.125);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getDelta(), 0.125f) << "the paused update swallowed the 0.25 s before it";
}
