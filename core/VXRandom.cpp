/*
 * Produces 32-bit pseudo-random numbers from a table of 624 words. Seeding fills the table, Reload
 * turns it into the next batch, and Next hands out one word at a time after scrambling its bits.
 */
#include "core/VXRandom.h"

#include "platform/Clock.h"

namespace {
constexpr int kN = 624, kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;

inline uint32_t Mix(uint32_t u, uint32_t v) {
    return ((u & 0x80000000u) | (v & 0x7FFFFFFFu)) >> 1 ^ ((v & 1u) ? kMatrix : 0u);
}
} // namespace

VXRandom::VXRandom() { Seed(); }

void VXRandom::Seed() { SeedWith(platform::TickCount()); }

void VXRandom::SeedWith(uint32_t tick) {
    uint32_t x = tick | 1u;
    state_[0] = x;
    for (int i = 1; i < kN; ++i) {
        x *= 69069u;
        state_[i] = x;
    }
    next_ = state_;
    // Next lowers this to -1 and so calls Reload first, which keeps the raw seed words from being
    // handed out.
    left_ = 0;
}

uint32_t VXRandom::Reload() {
    if (left_ < -1)
        Seed();
    uint32_t* p = state_;
    int j;
    for (j = kN - kM + 1; --j; ++p)
        *p = p[kM] ^ Mix(p[0], p[1]);
    for (j = kM; --j; ++p)
        *p = p[kM - kN] ^ Mix(p[0], p[1]);
    *p = p[kM - kN] ^ Mix(p[0], state_[0]);
    // Word 0 is returned at once, leaving 623.
    left_ = kN - 1;
    next_ = state_ + 1;
    return state_[0];
}

uint32_t VXRandom::Next() {
    uint32_t y;
    if (--left_ < 0)
        y = Reload();
    else
        y = *next_++;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
