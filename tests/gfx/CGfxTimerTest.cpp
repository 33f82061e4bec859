#include "gfx/CGfxTimer.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

using platform::FakeClock;
using platform::ScopedClock;

TEST(CGfxTimer, SixtyFramesASecondSleepToTruncatedTargets) {
    FakeClock clock(5000);
    ScopedClock use(clock);
    CGfxTimer timer(nullptr);
    EXPECT_EQ(timer.WaitForNextFrame(), GFX_E_NOT_CREATED);
    ASSERT_EQ(timer.StartTimer(60), 0);
    const uint32_t targets[] = {16, 33, 50, 66, 83, 100};
    for (uint32_t target : targets) {
        clock.Advance(3); // the frame's own work
        EXPECT_EQ(timer.WaitForNextFrame(), 0);
        EXPECT_EQ(timer.GetTicks(), target);
    }
}

TEST(CGfxTimer, ALateFrameIsReportedOnceAndRestartsTheSchedule) {
    FakeClock clock;
    ScopedClock use(clock);
    CGfxTimer timer(nullptr);
    timer.StartTimer(60);
    clock.Advance(40); // well past the first target (16)
    EXPECT_EQ(timer.WaitForNextFrame(), GFX_S_FRAME_LATE);
    EXPECT_EQ(timer.GetTicks(), 40u); // no sleep
    clock.Advance(1);
    EXPECT_EQ(timer.WaitForNextFrame(), 0);
    EXPECT_EQ(timer.GetTicks(), 56u); // one period after the late moment
}

TEST(CGfxTimer, RateZeroNeverSleepsNorReportsLate) {
    FakeClock clock;
    ScopedClock use(clock);
    CGfxTimer timer(nullptr);
    timer.StartTimer(0);
    clock.Advance(1000);
    EXPECT_EQ(timer.WaitForNextFrame(), 0);
    EXPECT_EQ(timer.GetTicks(), 1000u);
}

TEST(CGfxTimer, TenMillionFramesDoNotDrift) {
    FakeClock clock;
    ScopedClock use(clock);
    CGfxTimer timer(nullptr);
    timer.StartTimer(60);
    const uint64_t frames = 10'000'000;
    for (uint64_t i = 0; i < frames; ++i) ASSERT_EQ(timer.WaitForNextFrame(), 0) << "frame " << i;
    // 10^7 frames at 60 per second end on exactly floor(10^10 / 60) ms.
    EXPECT_EQ(clock.Counter() / 1000, frames * 1000 / 60);
}

TEST(CGfxTimer, TheTickWrappingNeitherStallsNorLosesTheSchedule) {
    FakeClock clock;
    ScopedClock use(clock);
    CGfxTimer timer(nullptr);
    timer.StartTimer(60);
    // Run until the 32-bit millisecond count is about to wrap; the late frame restarts there.
    clock.Advance(0xFFFFFFFFu - 20);
    EXPECT_EQ(timer.WaitForNextFrame(), GFX_S_FRAME_LATE);
    uint64_t before = clock.Counter() / 1000;
    for (int i = 1; i <= 6; ++i) {
        clock.Advance(2);
        ASSERT_EQ(timer.WaitForNextFrame(), 0) << "frame " << i;
        // Each frame ends on the schedule, across the wrap, and no sleep runs for days.
        EXPECT_EQ(clock.Counter() / 1000 - before, uint64_t(i) * 1000 / 60);
    }
    EXPECT_LT(timer.GetTicks(), 1000u); // the 32-bit view has wrapped
}
