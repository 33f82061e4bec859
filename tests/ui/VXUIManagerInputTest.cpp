// Focus, input routing, commands and the state watcher.
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXCommonMsgBox.h"

#include <algorithm>

namespace {

constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    ".PageShortCutScript:SendEvt(3,50,1)\n"
    "\tAniButton:2;100,100,50,50;Attr:3;\n"
    "\tEditor:3;200,100,80,20;Attr:3;\n"
    "\tAnimation:4;300,300,50,50;Attr:0xB;\n"
    "\tAnimation:10;500,500,100,100;Attr:0x60;\n"
    "\t\tAniButton:11;10,10,20,20;Attr:3;\n"
    "\tAnimation:12;600,600,100,100;Attr:0x20;\n"
    "\t\tCheckBox:13;0,0,20,20;Attr:3;\n";

// A control that takes pen presses on itself.
int Consume(VXUserEvent* e, VXUIObject* o) {
    return (e->code == VX_INPUT_POINTER_DOWN || e->code == VX_INPUT_POINTER_UP) && o->HitTest(e->x, e->y);
}

struct InputTest : UIPageFixture {
    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        host.posted.clear();
    }
};

TEST_F(InputTest, RoutingTable) {
    struct Case {
        const char* name;
        VXUIObject* focus; // set before routing (null: none)
        bool modalShown;
        uint32_t code;
        int32_t x, y;
        uint32_t key;
        int handled;
        bool shortcutPosted;
        bool focusAfter; // the focus is still set after routing
    };
    VXUIObject* editor = Find(3);
    VXUIObject* button = Find(2);
    Find(2)->userCallback = Consume;
    const Case cases[] = {
        {"key without focus is the page's shortcut", nullptr, false, VX_INPUT_KEY_UP, 0, 0, 'A', 1, true, false},
        {"key with a button focused is the shortcut too", button, false, VX_INPUT_KEY_UP, 0, 0, 'A', 1, true, true},
        {"key into an editor is not the shortcut", editor, false, VX_INPUT_KEY_UP, 0, 0, 'A', 0, false, true},
        {"pen up on nothing drops the focus", editor, false, VX_INPUT_POINTER_UP, 5, 5, 0, 0, false, false},
        {"pen down on a consuming button", editor, false, VX_INPUT_POINTER_DOWN, 120, 120, 0, 1, false, true},
        {"plain animation with bit 3 swallows the pen", nullptr, false, VX_INPUT_POINTER_UP, 320, 320, 0, 1, false, false},
        {"shown modal window swallows keys", editor, true, VX_INPUT_KEY_UP, 0, 0, 'A', 1, false, true},
        {"shown modal window swallows the pen outside it", editor, true, VX_INPUT_POINTER_UP, 5, 5, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.posted.clear();
        host.shared.Reset();
        ui.focus = c.focus;
        if (c.modalShown)
            Find(10)->flags |= VX_UI_VISIBLE | VX_UI_ENABLED;
        else
            Find(10)->flags &= static_cast<uint16_t>(~VX_UI_VISIBLE);
        EXPECT_EQ(Route(c.code, c.x, c.y, c.key), c.handled);
        EXPECT_EQ(host.Posted(3, 50).size(), c.shortcutPosted ? 1u : 0u);
        if (c.shortcutPosted) {
            int32_t key = 0;
            EXPECT_TRUE(host.shared.GetInteger(&key));
            EXPECT_EQ(key, 'A');
        }
        EXPECT_EQ(ui.focus != nullptr, c.focusAfter);
    }
}

TEST_F(InputTest, PenSetsLastPositionAndCapture) {
    Find(2)->userCallback = Consume;
    ui.pointerCaptured = 0;
    Route(VX_INPUT_POINTER_DOWN, 120, 130);
    EXPECT_EQ(ui.lastPenX, 120);
    EXPECT_EQ(ui.lastPenY, 130);
    EXPECT_EQ(ui.pointerCaptured, 1u);
}

TEST_F(InputTest, TabCyclesThroughFocusableControls) {
    // Button 2 and editor 3 on the page; 11 and 13 live in hidden floating windows.
    std::vector<VXUIObject*> list;
    EXPECT_EQ(ui.GetFocusableControls(&list), 2u);
    EXPECT_EQ(list, (std::vector<VXUIObject*>{Find(2), Find(3)}));
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Route(VX_INPUT_KEY_UP, 0, 0, 9), 1);
        seen.push_back(ui.highlight ? ui.highlight->id : 0);
    }
    // Opening gave the first one the frame; TAB walks on and wraps from the last to the first.
    EXPECT_EQ(seen, (std::vector<uint32_t>{3, 2, 3}));
    EXPECT_EQ(ui.focus, Find(3)); // an editor takes the full focus
}

