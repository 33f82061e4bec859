// Handlers that change the page while the manager is still walking it: a user callback, a
// posted command the host handles at once, a bound value read while drawing. Run under
// AddressSanitizer, a control freed under a walk shows as a use after free.
#include "tests/ui/UIPageFixture.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <algorithm>
#include <functional>

namespace {

// Ids 3, 5, 6, 14, 15 and 16 come back on page 2, so a walk that looked up the old page's
// children by identifier would reach the new page's controls.
constexpr char kPage1[] =
    "Page:1;1024X768;\"P\"\n"
    ".PageMusic:4\n"
    "\tAnimation:5;0,0,400,400;Attr:3;\n"
    "\t\tAnimation:6;100,100,50,50;Attr:3;\n"
    "\tAniButton:2;500,100,50,50;Attr:3;\n"
    "\t.EventOnClick:SendEvt(1,3,2)\n"
    "\tAnimation:3;500,300,80,20;Attr:3;\n"
    "\tAnimation:14;0,500,300,200;Attr:3;\n"
    "\t\tCheckBox:15;0,500,20,20;Attr:3;\n"
    "\t\tCheckBox:16;30,500,20,20;Attr:3;\n"
    "\tAnimation:10;600,600,100,100;Attr:0x23;\n"
    "\t\tAnimation:11;610,610,20,20;Attr:3;\n"
    "\tAnimation:12;800,0,100,100;Attr:0x61;\n"
    "\t\tAnimation:13;810,10,20,20;Attr:3;\n"
    "\tCheckBox:17;700,0,20,20;Attr:0x23;\n"
    "\tCheckBox:18;740,0,20,20;Attr:0x23;\n";

// Controls 2, 10 to 13, 17 and 18 are absent here, which lets OnPage2 tell the pages apart even
// though 5 is on both. The music number differs from page 1's as well, so the recorded music calls
// show which page started its own.
constexpr char kPage2[] =
    "Page:2;1024X768;\"Q\"\n"
    ".PageMusic:8\n"
    "\tAnimation:5;0,0,400,400;Attr:3;\n"
    "\t\tAnimation:6;100,100,50,50;Attr:3;\n"
    "\tAnimation:3;500,300,80,20;Attr:3;\n"
    "\tAnimation:14;0,500,300,200;Attr:3;\n"
    "\t\tCheckBox:15;0,500,20,20;Attr:3;\n"
    "\t\tCheckBox:16;30,500,20,20;Attr:3;\n";

// A host that hands every posted command straight back to the manager, as a client dispatching
// within the post would, and lets a test act when a bound value is read or written.
class DispatchingHost : public UIFakeHost {
public:
    using UIFakeHost::UIFakeHost;
    // With dispatch on, a client command is handled first and recorded only afterwards, so by the
    // time it appears in the posted list the page may already have changed. Kind and id are copied
    // out before the event goes to the base class, and onPost gets just these copies.
    void PostEvent(VXEvent* event) override {
        uint32_t kind = event->Kind();
        if (dispatch && ui && kind == VX_EVENT_CLIENT) {
            int handled = 0;
            ui->HandleCommand(event, &handled);
            // This runs before the post returns to the manager, so the new page's controls are
            // already recording when the interrupted walk goes on.
            if (afterDispatch)
                afterDispatch();
        }
        uint32_t id = event->Id();
        UIFakeHost::PostEvent(event);
        if (onPost)
            onPost(kind, id);
    }
    VXResult GetDataInteger(VXScriptDataRef& ref, int32_t* value) override {
        Fire(onRead);
        return UIFakeHost::GetDataInteger(ref, value);
    }
    VXResult SetDataInteger(VXScriptDataRef& ref, int32_t value) override {
        ++writes;
        Fire(onWrite);
        return UIFakeHost::SetDataInteger(ref, value);
    }
    static void Fire(std::function<void()>& hook) {
        // Once: the hook itself may draw or write again.
        if (auto run = std::move(hook)) {
            // A moved-from std::function has an unspecified state, so the member is emptied
            // explicitly. Calling the local one lets the hook set the member again without
            // destroying the function that is running.
            hook = nullptr;
            run();
        }
    }

    void Reset() {
        dispatch = false;
        onPost = nullptr;
        onRead = onWrite = nullptr;
        writes = 0;
        target = 0;
        posted.clear();
        music.clear();
    }

