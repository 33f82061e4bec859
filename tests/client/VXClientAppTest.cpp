// The client application and its manager out of game, on the headless window system with a fake
// clock: start-up and the first frame, the event pump, input hooks, sound, screenshots, the UI and
// script hosts, and the connection's frames.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/VXClientFunctions.h"
#include "client/net/VXNetConnection.h"
#include "core/VXText.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "resources/VXFontManager.h"
#include "resources/VXSoundDevice.h"
#include "resources/VXSurfaceHolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::ClientHarness;
using vxtest::InstallationSpec;

namespace {

// A second page to land on, so a test can tell a page change from staying on page 1; its one label
// gives it nothing to type into.
const char kPage2[] = "Page:2;1024X768;\"Two\"\n\tLabel:21;0,0,100,20;Attr:3;\n";

// Page 1 with an edit box beside the label and button, so Tab has somewhere to go.
std::string FocusPage() {
    // The added lines carry on page 1's control list, so each starts with a tab, as the label line
    // of kPage2 does. With two editors there is a control for Tab to move to whichever one has the
    // focus.
    return vxtest::TinyLogonPage() + "\tEditor:13;100,150,200,24;Attr:7;\n\tEditor:14;100,250,200,24;Attr:7;\n";
}

// Both pages are installed for every test here, so only the script and the install configuration
// vary. A test that changes page relies on page 2 being present.
InstallationSpec Spec(const std::string& script, const std::string& config = "") {
    InstallationSpec spec;
    spec.pages = {{1, FocusPage()}, {2, kPage2}};
    spec.script = script;
    spec.installConfig = config;
    return spec;
}

// Wraps one script event. The head is the kind and id, then one name per parameter: "1,3,p"
// answers kind 1, id 3 posted with exactly one value. The result ends in a newline, so several
// events can be joined by adding the strings.
std::string Event(const std::string& head, const std::string& body) {
    return "[EVENT]\n" + head + "\n[START]\n" + body + "\n[END]\n";
}

// An empty list posts an event with count 0. A failed ASSERT in here returns from this helper
// only, so the calling test records the failure and still runs on.
void PostInts(VXSimulationClientManager& c, uint32_t kind, uint32_t id, std::vector<int32_t> v) {
    ASSERT_EQ(c.PostEventWithParams(kind, id, uint32_t(v.size()), v.data()), VX_OK);
}

// The fake clock moves on inside the script, as a slow handler would.
platform::FakeClock* g_clock = nullptr;
// The engine takes a plain function, which cannot capture the test's harness, so the clock is
// reached through g_clock. That pointer must be set before a script calls this function.
uint32_t Spend20(int32_t, VXMsgParam*) {
    g_clock->Advance(20);
    return 0;
}

} // namespace

TEST(ClientStart, FirstFrameOpensPage1AndAppliesTheFullScreenWish) {
    // The first pass has no full-screen wish and the second has FULLSCREEN = 1; the rest must come
    // out the same in both.
    for (int full = 0; full < 2; ++full) {
        SCOPED_TRACE(full);
        ClientHarness h(Spec("", full ? "[1]\nName = install\nFULLSCREEN = 1\n[END]\n" : ""));
        ASSERT_EQ(h.Start(), 0);
        // Start opens no page by itself. Page 1 appears during the first frame, so tests that need
        // a page step one frame after Start.
        EXPECT_EQ(h.UI().pageId, 0u);
        h.Frame();
        EXPECT_EQ(h.UI().pageId, 1u);
        EXPECT_EQ(h.system.CurrentWindow()->IsFullScreen(), full == 1);
        EXPECT_EQ(h.app->GetFrameCounter(), 1u);
        EXPECT_EQ(h.Client().GetFrameCounter(), 1u);
        // The holder only wraps the display's own back buffer, and the user interface draws
        // through that same holder, so all three must name one surface.
        EXPECT_TRUE(h.app->GetBackBufferHolder()->IsBorrowed());
        EXPECT_EQ(h.app->GetBackBufferHolder()->GetSurface(), h.app->GetDisplay()->GetBackBuffer());
        EXPECT_NE(VXClientGetLargeFont(), nullptr);
        EXPECT_EQ(h.UI().surface, h.app->GetBackBufferHolder());
        // The memory level is polled on the very first update and every 100th after.
        h.Frames(100);
        // One frame and then 100 more make 101 updates, with polls on update 1 and update 101.
        EXPECT_EQ(h.Client().GetCounters().memoryPolls, 2u);
    }
}