// A flagged editor inside a panel is the focus when the page opens, with its frame, so the first
// TAB goes on to the next one.
TEST_F(InputTest, FlaggedEditorInAPanelTakesFocusAndTabMovesOn) {
    WritePage(2, "Page:2;1024X768;\"P\"\n"
                 "\tAnimation:20;0,0,400,300;Attr:3;\n"
                 "\t\tEditor:21;10,10,200,24;Attr:7;\n"
                 "\t\tEditor:22;10,50,200,24;Attr:3;\n"
                 "\t\tAniButton:23;10,90,60,24;Attr:3;\n");
    ASSERT_EQ(ui.LoadPage(2), VX_OK);
    EXPECT_EQ(ui.focus, Find(21));
    EXPECT_EQ(ui.highlight, Find(21));
    EXPECT_EQ(Find(21)->active, 1);
    EXPECT_EQ(Route(VX_INPUT_KEY_UP, 0, 0, 9), 1);
    EXPECT_EQ(ui.focus, Find(22));
    EXPECT_EQ(Find(21)->active, 0);
    EXPECT_EQ(Find(22)->active, 1);
}

// The pointer frames what it passes over; while a box or a list has the keys they stay there,
// and only a press on a control that answers keys itself takes them.
TEST_F(InputTest, ThePointerFramesWhatItPassesAndTheKeysStayInTheBox) {
    WritePage(3, "Page:3;1024X768;\"P\"\n"
                 ".PageShortCutScript:SendEvt(3,50,1)\n"
                 "\tEditor:31;10,10,200,24;Attr:3;\n"
                 "\tAniList:32;10,50,200,100;Attr:3;\n"
                 "\tAniButton:33;300,10,60,24;Attr:3;\n"
                 "\tLabel:34;300,50,100,20;Attr:3;\n"
                 "\tGridItem:35;300,100,36,36;Attr:3;\n");
    ASSERT_EQ(ui.LoadPage(3), VX_OK);
    struct Case {
        const char* name;
        uint32_t focus; // given the keys first (0: none)
        uint32_t code;
        uint32_t on;    // the control at whose middle the pointer is
        uint32_t keys;  // where the keys are after
        uint32_t framed;
    };
    const Case cases[] = {
        {"box, resting on a button", 31, VX_INPUT_POINTER_MOVE, 33, 31, 33},
        {"box, resting on a grid slot", 31, VX_INPUT_POINTER_MOVE, 35, 31, 35},
        // A label takes no frame: it stays where the keys are.
        {"box, resting on a label", 31, VX_INPUT_POINTER_MOVE, 34, 31, 31},
        {"box, a press on a label", 31, VX_INPUT_POINTER_DOWN, 34, 31, 31},
        {"list, resting on a button", 32, VX_INPUT_POINTER_MOVE, 33, 32, 33},
        {"list, a release on a label", 32, VX_INPUT_POINTER_UP, 34, 0, 32},
        {"box, a press on a button takes the keys", 31, VX_INPUT_POINTER_DOWN, 33, 33, 33},
        {"no keys, resting on a button gives it them", 0, VX_INPUT_POINTER_MOVE, 33, 33, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.SetFocus(nullptr); // the frame the last case left goes too
        ui.SetFocus(c.focus ? Find(c.focus) : nullptr);
        VXUIRect r{};
        Find(c.on)->GetScreenRect(&r);
        Route(c.code, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(ui.focus, c.keys ? Find(c.keys) : nullptr);
        EXPECT_EQ(ui.highlight, Find(c.framed));
        if (c.keys) {
            EXPECT_EQ(Find(c.keys)->active, 1);
        }
        if (c.keys != c.on) {
            EXPECT_EQ(Find(c.on)->active, 0);
        }
        // A letter goes where the keys are: into the box, or as the page's shortcut.
        host.posted.clear();
        Route(VX_INPUT_KEY_UP, 0, 0, 'a');
        EXPECT_EQ(host.Posted(3, 50).size(), c.keys == 31 || c.keys == 32 ? 0u : 1u);
    }
}

TEST_F(InputTest, CommandsNotHandled) {
    for (uint32_t id : {0u, 5u, 12u, 63u, 65u})
        EXPECT_EQ(Command(id, {IntCell(2)}), 0) << id;
    VXEvent other(VX_EVENT_REQUEST, 3, new VXMsgParamList());
    int handled = -1;
    ui.HandleCommand(&other, &handled);
    EXPECT_EQ(handled, 0);
}

TEST_F(InputTest, GoToPageSkipsATextCell) {
    EXPECT_EQ(Command(VX_UI_CMD_GO_TO_PAGE, {TextCell(u"2")}), 1);
    EXPECT_EQ(ui.pageId, 1u);
    EXPECT_NE(ui.GetRoot(), nullptr);
    EXPECT_EQ(Command(VX_UI_CMD_GO_TO_PAGE, {}), 1);
    EXPECT_EQ(ui.pageId, 1u);
}

TEST_F(InputTest, CloseNamingAFloatingControlDestroysIt) {
    ui.focus = Find(11);
    EXPECT_EQ(Command(VX_UI_CMD_CLOSE_MESSAGE_BOX, {IntCell(10)}), 1);
    EXPECT_EQ(Find(10), nullptr);
    EXPECT_EQ(Find(11), nullptr); // its child went with it
    EXPECT_EQ(FloatingIds(), std::vector<uint32_t>{12});
    EXPECT_EQ(ui.focus, nullptr);
    ui.ClosePage();
    EXPECT_EQ(ui.objectMap->GetCount(), 0u);
}

// A message box answers Enter (13, or 0x7015) and the arrows while it is shown, before the page
// could take them as its shortcut; closing it gives the focus back to the control that had it,
// unless that one has left the screen meanwhile.
TEST_F(InputTest, AMessageBoxAnswersItsKeysAndHandsTheFocusBack) {
    struct Case {
        const char* name;
        uint32_t focusBefore;
        int32_t style;
        std::vector<uint32_t> keys;
        int32_t answer;
        bool hideFocusMeanwhile;
        uint32_t focusAfter; // 0: none
    };
    const Case cases[] = {
        {"Enter on OK", 3, 1, {VX_KEY_RETURN}, 1, false, 3},
        {"the action key on OK", 3, 1, {VX_KEY_ACTION}, 1, false, 3},
        {"right to Cancel, then Enter", 3, 2, {VX_KEY_RIGHT, VX_KEY_RETURN}, 3, false, 3},
        {"a letter is the page's, Enter the box's", 2, 2, {'A', VX_KEY_RETURN}, 1, false, 2},
        {"the focus's window went away", 11, 1, {VX_KEY_RETURN}, 1, true, 0},
    };
    Find(10)->flags |= VX_UI_VISIBLE | VX_UI_ENABLED; // the floating window of button 11
    Find(10)->flags &= static_cast<uint16_t>(~VX_UI_MODAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Find(10)->flags |= VX_UI_VISIBLE | VX_UI_ENABLED;
        ui.SetFocus(Find(c.focusBefore));
        ASSERT_EQ(ui.focus, Find(c.focusBefore));
        host.posted.clear();
        ASSERT_EQ(Command(VX_UI_CMD_MESSAGE_BOX, {IntCell(0x1001), IntCell(c.style), TextCell(u"Sure?"), IntCell(77)}), 1);
        ASSERT_EQ(FloatingIds().back(), 0x1001u);
        for (uint32_t key : c.keys)
            EXPECT_EQ(Route(VX_INPUT_KEY_UP, 0, 0, key), 1) << key;
        const auto answers = host.Posted(VX_EVENT_CLIENT, VX_EVENT_MSGBOX_ANSWER);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].Int(0), 77);
        EXPECT_EQ(answers[0].Int(2), c.answer);
        const auto closes = host.Posted(VX_EVENT_CLIENT, VX_UI_CMD_CLOSE_MESSAGE_BOX);
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].Int(0), 0x1001);
        // Only keys the box does not answer reach the page's shortcut.
        const size_t letters = size_t(std::count(c.keys.begin(), c.keys.end(), uint32_t('A')));
        EXPECT_EQ(host.Posted(3, 50).size(), letters);

        if (c.hideFocusMeanwhile)
            ui.HideWindow(Find(10));
        EXPECT_EQ(Command(VX_UI_CMD_CLOSE_MESSAGE_BOX, {IntCell(0x1001)}), 1);
        EXPECT_EQ(FloatingIds(), (std::vector<uint32_t>{10, 12}));
        if (c.focusAfter) {
            EXPECT_EQ(ui.focus, Find(c.focusAfter));
            EXPECT_EQ(ui.focus->active, 1);
        } else {
            EXPECT_NE(ui.focus, Find(c.focusBefore));
        }
    }
}

