/*
 * Drives the on-screen keyboard with pointer events, first alone and then through the UI manager.
 * In the first half a fixture puts the keyboard at a fixed place, sends events straight to
 * HandleMessage and reads the resulting key events from the shared services.posted list. Tables
 * cover hit testing, tap state, placement beside an editor and the drawn pictures. The second half
 * writes a small page to disk, loads it into a manager and follows focus, routing and hiding.
 * There a posted key has to be handed back to HandleCommand before the editor shows it.
 */
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXSoftKeyboard.h"

#include "tests/ui/ControlTestKit.h"

#include <string>
#include <vector>

using uitest::ControlTest;

namespace {

class SoftKeyboard : public ControlTest {
protected:
    // Init and BuildKeys must succeed before input is sent or keys are drawn. A fatal assertion in
    // SetUp keeps the test body from running on a half-built keyboard.
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(kb.Init(), VX_OK);
        ASSERT_EQ(kb.BuildKeys(), VX_OK);
        kb.manager = FakeManager();
        kb.surface = target.get();
        kb.flags = VX_UI_ENABLED | VX_UI_VISIBLE;
        // Both ends belong to the rectangle: 279 - 40 + 1 = 240 wide and 199 - 100 + 1 = 100 high.
        // The origin (40, 100) is also built into the screen points below, so they have to move
        // together.
        kb.SetRect({40, 100, 279, 199});
    }
    // Screen point in the middle of a key given relative to the keyboard.
    static std::pair<int32_t, int32_t> At(int32_t x, int32_t y) { return {40 + x, 100 + y}; }
    int Send(uint32_t code, std::pair<int32_t, int32_t> p) {
        VXUserEvent e(code, p.first, p.second, 0);
        return kb.HandleMessage(&e);
    }
    void Tap(std::pair<int32_t, int32_t> p) {
        Send(VX_INPUT_POINTER_DOWN, p);
        Send(VX_INPUT_POINTER_UP, p);
    }
    // Joins the posted keys in posting order and checks that they are key releases with id 0.
    // Everything posted ends up in the string, so a shift or caps tap that posted a key would show
    // as an extra character.
    std::u16string Typed() {
        std::u16string out;
        for (const auto& event : services.posted) {
            VXUserEvent* input = nullptr;
            event->GetUserEvent(&input);
            EXPECT_EQ(event->Kind(), VX_EVENT_INPUT);
            EXPECT_EQ(event->Id(), 0u);
            if (input) {
                EXPECT_EQ(input->code, VX_INPUT_KEY_UP);
                out.push_back(static_cast<VXChar>(input->key));
            }
        }
        return out;
    }

    VXSoftKeyboard kb;
};

// These are screen points. Less the origin (40, 100), kCaps is (20, 70), which is key 35, and
// kShift is (20, 90), key 46. kOff lies left of the keyboard and above it.
const std::pair<int32_t, int32_t> kA{50, 150}, kQ{50, 130}, kOne{50, 110}, kShift{60, 190}, kCaps{60, 170},
    kOff{10, 10};

} // namespace

