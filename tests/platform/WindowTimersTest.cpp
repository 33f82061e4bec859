/*
 * Tests timers on a fake clock, so time passes only when a test advances it or a headless window
 * waits on it. The earlier tests call WindowTimers directly: Set starts a timer, RunDue fires what
 * is due and returns how many callbacks ran. The later ones go through a headless window, whose
 * polling runs the due timers, and through pumps nested inside a callback. The last checks what
 * the headless system records.
 */
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/WindowTimers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The clock is declared before the ScopedClock that installs it, and so outlives it.
struct TimerFixture : ::testing::Test {
    FakeClock clock{1000};
    ScopedClock useClock{clock};
    WindowTimers timers;
    std::vector<std::string> log;

    // The name is captured by value because the argument is usually a temporary; the log is
    // reached through this, so the callback must not outlive the fixture.
    TimerCallback Record(const std::string& name) {
        return [this, name](uint32_t id) { log.push_back(name + ":" + std::to_string(id)); };
    }
};

} // namespace

TEST_F(TimerFixture, StartingAnIdentifierAgainReplacesItsTimeAndCallback) {
    timers.Set(800, 300, Record("old"));
    clock.Advance(200);
    timers.Set(800, 300, Record("new"));
    clock.Advance(150); // 350 after the first start: the replaced timer would be due
    EXPECT_EQ(timers.RunDue(), 0);
    // Restarted at 200, the timer is due at 500; the clock stands at 350.
    EXPECT_EQ(timers.MillisecondsToNext(), 150u);
    clock.Advance(150);
    EXPECT_EQ(timers.RunDue(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"new:800"}));
}

