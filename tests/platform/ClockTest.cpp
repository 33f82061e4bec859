#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockIsInstalledAndRestored) {
    platform::FakeClock fake(0xFFFFFFF0u);
    {
        platform::ScopedClock guard(fake);
        EXPECT_EQ(platform::TickCount(), 0xFFFFFFF0u);
        platform::Sleep(0x20); // sleeping moves the fake clock, and the tick count wraps
        EXPECT_EQ(platform::TickCount(), 0x10u);
        EXPECT_EQ(platform::GetClock().Counter(), (0xFFFFFFF0ull + 0x20) * 1000);
    }
    EXPECT_NE(&platform::GetClock(), &fake);
}

TEST(Clock, SystemClockMovesForward) {
    platform::Clock& clock = platform::GetClock();
    uint64_t a = clock.Counter();
    clock.Sleep(2);
    EXPECT_GT(clock.Counter(), a);
    EXPECT_GT(clock.CounterFrequency(), 1000u);
}

TEST(Clock, RetryForTriesUntilSuccessOrTheTimeIsUp) {
    struct Case {
        int succeedOn;     // the call that succeeds; 0: none does
        uint32_t totalMs, stepMs;
        bool result;
        int calls;
        uint32_t elapsedMs;
    };
    const Case cases[] = {
        {1, 2000, 250, true, 1, 0},      // no wait when the first call succeeds
        {3, 2000, 250, true, 3, 500},
        {0, 2000, 250, false, 9, 2000},  // the last call falls on the deadline itself
        {0, 1000, 300, false, 5, 1000},  // the last wait is cut to the deadline
        {0, 0, 250, false, 1, 0},        // no time: one call only
    };
    for (const Case& c : cases) {
        platform::FakeClock clock(0xFFFFFF00u); // the deadline lies past the tick count's wrap
        platform::ScopedClock use(clock);
        int calls = 0;
        bool result = platform::RetryFor(c.totalMs, c.stepMs, [&] { return ++calls == c.succeedOn; });
        EXPECT_EQ(result, c.result) << "case succeedOn=" << c.succeedOn << " total=" << c.totalMs;
        EXPECT_EQ(calls, c.calls) << "case succeedOn=" << c.succeedOn << " total=" << c.totalMs;
        EXPECT_EQ(platform::TickCount() - 0xFFFFFF00u, c.elapsedMs) << "case succeedOn=" << c.succeedOn;
    }
}