TEST(ClientStart, TheScriptSwitchesFullScreenOnceOnTheNextFrame) {
    // Event 60 asks for the switch and event 61 reads the state back; the function's result is
    // then found in global 1.
    ClientHarness h(Spec(Event("1,60", "CALL VXSetFullScreenStatus 1") + Event("1,61", "CALL VXGetFullScreenStatus")));
    ASSERT_EQ(h.Start(), 0);
    h.Frames(2);
    EXPECT_FALSE(h.system.CurrentWindow()->IsFullScreen());
    PostInts(h.Client(), 1, 60, {});
    h.Frame(); // the event runs after this frame's switch point
    EXPECT_FALSE(h.system.CurrentWindow()->IsFullScreen());
    // The script call only marks the change as pending. The next frame carries it out and clears
    // the mark, so the switch happens once and not again on later frames.
    EXPECT_EQ(h.Client().GetConfig().fullScreenChangePending, 1u);
    h.Frame();
    EXPECT_TRUE(h.system.CurrentWindow()->IsFullScreen());
    EXPECT_EQ(h.Client().GetConfig().fullScreenChangePending, 0u);
    PostInts(h.Client(), 1, 61, {});
    h.Frame();
    EXPECT_EQ(h.Global(1), 1);
}

TEST(ClientStart, AFailedInitEndsWithTheErrorBox) {
    // Only Init differs from the real manager, so the start-up path up to and after the failure is
    // the normal one.
    struct FailingClient : VXSimulationClientManager {
        VXResult Init() override { return VX_E_OUT_OF_MEMORY; }
    };
    ClientHarness h(Spec(""));
    h.Create(new FailingClient);
    EXPECT_LT(h.Start(), 0);
    // The boxes are counted after Stop, so the single box expected covers the whole run, shutdown
    // included.
    h.Stop();
    ASSERT_EQ(h.system.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.system.MessageBoxes()[0].caption, u"Error");
    EXPECT_NE(h.system.MessageBoxes()[0].text.find(u"0x10001"), std::u16string::npos);
}

TEST(ClientStart, FunctionsAreRegisteredInTheirOrder) {
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    VXSEDEL& engine = h.Client().GetScriptEngine();
    // The engine numbers functions from 1 while the table starts at 0: function 53 is entry 52.
    // The spots check both sides, so inserting a function in the middle shifts every later index
    // and fails here.
    ASSERT_EQ(engine.GetFunctionCount(), 53);
    const std::pair<int, const char16_t*> spots[] = {{1, u"ClientUseSkill"},        {15, u"VXGetKeyboradStatus"},
                                                     {24, u"SaveScreen"},            {33, u"VXAddUITimerEvent"},
                                                     {42, u"VXGotoLogonForm"},       {49, u"VXScriptGetBindData"},
                                                     {53, u"VXSetFullScreenStatus"}};
    for (auto [index, name] : spots) {
        EXPECT_EQ(engine.FindFunctionByName(name), index) << index;
        EXPECT_EQ(std::u16string(VXClientFunctions()[index - 1].name), name);
    }
}

TEST(ClientStart, DestructionSavesTheUserAndOptionsFiles) {
    std::string folder;
    {
        // The inner block exists to run the harness's destructor before the last two checks. The
        // folder's path is copied out because the harness's own string is gone by then.
        ClientHarness h(Spec(""));
        folder = h.folder;
        ASSERT_EQ(h.Start(), 0);
        h.Frame();
        h.Stop();
        // Stopping does not write the options file. It appears only once the block has ended and
        // the objects are destroyed.
        EXPECT_FALSE(fs::exists(fs::path(folder) / "VEXClientConfig.s04"));
    }
    EXPECT_TRUE(fs::exists(fs::path(folder) / "VEXClientUser.s04"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "VEXClientConfig.s04"));
}