    VXUIManager* ui = nullptr;
    bool dispatch = false;
    std::function<void()> afterDispatch, onRead, onWrite;
    std::function<void(uint32_t kind, uint32_t id)> onPost;
    int writes = 0;
};

struct ReentryTest;
// User callbacks are plain function pointers without a context argument, so React and Record reach
// the running fixture through this pointer. It is set from SetUp to TearDown.
ReentryTest* g_test = nullptr;

struct ReentryTest : UIPageFixture {
    DispatchingHost sync{clock};
    VXUIScopedHost scopedSync{sync};
    // What a control's user callback does (given the control); its answer is the callback's.
    std::function<int(VXUIObject*)> react;
    // Page 2 controls that an event reached.
    std::vector<uint32_t> reached;

    // The stored function is called in place, so a reaction must not call OnControl: that would
    // replace it while it runs.
    static int React(VXUserEvent*, VXUIObject* o) { return g_test->react ? g_test->react(o) : 0; }
    static int Record(VXUserEvent*, VXUIObject* o) {
        g_test->reached.push_back(o->id);
        return 0;
    }

    void SetUp() override {
        UIPageFixture::SetUp();
        g_test = this;
        sync.ui = &ui;
        WritePage(1, kPage1);
        WritePage(2, kPage2);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        // Drops what loading page 1 recorded, so the expected music lists start with what the test
        // itself causes.
        sync.music.clear();
        sync.afterDispatch = [this] { ArmPage2(); };
    }
    void TearDown() override { g_test = nullptr; }

    // Page 2's controls record what reaches them.
    void ArmPage2() {
        // Page 1 has the same identifiers, and this runs after each dispatched command whatever
        // the page. Without the check, a command that stays on page 1 would overwrite the
        // callbacks OnControl set there.
        if (ui.pageId != 2)
            return;
        for (uint32_t id : {3u, 5u, 6u, 14u, 15u, 16u})
            if (VXUIObject* o = Find(id); o && o->userCallback != Record)
                o->userCallback = Record;
    }
    void SwitchToPage2() {
        ui.LoadPage(2);
        ArmPage2();
    }
    void Bind(uint32_t id) {
        VXUIObject* o = Find(id);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->SetItemCapacity(1), VX_OK);
        ASSERT_EQ(o->AddItem(0, 1, 7, 0), VX_OK);
    }
    // The id must be on the current page, since the result of Find is used directly. There is one
    // reaction for the whole fixture, so a second call replaces it for the first control too.
    void OnControl(uint32_t id, std::function<int(VXUIObject*)> what) {
        react = std::move(what);
        Find(id)->userCallback = React;
    }
    bool HasFloating(uint32_t id) const {
        return std::any_of(ui.floating.begin(), ui.floating.end(), [&](const VXUIFloatingEntry& e) { return e.id == id; });
    }
    bool NoPage() const { return ui.rootId == 0 && ui.GetBuiltCount() == 0 && ui.floating.empty(); }
    // Control 2 stands for page 1's tree and 10 for its floating windows; either one left behind
    // means the old page was not fully removed.
    bool OnPage2() const { return ui.pageId == 2 && Find(5) && !Find(2) && !Find(10); }
    // Focus and friends never name a control the page no longer holds.
    void ExpectNoStalePointers() {
        for (VXUIObject* p : {ui.focus, ui.highlight, ui.savedFocus, ui.hintControl}) {
            if (p) {
                // Find must give back the very same pointer: a focus left on page 1's control 3
                // would find a control 3 on page 2, but not the same object.
                EXPECT_TRUE(Find(p->id) == p || HasFloating(p->id));
            }
        }
    }
};