TEST_F(SoftKeyboard, KeyAtExcludesBordersAndFindsEveryRow) {
    // Points are relative to the keyboard. In the top row x 1 and x 19 find key 0, x 20 is the
    // border and finds nothing, and x 21 finds key 1. Caps and shift are wider than that, so x 20
    // falls inside them.
    struct Case {
        int32_t x, y;
        int32_t key;
        char16_t character;
    } cases[] = {
        {0, 0, -1, 0},     {1, 1, 0, u'1'},    {20, 10, -1, 0},   {21, 10, 1, u'2'},  {19, 19, 0, u'1'},
        {10, 20, -1, 0},   {230, 10, 11, 8},   {239, 19, 11, 8},  {240, 10, -1, 0},   {230, 30, 23, u']'},
        {210, 50, 34, 13}, {190, 50, 33, u'\''}, {20, 70, 35, 20}, {50, 70, 36, u'z'}, {230, 70, 45, u'.'},
        {20, 90, 46, 16},  {100, 90, 47, 32},  {210, 90, 48, u'\\'}, {230, 90, 49, u'/'}, {-1, -1, -1, 0},
        {120, 100, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kb.KeyAt(c.x, c.y), c.key) << c.x << "," << c.y;
        // A miss is -1, which is no index for GetKey, so the character is compared for hits alone.
        if (c.key >= 0) {
            EXPECT_EQ(kb.GetKey(c.key)->character, c.character) << c.x << "," << c.y;
        }
    }
    // The 51st record is empty and answers a blank.
    EXPECT_EQ(kb.GetKey(50)->character, 0);
    EXPECT_EQ(kb.KeyChar(kb.GetKey(50)), 32);
}

// A character is posted on release, and only when the pen is then on the key it went down on.
// Shift lasts for one character, which gives "Aa"; caps stays on. Together they cancel out for
// letters, and caps alone also turns 1 into an exclamation mark.
TEST_F(SoftKeyboard, TapTable) {
    using P = std::pair<int32_t, int32_t>;
    struct Step {
        uint32_t code;
        P at;
    };
    const uint32_t D = VX_INPUT_POINTER_DOWN, U = VX_INPUT_POINTER_UP, M = VX_INPUT_POINTER_MOVE;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::u16string typed;
    } cases[] = {
        {"shift then a, a again", {{D, kShift}, {U, kShift}, {D, kA}, {U, kA}, {D, kA}, {U, kA}}, u"Aa"},
        {"caps with shift", {{D, kCaps}, {U, kCaps}, {D, kShift}, {U, kShift}, {D, kA}, {U, kA}}, u"a"},
        {"caps stays", {{D, kCaps}, {U, kCaps}, {D, kA}, {U, kA}, {D, kQ}, {U, kQ}}, u"AQ"},
        {"caps with 1", {{D, kCaps}, {U, kCaps}, {D, kOne}, {U, kOne}}, u"!"},
        {"start on one key, end on another", {{D, kA}, {M, kQ}, {U, kQ}}, u""},
        {"slide back onto the key", {{D, kA}, {M, kQ}, {M, kA}, {U, kA}}, u"a"},
        {"leave and come back", {{D, kA}, {M, kOff}, {M, kA}, {U, kA}}, u"a"},
        // A release off the keyboard ends the tap: a later release on it posts nothing.
        {"release off, then on", {{D, kA}, {U, kOff}, {U, kA}}, u""},
        {"enter and backspace", {{D, {250, 150}}, {U, {250, 150}}, {D, {270, 110}}, {U, {270, 110}}}, u"\r\b"},
    };
    // The cases share one keyboard, so its state is reset by hand. Without that, "caps stays"
    // would leave caps on and the slide onto A in a later case would type a capital.
    for (const Case& c : cases) {
        services.posted.clear();
        kb.caps = kb.shift = 0;
        kb.pressed = kb.hot = nullptr;
        for (const Step& s : c.steps)
            Send(s.code, s.at);
        EXPECT_EQ(Typed(), c.typed) << c.name;
        // Even a tap that typed nothing must end with both pointers null. A key left in pressed
        // would let a later release post it.
        EXPECT_EQ(kb.pressed, nullptr) << c.name;
        EXPECT_EQ(kb.hot, nullptr) << c.name;
    }
}