// ---- the event pump ----

TEST(ClientEvents, ScriptFirstThenTheUserInterface) {
    struct Case {
        const char* name;
        std::string script;
        bool runs;    // the script's event ran (#5 = 1)
        bool uiActs;  // the built-in handler went to page 2
    };
    // Global 5 shows that the script ran and page 2 shows that the client acted, so the two can be
    // told apart. The script is offered the event first: a match keeps it from the client unless
    // the script ends with BREAK, in which case both act. One value posted to an event declared
    // with two parameters is no match.
    const Case cases[] = {
        {"taken by the script", Event("1,3,p", "#5 = 1"), true, false},
        {"no such script event", Event("1,4,p", "#5 = 1"), false, true},
        {"count mismatch", Event("1,3,a,b", "#5 = 1"), false, true},
        {"break leaves it to the client", Event("1,3,p", "#5 = 1\nBREAK"), true, true},
        {"no script at all", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so neither global 5 nor the open page carries over from the
        // case before.
        ClientHarness h(Spec(c.script));
        ASSERT_EQ(h.Start(), 0);
        h.Frame();
        PostInts(h.Client(), 1, 3, {2}); // "go to page 2"
        h.Frame();
        EXPECT_EQ(h.Global(5), c.runs ? 1 : 0);
        EXPECT_EQ(h.UI().pageId, c.uiActs ? 2u : 1u);
        EXPECT_EQ(h.Client().GetQueuedEventCount(), 0u);
    }
}

TEST(ClientEvents, InputIsOfferedAsKind4WithItsCodeAsTheCount) {
    // An event (4, 0) without parameters never matches: the count offered is the input's code.
    ClientHarness h(Spec(Event("4,0", "#5 = 1")));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXUIObject* before = h.UI().focus;
    h.system.PushChar(u'\t');
    // Pumping only queues the input; nothing acts on it until the next frame. That gap lets the
    // test look at the queued event, which must be done before Frame empties the queue.
    h.PumpInput();
    ASSERT_EQ(h.Client().GetQueuedEventCount(), 1u);
    const VXEvent* queued = h.Client().PeekEvent(0);
    EXPECT_EQ(queued->Kind(), VX_EVENT_INPUT);
    EXPECT_EQ(queued->Id(), 0u);
    VXUserEvent* input = nullptr;
    queued->GetUserEvent(&input);
    ASSERT_NE(input, nullptr);
    // A typed character arrives as a key-up whose key is the character's code, here 9 for Tab.
    EXPECT_EQ(input->code, VX_INPUT_KEY_UP);
    EXPECT_EQ(input->key, 9u);
    h.Frame();
    EXPECT_EQ(h.Global(5), 0);
    EXPECT_NE(h.UI().focus, before); // Tab reached the user interface
    EXPECT_NE(h.UI().focus, nullptr);
}

// Eight inputs go in and seven events come out, in the order they were pushed, because the
// repeated key-down is dropped. No frame is stepped after the pump, so all of them are still there
// to be peeked at.
TEST(ClientEvents, InputHooksQueueOneEventEach) {
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    h.system.PushPointer(platform::EventKind::PointerDown, 30, 40, platform::mk::kLeftButton);
    h.system.PushPointer(platform::EventKind::PointerMove, 31, 41, platform::mk::kLeftButton);
    h.system.PushPointer(platform::EventKind::PointerUp, 32, 42);
    h.system.PushKey(platform::vk::kUp, true);
    h.system.PushKey(platform::vk::kUp, true, true); // a repeat reaches no hook
    h.system.PushKey(platform::vk::kUp, false);
    h.system.PushKey(platform::vk::kF11, false);
    h.system.PushChar(u'a');
    h.PumpInput();
    struct Want {
        uint32_t code;
        int32_t x, y;
        uint32_t key;
    };
    // Pointer events carry a position and key 0, key events carry a key and position 0, 0.
    // Platform key codes are translated to the client's own, and the typed 'a' comes as a key-up.
    const Want want[] = {{VX_INPUT_POINTER_DOWN, 30, 40, 0}, {VX_INPUT_POINTER_MOVE, 31, 41, 0},
                         {VX_INPUT_POINTER_UP, 32, 42, 0},   {VX_INPUT_KEY_DOWN, 0, 0, VX_KEY_UP},
                         {VX_INPUT_KEY_UP, 0, 0, VX_KEY_UP}, {VX_INPUT_KEY_UP, 0, 0, VX_KEY_F11},
                         {VX_INPUT_KEY_UP, 0, 0, 'a'}};
    // The count is asserted first so that the index in the loop below is valid for every
    // PeekEvent.
    ASSERT_EQ(h.Client().GetQueuedEventCount(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        VXUserEvent* input = nullptr;
        h.Client().PeekEvent(i)->GetUserEvent(&input);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->code, want[i].code) << i;
        EXPECT_EQ(input->x, want[i].x) << i;
        EXPECT_EQ(input->y, want[i].y) << i;
        EXPECT_EQ(input->key, want[i].key) << i;
    }
}

TEST(ClientEvents, A1024QueueIsHandledA1025QueueIsDropped) {
    // The limit is on the whole queue at the start of handling. At 1024 every event runs in one
    // frame; one more and none runs, the queue is emptied and all 1025 are counted as discarded.
    // The fake clock stands still while these events run, so the time limit on handling plays no
    // part.
    for (int n : {1024, 1025}) {
        SCOPED_TRACE(n);
        ClientHarness h(Spec(Event("1,50", "#7 = #7 + 1")));
        ASSERT_EQ(h.Start(), 0);
        h.Frame();
        // The script adds to global 7, so it is given an integer 0 to start from.
        h.Client().GetScriptGlobals()[7].SetInteger(0);
        for (int i = 0; i < n; ++i)
            PostInts(h.Client(), 1, 50, {});
        h.Frame();
        EXPECT_EQ(h.Global(7), n == 1024 ? 1024 : 0);
        EXPECT_EQ(h.Client().GetQueuedEventCount(), 0u);
        EXPECT_EQ(h.Client().GetCounters().eventsDiscarded, n == 1024 ? 0u : 1025u);
    }
}

TEST(ClientEvents, HandlingStopsOnceMoreThan50msHavePassed) {
    ClientHarness h(Spec(Event("1,50", "#7 = #7 + 1\nCALL Spend20")));
    ASSERT_EQ(h.Start(), 0);
    // The clock belongs to the harness, so the pointer is set before the first event can run and
    // cleared again before the harness goes away.
    g_clock = &h.clock;
    h.Client().GetScriptEngine().AddFunction(u"Spend20", Spend20);
    ASSERT_EQ(h.Client().LoadClientScript(), VX_OK); // names are bound when the script loads
    h.Frame();
    h.Client().GetScriptGlobals()[7].SetInteger(0);
    for (int i = 0; i < 10; ++i)
        PostInts(h.Client(), 1, 50, {});
    // Checked before each event: 0, 20 and 40 ms pass, 60 ms does not.
    h.Frame();
    // Three events run and seven stay queued; events cut off by the time limit are put off, not
    // discarded.
    EXPECT_EQ(h.Global(7), 3);
    EXPECT_EQ(h.Client().GetQueuedEventCount(), 7u);
    // The time limit starts afresh each frame, so the seven left go as 3, 3 and 1, which brings
    // the total to 10.
    h.Frames(3);
    EXPECT_EQ(h.Global(7), 10);
    g_clock = nullptr;
}

TEST(ClientEvents, MenuCommandsAndTheCloseBoxOutOfGame) {
    ClientHarness h(Spec(Event("1,193,a,b", "#8 = $1\n#9 = $2")));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    // A menu command reaches the script as event (1, 193) with two values: command 40003 arrives
    // as 3, followed by the id of the open page.
    h.app->PostCommand(40003);
    h.Frame();
    EXPECT_EQ(h.Global(8), 3);
    EXPECT_EQ(h.Global(9), 1); // the open page
    EXPECT_FALSE(h.app->IsQuitting());
    platform::Event close;
    close.kind = platform::EventKind::CloseRequest;
    h.system.PushEvent(close);
    // The close request is acted on inside the pump: no frame is needed and no event is queued for
    // the script to take.
    h.PumpInput();
    EXPECT_TRUE(h.app->IsQuitting()); // out of game the window closes at once
    EXPECT_EQ(h.Client().GetQueuedEventCount(), 0u);
}

TEST(ClientEvents, PostEventWithParamsBuildsIntegers) {
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    // No frame follows, so the event stays in the queue and its parameters can be read back.
    // Positions count from 0, so At(1) is the second value, -2.
    PostInts(h.Client(), 3, 19, {7, -2});
    const VXEvent* e = h.Client().PeekEvent(0);
    ASSERT_NE(e, nullptr);
    VXMsgParamList* list = nullptr;
    e->GetParamList(&list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->At(1)->GetWordInt(), -2);
    EXPECT_EQ(h.Client().PostEventWithParams(1, 1, 2, nullptr), VX_E_BAD_ARG);
    EXPECT_EQ(h.Client().PostEvent(nullptr), VX_E_BAD_ARG);
    // Still only the event posted first: neither of the two refused calls left anything in the
    // queue.
    EXPECT_EQ(h.Client().GetQueuedEventCount(), 1u);
}

// ---- sound ----

TEST(ClientSound, AFailedOpenOnlySilencesTheClient) {
    ClientHarness h(Spec(""));
    // Set before Create and Start, so that the attempt to open the device already sees it.
    h.failSoundOpen = true;
    h.Create();
    ASSERT_EQ(h.Start(), 0);
    h.Frames(3);
    // Page 1 opens as usual although nothing is mixed and no buffer ever reaches the sink.
    EXPECT_EQ(h.UI().pageId, 1u);
    EXPECT_FALSE(h.Client().GetSoundDevice()->IsOpen());
    EXPECT_EQ(h.Client().GetCounters().mixed, 0u);
    EXPECT_TRUE(h.sink->Buffers().empty());
}

TEST(ClientSound, AtMostSixBuffersAreMixedInOneFrame) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate);
        ClientHarness h(Spec(""));
        h.playImmediately = immediate; // a sink that never runs out of free buffers
        h.Create();
        ASSERT_EQ(h.Start(), 0);
        h.Frame();
        // The counter is for the current frame, not a running total. The ordinary sink takes six
        // buffers and has none free on the second frame, so the counter falls to 0 and the sink
        // holds 6. The immediate sink frees them at once, so only the limit of six per frame holds
        // it back: 6 and 6, 12 in all.
        EXPECT_EQ(h.Client().GetCounters().mixed, 6u);
        h.Frame();
        EXPECT_EQ(h.Client().GetCounters().mixed, immediate ? 6u : 0u);
        EXPECT_EQ(h.sink->Buffers().size(), immediate ? 12u : 6u);
    }
}

