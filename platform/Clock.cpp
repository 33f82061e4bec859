/*
 * Serves time from one process-wide clock pointer, with the monotonic system clock standing in
 * while it is null. RetryFor reads and sleeps through that pointer, so an installed clock governs
 * its waits too. Nested guards must end in reverse order to put the right clock back.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>
#include <time.h>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    uint32_t TickCount() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
    }
    uint64_t Counter() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
    }
    uint64_t CounterFrequency() override { return 1000000000ull; }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_system;
Clock* g_current = nullptr;

} // namespace

Clock& GetClock() { return g_current ? *g_current : g_system; }

void SetClock(Clock* clock) { g_current = clock; }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_current) { g_current = &clock; }

ScopedClock::~ScopedClock() { g_current = previous_; }

bool RetryFor(uint32_t totalMs, uint32_t stepMs, const std::function<bool()>& attempt) {
    const uint32_t start = TickCount();
    for (;;) {
        if (attempt()) return true;
        // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        const uint32_t passed = TickCount() - start;
        if (passed >= totalMs) return false;
        // Cut to the time left, after which one last attempt is made.
        Sleep(stepMs < totalMs - passed ? stepMs : totalMs - passed);
    }
}

} // namespace platform
