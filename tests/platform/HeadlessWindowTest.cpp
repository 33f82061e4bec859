/*
 * Drives the window system that needs no screen: tests queue input on the system object, poll it
 * from the window, and read back what was presented or shown. Time comes from a fake clock where
 * waiting matters, so no test really sleeps for it. Code that goes through the platform's free
 * functions reaches the test's own system only while a ScopedWindowSystem is in place.
 */
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"

#include <gtest/gtest.h>

using namespace platform;

// Posted events overtake scripted input: the key is queued first and the request posted last, yet
// the request is polled first. Scripted events keep their own order, key before character.
TEST(HeadlessWindow, ScriptedInputArrivesInOrderAfterPostedEvents) {
    HeadlessWindowSystem system;
    ScopedWindowSystem installed(system);
    system.PushKey(vk::kLeft, true); // queued before the window exists
    std::string error;
    auto window = GetWindowSystem().CreateWindow(WindowConfig{u"T", 320, 200}, error);
    ASSERT_TRUE(window);
    system.PushChar(u'a');
    Event posted;
    posted.kind = EventKind::MinimizeRequest;
    window->PostEvent(posted);

    Event e;
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_EQ(e.kind, EventKind::MinimizeRequest);
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.key, vk::kLeft);
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_EQ(e.kind, EventKind::Char);
    EXPECT_EQ(e.key, u'a');
    EXPECT_FALSE(window->PollEvent(e));
}

TEST(HeadlessWindow, WaitingSleepsOnTheClockOnlyWhenNothingIsWaiting) {
    FakeClock clock;
    ScopedClock useClock(clock);
    HeadlessWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{}, error);
    // The whole 250 ms pass only because creating the window left no event waiting. The second
    // wait finds the pointer move and must leave the clock at 250.
    window->WaitEvent(250);
    EXPECT_EQ(clock.TickCount(), 250u);
    system.PushPointer(EventKind::PointerMove, 3, 4);
    window->WaitEvent(250);
    EXPECT_EQ(clock.TickCount(), 250u);
}

TEST(HeadlessWindow, PresenterCapturesFramesWithTheirPitch) {
    HeadlessWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{}, error);
    auto presenter = window->CreatePresenter(3, 2, PixelFormat::Rgb555, false);
    ASSERT_TRUE(presenter);
    uint64_t seen = 0;
    system.onPresent = [&](uint64_t n) { seen = n; };
    // Rows of 4 pixels, the last one padding that must not reach the frame.
    const uint16_t pixels[8] = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xBEEF};
    ASSERT_TRUE(presenter->Present(pixels, 8));
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(system.LastFrame().pixels, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(system.LastFrame().format, PixelFormat::Rgb555);
    // The pitch counts bytes: a row of 3 pixels needs 6, so 4 is too short, while the 8 above is 4
    // pixels with one of padding.
    EXPECT_FALSE(presenter->Present(pixels, 4)); // a pitch shorter than a row is refused
}

TEST(HeadlessWindow, MessageBoxesAreRecorded) {
    HeadlessWindowSystem system;
    ScopedWindowSystem installed(system);
    ShowMessageBox(nullptr, u"Error", u"Could not open display.");
    ASSERT_EQ(system.MessageBoxes().size(), 1u);
    EXPECT_EQ(system.MessageBoxes()[0].caption, u"Error");
    EXPECT_EQ(system.MessageBoxes()[0].text, u"Could not open display.");
}

TEST(HeadlessWindow, MinimiseReportsOnceAndActivationRestores) {
    HeadlessWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{}, error);
    auto* headless = system.CurrentWindow();
    window->Minimize();
    // Already minimised, so this call must add no second event; the poll after the first one finds
    // the queue empty.
    window->Minimize();
    Event e;
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_EQ(e.kind, EventKind::Minimized);
    EXPECT_FALSE(window->PollEvent(e));
    EXPECT_TRUE(headless->Minimized());
    // The window's state is looked at after the activation has been polled, so a test that checks
    // it must take the event out first.
    system.PushEvent(Event{EventKind::Activate});
    ASSERT_TRUE(window->PollEvent(e));
    EXPECT_FALSE(headless->Minimized());
}