TEST(ClientSound, VolumesFollowTheScriptGlobals) {
    struct Case {
        int32_t sound, music, soundOn, musicOn;
        uint32_t effect, musicVolume;
    };
    // Globals 79 and 80 are the effect and music volumes, 81 and 82 their switches. A switch at 0
    // gives volume 0 whatever the volume global says, and does not touch the other channel: 8000
    // and 9000 with effects off give 0 and 9000.
    const Case cases[] = {{16384, 16384, 1, 1, 16384, 16384}, {8000, 9000, 1, 1, 8000, 9000},
                          {8000, 9000, 0, 1, 0, 9000},       {8000, 9000, 1, 0, 8000, 0}};
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    for (const Case& c : cases) {
        VXMsgParam* g = h.Client().GetScriptGlobals();
        g[79].SetInteger(c.sound);
        g[80].SetInteger(c.music);
        g[81].SetInteger(c.soundOn);
        g[82].SetInteger(c.musicOn);
        // The device picks the globals up during a frame, so the new volumes can be read only
        // after stepping one. Each case writes all four globals, which is why one harness serves
        // them all.
        h.Frame();
        EXPECT_EQ(h.Client().GetSoundDevice()->GetEffectVolume(), c.effect);
        EXPECT_EQ(h.Client().GetSoundDevice()->GetMusicVolume(), c.musicVolume);
    }
}

