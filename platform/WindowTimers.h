// Window timers by identifier, as the programs know them from the desktop: starting a timer
// that exists replaces it; a timer that is late fires once, not once for every period missed;
// callbacks run on the main thread from the window's event polling (the main loop and every
// nested pump). A callback is never entered again while it runs, and it may start or kill any
// timer, its own included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using TimerCallback = std::function<void(uint32_t id)>;

class WindowTimers {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Due periodMs from now on the clock in force (a period of 0 counts as 1 ms).
    void Set(uint32_t id, uint32_t periodMs, TimerCallback callback);
    // False when no timer has that identifier.
    bool Kill(uint32_t id);
    bool Has(uint32_t id) const;
    bool Empty() const { return entries_.empty(); }

    // Runs every timer that is due at entry, earliest first (ties in the order they were set),
    // each once; a timer set again by a callback waits for its new time, so a poll always ends.
    // Returns the number of callbacks run.
    int RunDue();
    // Milliseconds until the next timer whose callback is not running is due (0 when one is
    // due now), kNone when there is none.
    uint32_t MillisecondsToNext() const;

private:
    struct Entry {
        uint32_t id;
        uint32_t period;
        uint32_t due;
        uint64_t order; // when it was set: breaks ties of due time
        std::shared_ptr<TimerCallback> callback;
    };
    Entry* Find(uint32_t id);
    const Entry* Find(uint32_t id) const;
    bool Running(uint32_t id) const;

    std::vector<Entry> entries_;
    std::vector<uint32_t> running_; // identifiers whose callback is on the stack
    uint64_t nextOrder_ = 0;
};

} // namespace platform
