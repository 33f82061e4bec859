// The application frame on the headless window system: scripted input, fake clock, captured frames.
#include "gfx/CGfxApplication.h"

#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxSurface.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

CGfxApplicationConfig Config() {
    // Static because the config keeps a pointer to it after this function returns.
    static const int instance = 0;
    CGfxApplicationConfig c;
    c.hInstance = &instance;
    c.title = u"Vexmoor";
    c.frameRate = 60;
    c.flags = 0x1020;
    c.displayMode = 1;
    c.runWhenInactive = 0;
    c.width = 64;
    c.height = 48;
    return c;
}

class TestApp : public CGfxApplication {
public:
    using CGfxApplication::CGfxApplication;

    GfxResult CreateSysMemSurfaces(CGfxDisplay*, const void*) override { return Note("sys"); }
    GfxResult CreateVidMemSurfaces(CGfxDisplay*, const void*) override { return Note("vid"); }
    // The counter, flags and back buffer are stored before the script runs, so onFrame can draw
    // through back and sees frame numbers starting at 1. frameResult is read afterwards.
    GfxResult ProcessNextFrame(CGfxSurface* backBuffer, uint32_t flags) override {
        ++frames;
        frameFlags.push_back(flags);
        back = backBuffer;
        if (onFrame) onFrame(frames);
        return frameResult;
    }
    GfxResult InitInstance() override { return Note("init", initResult); }
    GfxResult ExitInstance() override { return Note("exit"); }
    GfxResult OnMinimize() override { return Note("minimize"); }
    GfxResult OnRestore() override { return Note("restore"); }
    GfxResult KeyDown(int32_t key, const int32_t*) override { return Note("down " + Hex(key)); }
    GfxResult KeyUp(int32_t key, const int32_t*) override { return Note("up " + Hex(key)); }
    GfxResult PenDown(int32_t x, int32_t y) override { return Note("pen down " + Xy(x, y)); }
    GfxResult PenUp(int32_t x, int32_t y) override { return Note("pen up " + Xy(x, y)); }
    GfxResult PenDoubleClick(int32_t x, int32_t y) override { return Note("pen double " + Xy(x, y)); }
    GfxResult PenMove(int32_t x, int32_t y) override { return Note("pen move " + Xy(x, y)); }
    // 0 keeps the window open; the default of 1 lets the close go ahead and ends Run.
    uint32_t OnCloseRequest() override {
        Note("close?");
        return closeAnswer;
    }
    void PostMenuCommandEvent(uint32_t command) override { Note("menu " + std::to_string(command)); }

    // Appends to the shared log and hands back r, so a hook can record its call and choose its
    // result in one expression. The tests compare calls in order.
    GfxResult Note(const std::string& what, GfxResult r = 0) {
        calls.push_back(what);
        return r;
    }
    static std::string Hex(int32_t v) {
        // Eight hex digits and the terminator are the longest output, so 16 bytes are enough. Key
        // 0x7013 becomes "7013".
        char b[16];
        std::snprintf(b, sizeof b, "%x", unsigned(v));
        return b;
    }
    static std::string Xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

    std::vector<std::string> calls;
    std::vector<uint32_t> frameFlags;
    std::function<void(int frame)> onFrame;
    CGfxSurface* back = nullptr;
    int frames = 0;
    GfxResult frameResult = 0, initResult = 0;
    uint32_t closeAnswer = 1;
};

// Member order matters: each scoped installer is declared after the object it refers to, so it is
// constructed later and destroyed earlier. Swapping a pair would hand the installer an object that
// doesn't exist yet.
struct Harness : ::testing::Test {
    FakeClock clock{1000};
    ScopedClock useClock{clock};
    HeadlessWindowSystem system;
    ScopedWindowSystem useSystem{system};

    // Calls after the start-up ones, without the surface hooks.
    static std::vector<std::string> Input(const TestApp& app) {
        std::vector<std::string> out;
        for (const std::string& c : app.calls)
            if (c != "sys" && c != "vid" && c != "init" && c != "exit") out.push_back(c);
        return out;
    }
};

} // namespace

TEST_F(Harness, MissingTitleOrInstanceFailsBeforeAnyWindow) {
    // Pass 0 clears the instance and pass 1 the title; the cast lets one assignment serve both
    // pointers.
    for (int which = 0; which < 2; ++which) {
        CGfxApplicationConfig c = Config();
        (which ? c.title : reinterpret_cast<const VXChar*&>(c.hInstance)) = nullptr;
        TestApp app(c);
        EXPECT_EQ(app.Run(), GFX_E_FAIL);
        EXPECT_EQ(std::u16string(app.GetErrorText()), u"Invalid configuration.");
    }
    EXPECT_EQ(system.WindowsCreated(), 0);
    // One box per refused run, although no window was ever made.
    ASSERT_EQ(system.MessageBoxes().size(), 2u);
    EXPECT_EQ(system.MessageBoxes()[0].caption, u"Error");
}