TEST(ClientSound, MissingFilesAndMusicId0) {
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    uint32_t handle = 0;
    EXPECT_EQ(h.Client().PlaySoundFile(4, 0, &handle, 0, 16384, 0), VX_E_SOUND_FILE_MISSING);
    EXPECT_EQ(h.Client().PlayMusic(5, 16384, 1), VX_E_SOUND_FILE_MISSING);
    // The requested id is kept even though its file was missing, so the id alone does not tell
    // that music is playing.
    EXPECT_EQ(h.Client().GetMusicId(), 5u);
    EXPECT_EQ(h.Client().PlayMusic(0, 16384, 1), VX_OK); // only stops
    EXPECT_EQ(h.Client().GetMusicHandle(), 0u);
}

// ---- screenshots ----

TEST(ClientScreenshot, ThePageScriptSavesTheScreenAndShotsOfOneSecondAreKept) {
    // Page 1's opening posts (1, 100); the script answers with SaveScreen.
    ClientHarness h(Spec(Event("1,100", "CALL SaveScreen")));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    // Copied into a string of its own, because each later shot replaces the path the client
    // reports.
    const std::string first = h.Client().GetLastScreenshot();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fs::path(first).parent_path().filename(), "Screenshot");
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(first.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    CGfxImage image;
    ASSERT_EQ(DecodePngImage(bytes.data(), bytes.size(), image), 0);
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);

    std::tm when{};
    // tm_mon counts from 0, so 11 is written as 12 in the file name, and single digits are padded:
    // hour 9 becomes 09.
    when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 12, when.tm_hour = 9, when.tm_min = 5, when.tm_sec = 7;
    ASSERT_EQ(h.Client().SaveScreenAt(when), VX_OK);
    const std::string a = h.Client().GetLastScreenshot();
    // The same second again. The second shot gets the ending _2 and the first file stays.
    ASSERT_EQ(h.Client().SaveScreenAt(when), VX_OK);
    const std::string b = h.Client().GetLastScreenshot();
    EXPECT_EQ(fs::path(a).filename(), "20261212090507.png");
    EXPECT_EQ(fs::path(b).filename(), "20261212090507_2.png");
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}