TEST_F(TimerFixture, ALateTimerFiresOnceAndIsNextDueAPeriodAfterFiring) {
    timers.Set(802, 1000, Record("tick"));
    clock.Advance(5500); // five periods missed
    EXPECT_EQ(timers.RunDue(), 1);
    EXPECT_EQ(timers.RunDue(), 0);
    // The next firing counts from the late one: 5500 + 1000 = 6500, not the 6000 of the original
    // rhythm, which would leave 500 here.
    EXPECT_EQ(timers.MillisecondsToNext(), 1000u);
    clock.Advance(1000);
    EXPECT_EQ(timers.RunDue(), 1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TimerFixture, DueTimersRunEarliestFirstTiesInOrderSet) {
    timers.Set(3, 50, Record("c"));
    timers.Set(1, 30, Record("a"));
    timers.Set(2, 30, Record("b"));
    // Set order alone would put c first; due times of 50, 30 and 30 put it last.
    clock.Advance(100);
    EXPECT_EQ(timers.RunDue(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:2", "c:3"}));
}

TEST_F(TimerFixture, TheTickCountWrapChangesNothing) {
    clock.SetTick(0xFFFFFF00u);
    // The due tick wraps to 0x100, which is below the current 0xFFFFFF00. A plain comparison of
    // the two would fire at once, so the elapsed difference has to decide.
    timers.Set(7, 0x200, Record("w"));
    clock.Advance(0x100); // tick wrapped past 0, not yet due
    EXPECT_EQ(timers.RunDue(), 0);
    EXPECT_EQ(timers.MillisecondsToNext(), 0x100u);
    clock.Advance(0x100);
    EXPECT_EQ(timers.RunDue(), 1);
}

TEST_F(TimerFixture, ACallbackIsNeverReenteredButOthersRunInsideIt) {
    int outer = 0, inner = 0;
    timers.Set(800, 300, [&](uint32_t) {
        ++outer;
        // A long job inside the callback pumps: time passes and the pump polls again.
        for (int i = 0; i < 5; ++i) {
            // The clock passes 1300, 2300 and so on to 5300. Timer 802, first due at 1000, fires
            // at each of these five polls, while 800 is skipped because it is still running.
            clock.Advance(1000);
            timers.RunDue();
        }
    });
    timers.Set(802, 1000, [&](uint32_t) { ++inner; });
    clock.Advance(300);
    timers.RunDue();
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(timers.MillisecondsToNext(), 0u); // 800 fell due while it ran: it fires at the next poll
}

TEST_F(TimerFixture, CallbacksMayKillAndStartTimersTheirOwnIncluded) {
    timers.Set(1, 10, [&](uint32_t id) {
        log.push_back("one");
        timers.Kill(2);                         // due in this same poll: must not run
        // The lambda still uses its captured this on the next line, so replacing its entry must
        // not destroy it in mid-call.
        timers.Set(1, 500, Record("one-again")); // replaces the running callback itself
        timers.Set(3, 5, Record("three"));      // new: waits for its own time
    });
    timers.Set(2, 20, Record("two"));
    clock.Advance(50);
    // Only callbacks that really ran are counted: timer 2 was due but had been killed.
    EXPECT_EQ(timers.RunDue(), 1);
    EXPECT_FALSE(timers.Has(2));
    EXPECT_EQ(timers.MillisecondsToNext(), 5u);
    clock.Advance(500);
    timers.RunDue();
    // At 550 both are due: three since 55, one-again only now. Each fires once despite the long
    // gap.
    EXPECT_EQ(log, (std::vector<std::string>{"one", "three:3", "one-again:1"}));

    WindowTimers single;
    // A callback may remove its own timer, and it must not be put back for another period
    // afterwards.
    single.Set(9, 10, [&](uint32_t id) { single.Kill(id); });
    clock.Advance(10);
    EXPECT_EQ(single.RunDue(), 1);
    EXPECT_FALSE(single.Has(9));
    EXPECT_FALSE(single.Kill(9));
}

TEST(WindowPumps, TimersRunFromPollingAndWaitingStopsAtTheNextTimer) {
    FakeClock clock;
    ScopedClock useClock(clock);
    HeadlessWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{}, error);
    int fired = 0;
    window->SetTimer(800, 300, [&](uint32_t) { ++fired; });
    window->WaitEvent(1000); // sleeps only until the timer is due
    EXPECT_EQ(clock.TickCount(), 300u);
    Event e;
    EXPECT_FALSE(window->PollEvent(e));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(window->KillTimer(800));
    window->WaitEvent(1000);
    // With the timer killed nothing shortens the wait, so the full 1000 ms is added to 300.
    EXPECT_EQ(clock.TickCount(), 1300u);
}

TEST(WindowPumps, NestedPumpsInsideATimerCallbackHandleInputAndOtherTimers) {
    FakeClock clock;
    ScopedClock useClock(clock);
    HeadlessWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{}, error);
    std::vector<EventKind> handled;
    auto handler = [&](const Event& e) { handled.push_back(e.kind); };
    int ticks = 0, runs = 0;
    window->SetTimer(802, 10, [&](uint32_t) { ++ticks; });
    window->SetTimer(800, 300, [&](uint32_t) {
        ++runs;
        // Killing itself first makes this timer fire once only.
        window->KillTimer(800);
        system.PushPointer(EventKind::PointerMove, 1, 2);
        EXPECT_TRUE(PumpOne(*window, handler));
        EXPECT_FALSE(PumpOne(*window, handler));
        const uint32_t before = clock.TickCount();
        EXPECT_FALSE(PumpFor(*window, 32, handler)); // nothing queued: waits on the clock, runs 802 meanwhile
        EXPECT_EQ(clock.TickCount() - before, 32u);
    });
    clock.Advance(300);
    Event e;
    // The pointer event was already taken by the nested pump, so the outer poll has nothing to
    // return.
    EXPECT_FALSE(window->PollEvent(e));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(handled, (std::vector<EventKind>{EventKind::PointerMove}));
    EXPECT_GE(ticks, 3); // 802 was due at 300 (run before 800 or within) and every 10 ms after
    EXPECT_FALSE(window->HasTimer(800));

    // A pass asked to stop early ends at its first wait.
    const uint32_t before = clock.TickCount();
    EXPECT_TRUE(PumpFor(*window, 32, handler, [] { return true; }));
    EXPECT_EQ(clock.TickCount(), before);
    // A predicate that stays false lets the pass run its full 32 ms.
    EXPECT_FALSE(PumpFor(*window, 32, handler, [] { return false; }));
    EXPECT_EQ(clock.TickCount() - before, 32u);
}

TEST(HeadlessWindow, PointerMovesCarryButtonsAndDragsAndUrlsAreRecorded) {
    HeadlessWindowSystem system;
    // Installing the system makes GetWindowSystem and the free OpenUrl reach this instance.
    ScopedWindowSystem installed(system);
    std::string error;
    auto window = GetWindowSystem().CreateWindow(WindowConfig{}, error);
    system.PushPointer(EventKind::PointerMove, 5, 6, mk::kLeftButton | mk::kShift);
    Event e;
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_EQ(e.buttons, mk::kLeftButton | mk::kShift);
    window->StartMoveWithPointer();
    EXPECT_EQ(system.CurrentWindow()->MoveWithPointerStarts(), 1);
    EXPECT_TRUE(OpenUrl("http://www.example.com/"));
    system.failOpenUrl = true;
    EXPECT_FALSE(OpenUrl("http://other/"));
    // The refused address is not recorded.
    EXPECT_EQ(system.OpenedUrls(), (std::vector<std::string>{"http://www.example.com/"}));
}