// Leaving the keyboard clears hot but keeps pressed, which is what lets the pen slide back and
// still type the key. Over Q the move is taken, yet nothing lights up, because the pen went down
// on A.
TEST_F(SoftKeyboard, PenMovesOffTheKeyboardClearTheHighlight) {
    EXPECT_EQ(Send(VX_INPUT_POINTER_DOWN, kA), 1);
    EXPECT_NE(kb.hot, nullptr);
    EXPECT_EQ(Send(VX_INPUT_POINTER_MOVE, kOff), 0);
    EXPECT_EQ(kb.hot, nullptr);
    EXPECT_NE(kb.pressed, nullptr);
    EXPECT_EQ(Send(VX_INPUT_POINTER_MOVE, kQ), 1);
    EXPECT_EQ(kb.hot, nullptr);
    // Keys are not the keyboard's business.
    VXUserEvent key(VX_INPUT_KEY_UP, 0, 0, 'a');
    EXPECT_EQ(kb.HandleMessage(&key), 0);
}

TEST_F(SoftKeyboard, PlacementBelowAboveAndCentred) {
    VXEditControl edit;
    ASSERT_EQ(edit.Init(), VX_OK);
    edit.surface = target.get();
    edit.autoResize = 0;
    // A gap of three separates the two: an editor ending at 29 puts the keyboard at 32, and one
    // starting at 200 makes it end at 197. Centring on the 320 x 240 screen gives (320 - 240) / 2
    // = 40 across and (240 - 100) / 2 = 70 down. The last two rows sit on either side of the
    // limit: 240 - 140 = 100 and 240 - 139 = 101.
    struct Case {
        VXUIRect editor;
        VXUIRect keyboard;
    } cases[] = {
        {{10, 10, 109, 29}, {40, 32, 279, 131}},    // room below
        {{10, 200, 109, 219}, {40, 98, 279, 197}},  // bottom of the screen: above
        {{10, 50, 109, 150}, {40, 70, 279, 169}},   // no room either way: centred vertically
        {{10, 139, 109, 140}, {40, 37, 279, 136}},  // exactly 100 below is not enough
        {{10, 139, 109, 139}, {40, 142, 279, 241}}, // 101 below is
    };
    for (const Case& c : cases) {
        edit.SetRect(c.editor);
        // AttachToEdit looks at the editor's active field, so it must be set before the call; with
        // 0 the keyboard detaches and hides, as the end of this test shows.
        edit.active = 1;
        kb.flags = VX_UI_ENABLED | VX_UI_VISIBLE;
        kb.AttachToEdit(&edit);
        EXPECT_EQ(kb.attached, &edit);
        EXPECT_EQ(kb.GetRect(), c.keyboard) << c.editor.top;
    }
    // An editor without the focus, or anything else, hides and detaches it.
    edit.active = 0;
    kb.AttachToEdit(&edit);
    EXPECT_EQ(kb.attached, nullptr);
    EXPECT_EQ(kb.flags & (VX_UI_ENABLED | VX_UI_VISIBLE), 0);
    kb.flags = VX_UI_ENABLED | VX_UI_VISIBLE;
    kb.AttachToEdit(nullptr);
    EXPECT_EQ(kb.flags & (VX_UI_ENABLED | VX_UI_VISIBLE), 0);
}

// Centring 240 pixels on a 200 pixel surface would give (200 - 240) / 2 = -20. The left edge is
// held at 0 instead, and the right edge runs on to 239, past the surface.
TEST_F(SoftKeyboard, KeyboardNarrowerSurfaceStaysAtTheLeftEdge) {
    VXSurfaceHolder small;
    ASSERT_EQ(small.CreateSurface(0, 200, 240), 0);
    VXEditControl edit;
    ASSERT_EQ(edit.Init(), VX_OK);
    edit.surface = &small;
    edit.autoResize = 0;
    edit.SetRect({0, 0, 99, 19});
    edit.active = 1;
    kb.surface = nullptr;
    kb.AttachToEdit(&edit);
    EXPECT_EQ(kb.surface, &small); // takes the editor's surface
    EXPECT_EQ(kb.left, 0);
    EXPECT_EQ(kb.right, 239);
}