// ---- hosts ----

TEST(ClientHosts, TheUIHostServesGlobalsTablesAndStringsAndNoWorld) {
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    VXUIHost& host = VXUIGetHost();
    // This points at the live globals. What is written through it is seen by the host, and what
    // the host writes is read back through it further down.
    VXMsgParam* g = h.Client().GetScriptGlobals();
    g[40].SetInteger(12);
    g[41].SetString(u"hello");

    struct Case {
        uint32_t kind, property;
        bool found;
        int32_t value;
        const char16_t* text;
    };
    // A number can also be read as text, 12 as "12". Global 41 holds text, and asking it for an
    // integer still succeeds with -1 in v. Index 256 is refused by both calls, and so are the
    // actor, target and object kinds, since there is no world out of game.
    const Case cases[] = {
        {VX_DATAREF_GLOBAL, 40, true, 12, u"12"},       {VX_DATAREF_GLOBAL, 41, true, -1, u"hello"},
        {VX_DATAREF_GLOBAL, 256, false, 0, nullptr},    {VX_DATAREF_ACTOR, 1002, false, 0, nullptr},
        {VX_DATAREF_TARGET, 1002, false, 0, nullptr},   {VX_DATAREF_OBJECT, 1002, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        VXScriptDataRef ref;
        ref.Set(c.kind, 0, c.property, 0);
        int32_t v = -1;
        EXPECT_EQ(host.GetDataInteger(ref, &v) == VX_OK, c.found);
        if (c.found) {
            EXPECT_EQ(v, c.value);
        }
        const VXChar* text = nullptr;
        EXPECT_EQ(host.GetDataString(ref, &text) == VX_OK, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(std::u16string(text), c.text);
        }
    }
    VXScriptDataRef ref;
    ref.Set(VX_DATAREF_GLOBAL, 0, 42, 0);
    EXPECT_EQ(host.SetDataInteger(ref, 9), VX_OK);
    EXPECT_EQ(g[42].GetWordInt(), 9);

    // Tables are numbered up to 15: the host hands out the client's own table there and null for
    // 16.
    EXPECT_EQ(host.GetParamTable(15), h.Client().GetParamTable(15));
    EXPECT_EQ(host.GetParamTable(16), nullptr);
    ASSERT_EQ(host.GetParamTable(3)->Allocate(2, 2), VX_OK);
    host.ClearParamTable(3);
    host.ClearParamTable(99); // ignored
    EXPECT_EQ(host.GetLockedTargetId(), 0u);
    uint32_t state = 0;
    EXPECT_EQ(host.GetObjectState(5, &state), VX_E_NOT_FOUND);
    EXPECT_EQ(host.GetSharedEventArgument(), h.Client().GetSharedEventArgument());
    host.SetItemCooldown(100, 1500);
    uint32_t start = 0, duration = 0;
    host.GetItemCooldown(&start, &duration);
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(duration, 1500u);
    VXString missing;
    EXPECT_FALSE(host.GetClientString(50050, &missing));
    EXPECT_FALSE(host.IsSoftKeyboardOn());
    // The host looks at the configuration on each call, so the change shows at once without a
    // frame.
    h.Client().GetConfig().softKeyboard = 1;
    EXPECT_TRUE(host.IsSoftKeyboardOn());
}

TEST(ClientHosts, TheScriptReadsAndWritesControlTexts) {
    // The order of the two lines matters: the old text of control 11 is saved in global 3 before
    // the second line overwrites it.
    ClientHarness h(Spec(Event("1,70", "#3 = @U11\n@U11 = 'typed'")));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    PostInts(h.Client(), 1, 70, {});
    h.Frame();
    const VXChar* t = nullptr;
    ASSERT_TRUE(h.Client().GetScriptGlobals()[3].GetString(&t));
    EXPECT_EQ(std::u16string(t), u"Vexmoor");
    const VXChar* now = h.UI().FindControl(11)->GetText();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::u16string(now), u"typed");
}

