// MT19937 generator seeded from the tick count made odd (the seeding and reload order of the
// widely used Cokus variant: not the reference initialisation, so the sequences differ).
#pragma once

#include <cstdint>

class VXRandom {
public:
    VXRandom();
    // Seeds again from the tick count.
    void Seed();
    // Seeds from a given value (made odd), for reproducible tests.
    void SeedWith(uint32_t tick);
    uint32_t Next();

private:
    uint32_t Reload();

    uint32_t state_[624];
    uint32_t* next_;
    int32_t left_;
};
