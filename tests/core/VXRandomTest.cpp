#include "core/VXRandom.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

// The reload is the MT19937 recurrence: std::mt19937 handed the same 624 seeded words must agree.
TEST(VXRandom, MatchesStdMt19937FromTheSameState) {
    for (uint32_t tick : {0u, 1u, 12345u, 0xFFFFFFFEu}) {
        std::ostringstream words;
        uint32_t x = tick | 1u;
        words << x;
        for (int i = 1; i < 624; ++i) {
            x *= 69069u;
            words << ' ' << x;
        }
        words << ' ' << 624; // index: the next call twists, as the first Next reloads
        std::istringstream in(words.str());
        std::mt19937 reference;
        in >> reference;
        ASSERT_FALSE(in.fail());
        VXRandom ours;
        ours.SeedWith(tick);
        for (int i = 0; i < 2000; ++i) // crosses the second and third reloads
            ASSERT_EQ(ours.Next(), reference()) << "tick " << tick << " draw " << i;
    }
}

TEST(VXRandom, SameTickSameSequence) {
    platform::FakeClock clock(5000);
    platform::ScopedClock guard(clock);
    VXRandom a, b;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.Next(), b.Next());
    clock.Advance(1);
    a.Seed();
    VXRandom c; // 5001 | 1 == 5001: a different seed from 5000 | 1
    EXPECT_EQ(a.Next(), c.Next());
    VXRandom d;
    d.SeedWith(5000);
    VXRandom e;
    e.SeedWith(5001);
    EXPECT_EQ(d.Next(), e.Next()); // the seed is made odd: 5000 and 5001 coincide
}