// ---- the connection ----

TEST(ClientNet, FramesAreCutEveryFifthFrameAndALostLinkGoesBackToPage1) {
    vxtest::GameServer server;
    // Garbage, a frame with a bad body sum between two good ones, then the link closes.
    ASSERT_TRUE(server.Start("client-frames", R"({"connections": [[
        {"garbage": "0102030405"},
        {"send": {"id": 16384, "body": "01000000"}},
        {"send": {"id": 16385, "body": "02000000", "bad_body_sum": true}},
        {"send": {"id": 16386, "body": "03000000"}},
        {"sleep_ms": 300},
        {"close": true}]]})"));
    ClientHarness h(Spec(""));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    // The client leaves page 1 before connecting; otherwise the return to page 1 after the lost
    // link could not be seen.
    h.UI().LoadPage(2);
    VXNetEndpoint endpoint;
    const char16_t* address = u"127.0.0.1";
    for (int i = 0; address[i]; ++i)
        endpoint.address[i] = address[i];
    endpoint.port = server.Port();
    ASSERT_EQ(h.Client().GetConnection()->Connect(endpoint), VX_OK);
    // Bytes arrive in real time; frames are stepped until both good frames were cut.
    EXPECT_TRUE(h.StepUntil([&] { return h.Client().GetCounters().frames == 2; }));
    // Stepping stops on the first frame that shows both good frames, and received bytes are cut
    // only on every fifth frame, so the counter must be a multiple of 5 here.
    EXPECT_EQ(h.Client().GetFrameCounter() % 5, 0u);
    // Neither the garbage nor the frame with the bad sum ended the link: the third frame sent was
    // still received. The server waits 300 ms before closing, which leaves time to find page 2
    // still open.
    EXPECT_EQ(h.UI().pageId, 2u);
    EXPECT_TRUE(h.StepUntil([&] { return h.UI().pageId == 1; }));
    EXPECT_FALSE(h.Client().GetConnection()->IsOpen());
}