TEST_F(SoftKeyboard, Goldens) {
    struct Case {
        const char* name;
        uint32_t caps, shift;
        bool hotA;
    } cases[] = {
        {"softkeyboard_plain", 0, 0, false},
        {"softkeyboard_caps", 1, 0, false},
        {"softkeyboard_shift", 0, 1, false},
        {"softkeyboard_hot", 0, 0, true},
    };
    // One keyboard and one target serve all four pictures, so both are reset before each. The
    // highlighted picture gets its state from a real pointer down, which goes through the same
    // path as a user's tap.
    for (const Case& c : cases) {
        Clear();
        kb.caps = c.caps;
        kb.shift = c.shift;
        kb.pressed = kb.hot = nullptr;
        if (c.hotA)
            Send(VX_INPUT_POINTER_DOWN, kA);
        ASSERT_EQ(kb.Draw(), VX_OK);
        // The golden rectangle leaves out its right and bottom ends, hence 280 and 200 where
        // SetRect was given 279 and 199.
        ExpectGolden(c.name, {40, 100, 280, 200});
    }
    // No background picture in this installation: it is asked for once, not on every frame.
    EXPECT_EQ(kb.animationId, VX_SOFT_KEYBOARD_BACKGROUND);
    EXPECT_EQ(kb.player.loaded, 1u);
}

// The UI manager's keyboard steps: made when the client's option is on, shown by an editor's
// focus, routed to before the page, and let go by a release elsewhere.
#include "tests/ui/UIFakeHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXSystemBulletin.h"

#include <filesystem>
#include <fstream>

namespace {

class ManagerKeyboard : public ControlTest {
protected:
    // The option is stored before Init, so the manager sees it from the start. A failed assertion
    // in here returns from Open alone and the test body carries on, so callers check the pointers
    // they use.
    void Open(bool option) {
        host.softKeyboard = option;
        root = std::filesystem::path(VX_BINARY_DIR) / "ui_manager_test" /
               (std::string("ManagerKeyboard.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "resource" / "ui");
        // The stream is a temporary that closes at the end of this statement, so the page is
        // complete on disk before LoadPage reads it. The numbers 2, 3 and 4 are the ids the tests
        // give to FindControl.
        std::ofstream(root / "resource" / "ui" / "00001.s02", std::ios::binary)
            << "Page:1;320X240;\"P\"\n"
               "\tAniButton:2;10,10,50,20;Attr:3;\n"
               "\tEditor:3;10,200,100,20;Attr:3;\n"
               "\tSystemBulletin:4;10,40,200,60;Attr:3;\n"
               "\t.AutoClearTime:5\n"
               "\t.AutoShift:1\n";
        ASSERT_EQ(ui.Init(), VX_OK);
        ui.surface = target.get();
        ui.LoadWordFilter(uitest::Widen(root.string()).c_str());
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
    }
    int Route(uint32_t code, int32_t x, int32_t y) {
        VXEvent event(VX_EVENT_INPUT, 0, new VXUserEvent(code, x, y, 0));
        // Starting at -1 tells an answer that was not written apart from a real 0 or 1.
        int handled = -1;
        ui.HandleCommand(&event, &handled);
        return handled;
    }
    VXSoftKeyboard* Keyboard() { return dynamic_cast<VXSoftKeyboard*>(ui.keyboard); }

    // Members are destroyed in reverse order, so the manager goes first, while the host it was
    // using is still installed and alive.
    UIFakeHost host{clock};
    VXUIScopedHost scopedHost{host};
    VXUIManager ui;
    std::filesystem::path root;
};

} // namespace

TEST_F(ManagerKeyboard, FocusShowsItTapsTypeAndAReleaseElsewhereLetsItGo) {
    Open(true);
    VXSoftKeyboard* kb = Keyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_FALSE(kb->IsVisible());
    VXUIObject* editor = ui.FindControl(3);
    ui.SetFocus(editor);
    EXPECT_TRUE(kb->IsShownAndEnabled());
    EXPECT_EQ(kb->attached, editor);
    EXPECT_EQ(kb->GetRect(), (VXUIRect{40, 98, 279, 197})); // above the editor at the bottom
    ui.Update();

    // "a" sits at (10, 50) on the keyboard.
    EXPECT_EQ(Route(VX_INPUT_POINTER_DOWN, 50, 148), 1);
    EXPECT_EQ(Route(VX_INPUT_POINTER_UP, 50, 148), 1);
    ASSERT_EQ(services.posted.size(), 1u);
    VXUserEvent* typed = nullptr;
    services.posted[0]->GetUserEvent(&typed);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->key, u'a');
    // Back from the client's queue, the key reaches the focused editor as a typed one would.
    {
        // Typing takes two passes: the release posts the key, and the text changes when that event
        // comes back through HandleCommand. Moving the event out leaves a null entry in posted, so
        // do not loop over the list after this.
        std::unique_ptr<VXEvent> event = std::move(services.posted[0]);
        int handled = -1;
        ui.HandleCommand(event.get(), &handled);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(std::u16string(editor->GetText()), u"a");
    }
    // While it shows, every pen move is its.
    EXPECT_EQ(Route(VX_INPUT_POINTER_MOVE, 300, 20), 1);

