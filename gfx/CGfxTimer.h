// CGfxTimer: paces frames at a set rate, sleeping the rest of each frame and reporting late
// frames. The schedule is kept in 64-bit milliseconds from the start and each target is
// computed from the frame count in integers, so hours of frames neither drift nor lose
// precision, and the 32-bit tick wrapping changes nothing.
#pragma once

#include <cstdint>

#include "gfx/CGfxResult.h"

class CGfxContext;

class CGfxTimer {
public:
    explicit CGfxTimer(CGfxContext* context) : m_context(context) {}
    virtual ~CGfxTimer() = default;

    // Starts, or restarts, the schedule at rate frames per second; 0 turns pacing off.
    GfxResult StartTimer(uint32_t rate);
    // Sleeps until the next frame's target: 0, GFX_S_FRAME_LATE when the frame ended after its
    // target (the schedule then restarts from now), GFX_E_NOT_CREATED before StartTimer.
    GfxResult WaitForNextFrame();
    // Milliseconds since the timer was started, as a wrapping 32-bit count.
    uint32_t GetTicks() const { return static_cast<uint32_t>(Elapsed()); }

    bool IsStarted() const { return m_started; }
    uint32_t GetRate() const { return m_rate; }
    CGfxContext* GetContext() const { return m_context; }

private:
    uint64_t Elapsed() const; // milliseconds since start, 64-bit

    CGfxContext* m_context;
    uint32_t m_rate = 0;
    bool m_throttle = false;
    bool m_started = false;
    uint64_t m_frames = 0;      // frames since the base
    uint64_t m_base = 0;        // milliseconds since start
    uint64_t m_start = 0;       // counter at start
    uint64_t m_frequency = 1;   // counts per second
};
