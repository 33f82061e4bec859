// Time services: the 32-bit millisecond tick count (wraps; compare by unsigned difference),
// the high-resolution counter and sleeping. Tests install a FakeClock so nothing waits for real time.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickCount() = 0;       // milliseconds, wraps after about 49.7 days
    virtual uint64_t Counter() = 0;         // high-resolution counter
    virtual uint64_t CounterFrequency() = 0; // counts per second
    virtual void Sleep(uint32_t ms) = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& GetClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

inline uint32_t TickCount() { return GetClock().TickCount(); }
inline void Sleep(uint32_t ms) { GetClock().Sleep(ms); }

// Calls attempt until it answers true, waiting stepMs on the clock in force between calls and
// giving up once totalMs have passed since the first; answers the last call's answer. For
// resources that come and go on a busy machine (a display server slow to accept).
bool RetryFor(uint32_t totalMs, uint32_t stepMs, const std::function<bool()>& attempt);

// A clock that moves only when told to; Sleep advances it by the slept time.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint64_t startMs = 0) : nowUs_(startMs * 1000) {}
    uint32_t TickCount() override { return static_cast<uint32_t>(nowUs_ / 1000); }
    uint64_t Counter() override { return nowUs_; }
    uint64_t CounterFrequency() override { return 1000000; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Advance(uint32_t ms) { nowUs_ += uint64_t(ms) * 1000; }
    void AdvanceMicroseconds(uint64_t us) { nowUs_ += us; }
    void SetTick(uint32_t ms) { nowUs_ = uint64_t(ms) * 1000; }

private:
    uint64_t nowUs_;
};

// Installs a clock for the life of the guard and restores the previous one after.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace platform