TEST_F(Harness, RunsFramesThatReachThePresenterAndShutsDownInOrder) {
    TestApp app(Config());
    // Shutdown is called from inside the third frame, yet that frame is still presented, so three
    // hook calls give three captured frames.
    app.onFrame = [&](int frame) {
        VXRect all{0, 0, 64, 48};
        app.back->FillRect(&all, 0x0000FF, 0, nullptr); // red as 0x00BBGGRR
        if (frame == 3) app.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(system.FrameCount(), 3u);
    ASSERT_EQ(system.LastFrame().pixels.size(), 64u * 48u);
    // Pixel 100 is row 1, column 36 of the 64-wide frame. Full red keeps its top five bits, 31,
    // and 31 << 11 is 0xF800.
    EXPECT_EQ(system.LastFrame().pixels[100], 0xF800);
    EXPECT_EQ(app.calls.front(), "init");
    EXPECT_EQ(app.calls.back(), "exit");
    EXPECT_EQ(std::u16string(app.GetClassName()), u"Vexmoor WndCls");
    EXPECT_EQ(system.CurrentWindow(), nullptr); // destroyed
    EXPECT_TRUE(system.MessageBoxes().empty());
    // 60 frames a second: the three frames end on the schedule after the 100 ms start pause.
    EXPECT_EQ(clock.TickCount(), 1000u + 100u + 50u);
}

TEST_F(Harness, KeysCharactersAndFunctionKeysReachTheirHooks) {
    TestApp app(Config());
    app.onFrame = [&](int frame) {
        if (frame == 1) {
            system.PushKey(vk::kLeft, true);
            system.PushKey(vk::kLeft, true, true); // held: auto-repeat is dropped
            system.PushKey(vk::kLeft, false);
            system.PushKey('A', true);            // letters come only as characters
            // Characters are reported through KeyUp alone: 'a' is logged as "up 61" and Backspace
            // as "up 8", with no matching "down".
            system.PushChar(u'a');
            system.PushKey('A', false);
            system.PushChar(8);                   // Backspace as a character
            // Clear and F4 both arrive as key 7015 when pressed, which is why "down 7015" stands
            // twice in the expected list.
            system.PushKey(vk::kClear, true);
            system.PushKey(vk::kClear, false);    // nothing on release
            system.PushKey(vk::kF4, true);
            // These releases map, in this order, to 7015, 7016, 7017, 7018 and 7019.
            for (uint32_t key : {vk::kF4, vk::kF11, vk::kF2, vk::kF3, vk::kDelete}) system.PushKey(key, false);
            system.PushKey(vk::kF11, true);       // function keys act on release only
        }
        // Shutdown waits for the second frame so that the events queued in the first are
        // dispatched before the loop ends.
        if (frame == 2) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    std::vector<std::string> want = {"down 7013", "up 7013", "up 61",   "up 8",    "down 7015", "down 7015",
                                     "up 7015",   "up 7016", "up 7017", "up 7018", "up 7019"};
    EXPECT_EQ(Input(app), want);
}

TEST_F(Harness, ThePointerIsMappedAndMenuCommandsArePassedOn) {
    TestApp app(Config());
    app.onFrame = [&](int frame) {
        if (frame == 1) {
            system.PushPointer(EventKind::PointerDown, 5, 6);
            system.PushPointer(EventKind::PointerMove, 7, 8);
            system.PushPointer(EventKind::PointerUp, 9, 10);
            system.PushPointer(EventKind::PointerDoubleClick, 1, 2);
            // Command 40003 reaches the hook as 3. It is posted after the pointer events but
            // logged ahead of them, so a posted command doesn't wait behind queued input.
            app.PostCommand(40003);
            app.PostCommand(40013); // not a menu command
        }
        if (frame == 2) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    std::vector<std::string> want = {"menu 3", "pen down 5,6", "pen move 7,8", "pen up 9,10", "pen double 1,2"};
    EXPECT_EQ(Input(app), want);
}

TEST_F(Harness, TheCloseBoxAsksTheApplication) {
    TestApp app(Config());
    // Nothing in this test calls Shutdown: the second request, answered with 1, is what ends Run.
    // It is pushed during frame 3, and no fourth frame follows.
    app.closeAnswer = 0; // in game: keep the window while the player is asked
    app.onFrame = [&](int frame) {
        if (frame == 1) system.PushEvent(Event{EventKind::CloseRequest});
        if (frame == 3) {
            app.closeAnswer = 1;
            system.PushEvent(Event{EventKind::CloseRequest});
        }
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(Input(app), (std::vector<std::string>{"close?", "close?"}));
}

TEST_F(Harness, MinimisedItRestsAndComesBackWithTheReactivatedFlag) {
    TestApp app(Config());
    int idleWaits = 0;
    // The loop reaches this callback while it rests. The third wait pushes the Activate event that
    // wakes it; without that event nothing would bring the application back and Run wouldn't
    // return.
    system.onIdleWait = [&] {
        if (++idleWaits == 3) system.PushEvent(Event{EventKind::Activate});
    };
    uint64_t presentsAfterRestore = 0;
    app.onFrame = [&](int frame) {
        // Frame 3 still runs and is shown; the rest comes after it. Frame 4 is therefore the first
        // one after the restore, and frame 5, at index 4, carries the flag.
        if (frame == 2) app.Minimize(); // takes effect after the next frame step
        // Read inside the hook, before frame 4 itself is presented, so the count covers the frames
        // up to the rest.
        if (frame == 4) presentsAfterRestore = system.FrameCount();
        if (frame == 6) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(idleWaits, 3);
    EXPECT_EQ(Input(app), (std::vector<std::string>{"minimize", "restore"}));
    ASSERT_EQ(app.frameFlags.size(), 6u);
    // The step that produces the first frame after the rest raises the flag for the frame
    // after it, once.
    EXPECT_EQ(app.frameFlags[3] & GFX_FRAME_REACTIVATED, 0u);
    EXPECT_EQ(app.frameFlags[4] & GFX_FRAME_REACTIVATED, GFX_FRAME_REACTIVATED);
    EXPECT_EQ(app.frameFlags[5] & GFX_FRAME_REACTIVATED, 0u);
    // Three frames shown before the rest, none during it.
    EXPECT_EQ(presentsAfterRestore, 3u);
    EXPECT_EQ(system.FrameCount(), 6u);
}

TEST_F(Harness, RunWhenInactiveKeepsProducingFramesWithoutFlipping) {
    CGfxApplicationConfig c = Config();
    // With this set, a minimised application goes on calling the frame hook instead of waiting.
    // Frames 1 and 2 are presented, while 3, 4 and 5 run without reaching the presenter.
    c.runWhenInactive = 1;
    TestApp app(c);
    app.onFrame = [&](int frame) {
        if (frame == 1) app.Minimize();
        if (frame == 5) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 5);
    EXPECT_EQ(system.FrameCount(), 2u); // the request takes effect after the second step
}

TEST_F(Harness, SkippedFramesFlipAndPaceWithoutTheHook) {
    TestApp app(Config());
    // A count of zero is refused, here even before Run has started.
    EXPECT_EQ(app.SkipFrames(0), GFX_E_FAIL);
    app.onFrame = [&](int frame) {
        if (frame == 1) {
            // The three skipped frames are presented without calling ProcessNextFrame: frame 1,
            // three skipped and frame 2 make five presents for two hook calls.
            EXPECT_EQ(app.SkipFrames(3), 0);
        }
        if (frame == 2) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 2);
    EXPECT_EQ(system.FrameCount(), 5u);
}

TEST_F(Harness, ALateFrameMarksOnlyTheNextFrame) {
    TestApp app(Config());
    app.onFrame = [&](int frame) {
        // 40 ms is well past the 16.7 ms a frame has at 60 a second. Frame 2 has already received
        // its flags, so the mark lands on frame 3, at index 2, and is gone again by frame 4.
        if (frame == 2) clock.Advance(40);
        if (frame == 4) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    ASSERT_EQ(app.frameFlags.size(), 4u);
    EXPECT_EQ(app.frameFlags[1] & GFX_FRAME_LATE, 0u);
    EXPECT_EQ(app.frameFlags[2] & GFX_FRAME_LATE, GFX_FRAME_LATE);
    EXPECT_EQ(app.frameFlags[3] & GFX_FRAME_LATE, 0u);
}

TEST_F(Harness, ADisplayModeChangeTakesEffectNextStepWithAPointerMove) {
    TestApp app(Config());
    system.SetCursorPosition(10, 20);
    app.onFrame = [&](int frame) {
        // Mode 1 is already the configured mode, yet the request is carried out in full: the
        // surface hooks run a second time and the cursor position is sent as a pointer move.
        if (frame == 1) app.ChangeDisplayMode(1);
        if (frame == 2) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(Input(app), (std::vector<std::string>{"pen move 10,20"}));
    // The surface hooks ran again for the new mode.
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "vid"), 2);
}

TEST_F(Harness, FailuresEndTheLoopAndShowTheirText) {
    {
        TestApp app(Config());
        // A failing frame ends the loop after that one call, but Run still returns 0 and
        // ExitInstance still runs.
        app.frameResult = GFX_E_FAIL;
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.frames, 1);
        EXPECT_EQ(app.calls.back(), "exit");
    }
    {
        TestApp app(Config());
        // When InitInstance fails, neither the surface hooks nor the frame hook is called, but
        // ExitInstance is.
        app.initResult = GFX_E_FAIL;
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.frames, 0);
        EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit"}));
    }
    {
        system.failCreatePresenter = true;
        TestApp app(Config());
        EXPECT_EQ(app.Run(), GFX_E_OUTOFMEMORY);
        // The box list belongs to the fixture and grows across these blocks, so a count of 2 also
        // shows that the two failures above raised no box.
        ASSERT_EQ(system.MessageBoxes().size(), 2u);
        EXPECT_EQ(system.MessageBoxes()[0].text, u"Could not initialize main window.");
        EXPECT_EQ(system.MessageBoxes()[1].text, u"Could not open display.\nError code=0x8007000e.");
        // The window system is shared with the next block, which has to get past creating the
        // presenter to reach its own failure.
        system.failCreatePresenter = false;
    }
    {
        CGfxApplicationConfig c = Config();
        c.displayMode = 3; // not an orientation
        TestApp app(c);
        EXPECT_EQ(app.Run(), GFX_E_BAD_MODE);
        EXPECT_EQ(std::u16string(app.GetErrorText()), u"Could not change display mode.\nError code=0xc8660100.");
    }
}

// Run isn't called here, so the test needs neither the fake clock nor the headless window system.
TEST(CGfxApplication, ErrorTextsAreKeptWithinTheirBuffer) {
    TestApp app(Config());
    // A null text is itself an error, and the message about it replaces the stored text.
    EXPECT_EQ(app.SetErrorText(nullptr, 5), GFX_E_FAIL);
    EXPECT_EQ(std::u16string(app.GetErrorText()), u"Invalid error code description.");
    // For this code the passed text gives way to a built-in one; the comparison covers its first
    // 28 characters, up to and including the opening quote.
    EXPECT_EQ(app.SetErrorText(u"ignored", 0xC8660120), 0);
    EXPECT_EQ(std::u16string(app.GetErrorText()).substr(0, 28), u"Missing or incorrect file: \"");
    std::u16string longText(1200, u'x');
    EXPECT_EQ(app.SetErrorText(longText.c_str(), 0x10), 0);
    // The 1200 characters are cut to the buffer size less one, leaving room for the terminator.
    EXPECT_EQ(std::u16string(app.GetErrorText()).size(), CGfxApplication::kErrorTextSize - 1);

    CGfxApplicationConfig c = Config();
    std::u16string longTitle(300, u't');
    c.title = longTitle.c_str();
    TestApp named(c);
    // The class name is built from the title, so a 300-character title has to be cut in the same
    // way.
    EXPECT_EQ(std::u16string(named.GetClassName()).size(), CGfxApplication::kTextSize - 1);
}

TEST_F(Harness, FullScreenByApplyWindowModeScalesThePointerToTheFrame) {
    CGfxApplicationConfig c = Config();
    c.width = 1024;
    c.height = 768;
    TestApp app(c);
    app.onFrame = [&](int frame) {
        if (frame == 1) {
            EXPECT_EQ(app.ApplyWindowMode(true), 0);
            EXPECT_TRUE(app.GetWindow()->IsFullScreen());
            EXPECT_EQ(app.GetConfig().zoomWidth, 1920);
            // On the 1920 by 1080 screen the point scales to 960 * 1024 / 1920 = 512 and 540 * 768
            // / 1080 = 384. It is dispatched before frame 2 leaves full screen, so the zoom still
            // applies.
            system.PushPointer(EventKind::PointerDown, 960, 540); // the screen's centre
        }
        if (frame == 2) {
            EXPECT_EQ(app.ApplyWindowMode(false), 0);
            EXPECT_FALSE(app.GetWindow()->IsFullScreen());
            int x = 0, y = 0;
            app.GetWindow()->GetPosition(x, y);
            // Back in a window, the 1024 by 768 frame is centred at 448, 156, and pointer
            // positions pass through unscaled.
            EXPECT_EQ(x, (1920 - 1024) / 2);
            EXPECT_EQ(y, (1080 - 768) / 2);
            system.PushPointer(EventKind::PointerDown, 100, 200);
        }
        if (frame == 3) app.Shutdown();
    };
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(Input(app), (std::vector<std::string>{"pen down 512,384", "pen down 100,200"}));
}
