#include "platform/WindowTimers.h"

#include "platform/Clock.h"

#include <algorithm>

namespace platform {
namespace {

// Tick comparisons by unsigned difference, so the 49-day wrap changes nothing.
bool IsDue(uint32_t due, uint32_t now) { return now - due < 0x80000000u; }

} // namespace

WindowTimers::Entry* WindowTimers::Find(uint32_t id) {
    for (Entry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

const WindowTimers::Entry* WindowTimers::Find(uint32_t id) const {
    for (const Entry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool WindowTimers::Running(uint32_t id) const {
    return std::find(running_.begin(), running_.end(), id) != running_.end();
}

void WindowTimers::Set(uint32_t id, uint32_t periodMs, TimerCallback callback) {
    if (periodMs == 0)
        periodMs = 1;
    const uint32_t due = TickCount() + periodMs;
    auto shared = std::make_shared<TimerCallback>(std::move(callback));
    if (Entry* e = Find(id)) {
        // A running callback keeps its own copy alive; only the next firing sees the new one.
        e->period = periodMs;
        e->due = due;
        e->order = nextOrder_++;
        e->callback = std::move(shared);
        return;
    }
    entries_.push_back(Entry{id, periodMs, due, nextOrder_++, std::move(shared)});
}

bool WindowTimers::Kill(uint32_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

bool WindowTimers::Has(uint32_t id) const { return Find(id) != nullptr; }

int WindowTimers::RunDue() {
    if (entries_.empty())
        return 0;
    const uint32_t now = TickCount();
    struct Due {
        uint32_t id;
        uint32_t due;
        uint64_t order;
    };
    std::vector<Due> due;
    for (const Entry& e : entries_)
        if (IsDue(e.due, now) && !Running(e.id))
            due.push_back(Due{e.id, e.due, e.order});
    std::sort(due.begin(), due.end(), [now](const Due& a, const Due& b) {
        // Earlier due first: the one late by more.
        if (a.due != b.due)
            return now - a.due > now - b.due;
        return a.order < b.order;
    });
    int ran = 0;
    for (const Due& d : due) {
        // An earlier callback may have killed, replaced or itself run this timer.
        Entry* e = Find(d.id);
        if (!e || e->order != d.order || Running(d.id))
            continue;
        // Late by any amount, it fires once and is next due a whole period after now.
        e->due = TickCount() + e->period;
        std::shared_ptr<TimerCallback> callback = e->callback;
        running_.push_back(d.id);
        if (callback && *callback)
            (*callback)(d.id);
        running_.erase(std::find(running_.begin(), running_.end(), d.id));
        ++ran;
    }
    return ran;
}

uint32_t WindowTimers::MillisecondsToNext() const {
    const uint32_t now = TickCount();
    uint32_t best = kNone;
    for (const Entry& e : entries_) {
        if (Running(e.id))
            continue;
        uint32_t wait = IsDue(e.due, now) ? 0 : e.due - now;
        best = std::min(best, wait);
    }
    return best;
}

} // namespace platform
