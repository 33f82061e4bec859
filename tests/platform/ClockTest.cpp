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