// Of the shown message boxes and modal windows, the one drawn on top (first in the floating
// order) has the keys; a key a box on top leaves reaches neither the modal window beneath it nor
// the page.
TEST_F(InputTest, TheQuestionDrawnOnTopHasTheKeys) {
    struct Case {
        const char* name;
        bool boxOnTop;
        uint32_t key;
        bool answered;
    };
    const Case cases[] = {
        {"box beneath a modal window: Enter is not the box's", false, VX_KEY_RETURN, false},
        {"box beneath a modal window: an arrow is not the box's", false, VX_KEY_RIGHT, false},
        {"box over a modal window: Enter is the box's", true, VX_KEY_RETURN, true},
        {"box over a modal window: a letter goes nowhere", true, 'A', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.ShowWindow(Find(10));
        ASSERT_EQ(Command(VX_UI_CMD_MESSAGE_BOX, {IntCell(0x1001), IntCell(2), TextCell(u"Sure?"), IntCell(77)}), 1);
        ASSERT_EQ(FloatingIds(), (std::vector<uint32_t>{10, 12, 0x1001}));
        if (c.boxOnTop)
            std::swap(ui.floating.front(), ui.floating.back());
        host.posted.clear();
        EXPECT_EQ(Route(VX_INPUT_KEY_UP, 0, 0, c.key), 1);
        EXPECT_EQ(host.Posted(VX_EVENT_CLIENT, VX_EVENT_MSGBOX_ANSWER).size(), c.answered ? 1u : 0u);
        EXPECT_TRUE(host.Posted(3, 50).empty()) << "a key behind a modal window reached the page";
        EXPECT_EQ(Command(VX_UI_CMD_CLOSE_MESSAGE_BOX, {IntCell(0x1001)}), 1);
        ui.HideWindow(Find(10));
        if (c.boxOnTop)
            std::swap(ui.floating.front(), ui.floating.back());
        ASSERT_EQ(FloatingIds(), (std::vector<uint32_t>{10, 12}));
    }
}

TEST_F(InputTest, ToggleShowAndHideWindows) {
    EXPECT_EQ(Command(VX_UI_CMD_TOGGLE_WINDOWS, {IntCell(12), TextCell(u"10")}), 1);
    EXPECT_TRUE(Find(12)->flags & VX_UI_VISIBLE);
    EXPECT_FALSE(Find(10)->flags & VX_UI_VISIBLE);
    EXPECT_EQ(ui.shownWindows, 1);
    // A shown window's check box is focusable now.
    std::vector<VXUIObject*> list;
    ui.GetFocusableControls(&list);
    EXPECT_EQ(list.back(), Find(13));
    EXPECT_EQ(Command(VX_UI_CMD_TOGGLE_WINDOWS, {IntCell(12)}), 1);
    EXPECT_FALSE(Find(12)->flags & VX_UI_VISIBLE);
    EXPECT_EQ(ui.shownWindows, 0);
    EXPECT_EQ(Command(VX_UI_CMD_HIDE_WINDOWS, {IntCell(12)}), 1);
    EXPECT_EQ(ui.shownWindows, 0); // never below 0
    // Show the first, hide the rest.
    EXPECT_EQ(Command(VX_UI_CMD_SHOW_FIRST, {IntCell(10), IntCell(12)}), 1);
    EXPECT_TRUE(Find(10)->flags & VX_UI_VISIBLE);
    EXPECT_FALSE(Find(12)->flags & VX_UI_VISIBLE);
    // A shown modal window moves to the front of the list.
    EXPECT_EQ(FloatingIds(), (std::vector<uint32_t>{10, 12}));
    EXPECT_EQ(Command(VX_UI_CMD_CLOSE_WINDOW, {IntCell(10)}), 1);
    EXPECT_EQ(Find(10)->flags & 3, 0);
}

TEST_F(InputTest, ModalWindowMovesToTheFront) {
    Find(12)->flags |= VX_UI_VISIBLE;
    std::swap(ui.floating[0], ui.floating[1]); // 12 first, 10 behind it
    ui.ShowWindow(Find(10));
    EXPECT_EQ(FloatingIds(), (std::vector<uint32_t>{10, 12}));
}

TEST_F(InputTest, WatcherReportsLockReleaseAndStateThree) {
    auto reports = [&] {
        std::vector<int32_t> values;
        for (const UIPostedEvent& e : host.Posted(VX_EVENT_CLIENT, VX_UI_EVENT_TARGET_STATE))
            values.push_back(e.Int(0));
        host.posted.clear();
        return values;
    };
    ui.WatchTargetState();
    EXPECT_EQ(reports(), std::vector<int32_t>{});
    host.target = 42;
    host.states[42] = 1;
    ui.WatchTargetState();
    ui.WatchTargetState();
    EXPECT_EQ(reports(), std::vector<int32_t>{1});
    host.states[42] = 3;
    ui.WatchTargetState();
    ui.WatchTargetState();
    EXPECT_EQ(reports(), std::vector<int32_t>{3});
    host.target = 0;
    ui.Update(); // the frame runs the watcher
    EXPECT_EQ(reports(), std::vector<int32_t>{2});
}

} // namespace