TEST_F(ReentryTest, UserCallbacksThatChangeThePageDuringRouting) {
    struct Case {
        const char* name;
        std::function<void(ReentryTest&)> arrange;
        uint32_t code;
        int32_t x, y;
        std::function<bool(ReentryTest&)> after;
    };
    // The points pick the control whose callback acts: 120,120 lies in 6 (100 to 149) inside 5,
    // 520,310 in 3, and 620,620 in 11 (610 to 629) inside window 10. Routing must answer 1 in each
    // case, even where the callback answers 0.
    const Case cases[] = {
        {"a nested control closes the page from the page tree",
         [](ReentryTest& t) { t.OnControl(6, [&t](VXUIObject*) { t.ui.ClosePage(); return 0; }); },
         VX_INPUT_POINTER_UP, 120, 120, [](ReentryTest& t) { return t.NoPage(); }},
        {"a root child opens another page: the event stops, the new page hears nothing",
         [](ReentryTest& t) { t.OnControl(3, [&t](VXUIObject*) { t.SwitchToPage2(); return 0; }); },
         VX_INPUT_POINTER_UP, 520, 310, [](ReentryTest& t) { return t.OnPage2(); }},
        {"a nested control opens another page",
         [](ReentryTest& t) { t.OnControl(6, [&t](VXUIObject*) { t.SwitchToPage2(); return 0; }); },
         VX_INPUT_POINTER_DOWN, 120, 120, [](ReentryTest& t) { return t.OnPage2(); }},
        {"a floating window's child destroys its own window",
         [](ReentryTest& t) {
             t.OnControl(11, [&t](VXUIObject*) { return t.ui.RemoveFloatingControl(10) == VX_OK ? 0 : 1; });
         },
         VX_INPUT_POINTER_UP, 620, 620,
         [](ReentryTest& t) { return !t.Find(10) && !t.Find(11) && t.ui.pageId == 1 && t.Find(5); }},
        {"a floating window's child closes the page",
         [](ReentryTest& t) { t.OnControl(11, [&t](VXUIObject*) { t.ui.ClosePage(); return 0; }); },
         VX_INPUT_POINTER_MOVE, 620, 620, [](ReentryTest& t) { return t.NoPage(); }},
        {"a modal window's child destroys the modal window",
         [](ReentryTest& t) {
             // The pointer is at 5,5, far from window 12 and its child 13, which starts at 810,10.
             // The child must still hear the event, as its callback is what removes the window;
             // window 10 has to stay.
             t.Find(12)->flags |= VX_UI_VISIBLE;
             t.OnControl(13, [&t](VXUIObject*) { t.ui.RemoveFloatingControl(12); return 0; });
         },
         VX_INPUT_POINTER_UP, 5, 5, [](ReentryTest& t) { return !t.Find(12) && !t.Find(13) && t.Find(10); }},
        {"the focused control opens another page on a key",
         [](ReentryTest& t) {
             t.ui.focus = t.Find(3);
             t.OnControl(3, [&t](VXUIObject*) { t.SwitchToPage2(); return 0; });
         },
         VX_INPUT_KEY_DOWN, 0, 0, [](ReentryTest& t) { return t.OnPage2(); }},
        {"the focused control closes the page and focuses itself again",
         [](ReentryTest& t) {
             t.ui.focus = t.Find(3);
             // Focus and highlight are set back to the control after the page has closed, so
             // clearing them during the close is not enough. Both must be null once routing
             // returns.
             t.OnControl(3, [&t](VXUIObject* o) { t.ui.ClosePage(); t.ui.focus = t.ui.highlight = o; return 1; });
         },
         VX_INPUT_KEY_DOWN, 0, 0, [](ReentryTest& t) { return t.NoPage() && !t.ui.focus && !t.ui.highlight; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        reached.clear();
        react = nullptr;
        c.arrange(*this);
        EXPECT_EQ(Route(c.code, c.x, c.y), 1);
        EXPECT_TRUE(c.after(*this));
        EXPECT_TRUE(reached.empty()) << "page 2 control " << reached.front();
        ExpectNoStalePointers();
        // The manager goes on working with whatever page is left.
        ui.Update();
        // On page 2 this can reach control 6 and record it, so it comes after the check, and each
        // case starts by clearing the list.
        Route(VX_INPUT_POINTER_UP, 120, 120);
        ui.ClosePage();
        ui.pageId = 0;
    }
}

TEST_F(ReentryTest, CommandsHandledWithinThePost) {
    sync.dispatch = true;
    // The button's click record goes to page 2 while the button is still handling the click.
    Route(VX_INPUT_POINTER_DOWN, 520, 120);
    EXPECT_EQ(Route(VX_INPUT_POINTER_UP, 520, 120), 1);
    EXPECT_TRUE(OnPage2());
    EXPECT_TRUE(reached.empty());
    ExpectNoStalePointers();
    EXPECT_EQ(sync.music, (std::vector<UIMusicCall>{{0, 0, 0}, {8, 0, 0}}));

    // A message box answers and is closed by its own close command inside its handler.
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    EXPECT_EQ(Command(VX_UI_CMD_MESSAGE_BOX, {IntCell(0x1001), IntCell(0), TextCell(u"Sure?")}), 1);
    ASSERT_TRUE(HasFloating(0x1001));
    auto* box = dynamic_cast<VXCommonMsgBox*>(ui.floating.back().control);
    ASSERT_TRUE(box && box->okButton);
    // A known rectangle makes 30,20 hit the button whatever layout the box chose. The point also
    // lies in the page's control 5, so the box has to get the event ahead of the page.
    box->okButton->SetRect({10, 10, 60, 40});
    Route(VX_INPUT_POINTER_DOWN, 30, 20);
    EXPECT_EQ(Route(VX_INPUT_POINTER_UP, 30, 20), 1);
    EXPECT_EQ(sync.Posted(VX_EVENT_CLIENT, VX_UI_CMD_CLOSE_MESSAGE_BOX).size(), 1u);
    EXPECT_FALSE(HasFloating(0x1001));
    EXPECT_TRUE(HasFloating(10));
    ExpectNoStalePointers();
}

TEST_F(ReentryTest, InitEventThatGoesToAnotherPageLeavesThatPage) {
    // The page's own start-up record sends the client elsewhere before it has finished opening.
    WritePage(3, "Page:3;1024X768;\"R\"\n.PageMusic:6\n.PageInitScript:SendEvt(1,3,2)\n"
                 "\tAnimation:5;0,0,9,9;Attr:3;\n");
    sync.dispatch = true;
    // The init script loads page 2 inside this call. The outer load still answers VX_OK, and must
    // notice after the post that its page was replaced and leave page 2 open.
    EXPECT_EQ(ui.LoadPage(3), VX_OK);
    EXPECT_TRUE(OnPage2());
    EXPECT_EQ(ui.pageOpen, 1);
    // Only page 2's music: page 3 does not start its own over it.
    EXPECT_EQ(sync.music, (std::vector<UIMusicCall>{{0, 0, 0}, {8, 0, 0}}));
    ui.Update();
}

TEST_F(ReentryTest, FrameWhoseDrawOrPostsChangeThePage) {
    struct Case {
        const char* name;
        std::function<void(ReentryTest&)> arrange;
        std::function<bool(ReentryTest&)> after;
    };
    const Case cases[] = {
        {"a bound read in the page tree closes the page",
         [](ReentryTest& t) {
             t.Bind(15);
             t.sync.onRead = [&t] { t.ui.ClosePage(); };
         },
         [](ReentryTest& t) { return t.NoPage(); }},
        {"a bound read in the page tree opens another page",
         [](ReentryTest& t) {
             t.Bind(15);
             t.sync.onRead = [&t] { t.SwitchToPage2(); };
         },
         [](ReentryTest& t) { return t.OnPage2(); }},
        {"a floating window's bound read closes the page",
         [](ReentryTest& t) {
             t.Bind(18);
             t.sync.onRead = [&t] { t.ui.ClosePage(); };
         },
         [](ReentryTest& t) { return t.NoPage(); }},
        {"a floating window's bound read destroys the window drawn next",
         [](ReentryTest& t) {
             t.Bind(18);
             t.sync.onRead = [&t] { t.ui.RemoveFloatingControl(17); };
         },
         [](ReentryTest& t) { return !t.Find(17) && t.Find(18); }},
        {"the state watcher's report goes to another page",
         [](ReentryTest& t) {
             t.sync.target = 44;
             t.sync.onPost = [&t](uint32_t, uint32_t id) {
                 if (id == VX_UI_EVENT_TARGET_STATE)
                     t.SwitchToPage2();
             };
         },
         [](ReentryTest& t) { return t.OnPage2(); }},
        {"a timer's event goes to another page and the other timers go with the page",
         [](ReentryTest& t) {
             t.sync.dispatch = true;
             // The page 2 timer is added first. Its command loads page 2, and the page 1 timer
             // must be dropped with the old page: if it still ran, it would take the manager back
             // to page 1 and OnPage2 would fail.
             for (uint32_t page : {2u, 1u}) {
                 VXUITimerRecord timer;
                 timer.startTick = t.clock.TickCount();
                 timer.kind = VX_EVENT_CLIENT;
                 timer.id = VX_UI_CMD_GO_TO_PAGE;
                 timer.cells.push_back(IntCell(static_cast<int32_t>(page)));
                 t.ui.AddTimerEvent(std::move(timer));
             }
             t.clock.Advance(1);
         },
         [](ReentryTest& t) { return t.OnPage2() && t.ui.timers.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        reached.clear();
        c.arrange(*this);
        ui.Update();
        EXPECT_TRUE(c.after(*this));
        EXPECT_TRUE(reached.empty());
        ExpectNoStalePointers();
        ui.Update();
        // The hooks come off before the page is closed, so that the closing cannot run one left
        // over from this case.
        sync.Reset();
        ui.ClosePage();
        ui.pageId = 0;
    }
}

TEST_F(ReentryTest, CloseWindowCommandStopsWhenACheckBoxWriteChangesThePage) {
    Bind(15);
    Bind(16);
    // Closing window 14 writes the bound values of the check boxes in it, 15 and 16. The first
    // write loads page 2, and the command must stop there rather than look up its next child by an
    // identifier that page 2 has too.
    sync.onWrite = [this] { SwitchToPage2(); };
    EXPECT_EQ(Command(VX_UI_CMD_CLOSE_WINDOW, {IntCell(14)}), 1);
    EXPECT_TRUE(OnPage2());
    // Page 2's check boxes with the same identifiers were not written, and its window is shown.
    EXPECT_EQ(sync.writes, 1);
    EXPECT_TRUE(Find(14)->flags & VX_UI_VISIBLE);
}

} // namespace