    // A release on nothing drops the focus and the keyboard; pen moves reach the page again.
    Route(VX_INPUT_POINTER_UP, 300, 20);
    EXPECT_FALSE(kb->IsVisible());
    EXPECT_EQ(kb->attached, nullptr);
    EXPECT_EQ(Route(VX_INPUT_POINTER_MOVE, 300, 20), 0);

    // Focus on the editor shows it again; with a button focused, the next release lets it go.
    ui.SetFocus(editor);
    EXPECT_TRUE(kb->IsVisible());
    ui.SetFocus(ui.FindControl(2));
    // This point is on the button, so the release does hit a control. The keyboard goes all the
    // same, because the focus is no longer on the editor.
    Route(VX_INPUT_POINTER_UP, 20, 15);
    EXPECT_FALSE(kb->IsVisible());
}

TEST_F(ManagerKeyboard, NoKeyboardWithoutTheOption) {
    Open(false);
    ui.SetFocus(ui.FindControl(3));
    ui.Update();
    EXPECT_EQ(ui.keyboard, nullptr);
    // Turned on later, the next frame makes it and shows it at the focused editor.
    host.softKeyboard = true;
    // The focus set earlier is not repeated: the update has to find the editor that already holds
    // it and attach the new keyboard there.
    ui.Update();
    ASSERT_NE(Keyboard(), nullptr);
    EXPECT_TRUE(Keyboard()->IsVisible());
    EXPECT_EQ(Keyboard()->attached, ui.FindControl(3));
}

TEST_F(ManagerKeyboard, PutTextReachesASystemBulletinFromThePage) {
    Open(false);
    auto* bulletin = dynamic_cast<VXSystemBulletin*>(ui.FindControl(4));
    ASSERT_NE(bulletin, nullptr);
    EXPECT_EQ(bulletin->autoClearSeconds, 5);
    EXPECT_EQ(bulletin->upperFirst, 1);
    // The event's own id and its first cell are both 4 here, the same number as the bulletin's id
    // on the page. The text is the second cell.
    auto* params = new VXMsgParamList(2);
    params->At(0)->SetInteger(4);
    params->At(1)->SetString(u"gates open");
    VXEvent put(VX_EVENT_CLIENT, 4, params);
    int handled = -1;
    ui.HandleCommand(&put, &handled);
    ASSERT_EQ(bulletin->GetMessageCount(), 1u);
    EXPECT_EQ(bulletin->GetMessage(0)->cells[0].character, u'G');
    // Advancing by 6000 milliseconds passes the page's limit of 5 seconds, and a frame is run
    // before the messages are counted again.
    clock.Advance(6000);
    ui.Update();
    EXPECT_EQ(bulletin->GetMessageCount(), 0u);
}
