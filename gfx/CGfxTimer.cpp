#include "gfx/CGfxTimer.h"

#include "platform/Clock.h"

GfxResult CGfxTimer::StartTimer(uint32_t rate) {
    platform::Clock& clock = platform::GetClock();
    m_rate = rate;
    m_throttle = rate != 0;
    m_frames = 0;
    m_frequency = clock.CounterFrequency();
    if (m_frequency == 0) m_frequency = 1;
    m_start = clock.Counter();
    m_started = true;
    m_base = Elapsed();
    return 0;
}

uint64_t CGfxTimer::Elapsed() const {
    if (!m_started) return 0;
    uint64_t counts = platform::GetClock().Counter() - m_start;
    // Whole seconds and the remainder apart, so the product never overflows.
    return counts / m_frequency * 1000 + counts % m_frequency * 1000 / m_frequency;
}

GfxResult CGfxTimer::WaitForNextFrame() {
    if (!m_started) return GFX_E_NOT_CREATED;
    if (!m_throttle) return 0; // never sleeps, never late
    uint64_t now = Elapsed();
    ++m_frames;
    // Truncated per frame from the count, so rounding does not build up: 16, 33, 50, 66 ... at 60.
    uint64_t target = m_base + m_frames * 1000 / m_rate;
    if (now > target) {
        // Missed frames are not made up: the schedule starts again from this moment.
        m_frames = 0;
        m_base = Elapsed();
        return GFX_S_FRAME_LATE;
    }
    uint64_t wait = target - now;
    if (wait > 0) platform::Sleep(static_cast<uint32_t>(wait));
    return 0;
}
