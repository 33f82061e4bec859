/*
 * Tests controls whose behaviour is mostly state: check box, progress bar, radio group, message
 * box and popup menu. Fixtures build the controls without a page or a manager, then tests send
 * them events or call them directly and compare fields, return values and pictures. The message
 * box and the menu answer by posting events, which helpers flatten into strings so that ids, cells
 * and order are compared at once. Several tables carry state from one row to the next, so their
 * rows cannot be reordered freely.
 */
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXPopupMenu.h"
#include "ui/controls/VXRadioControl.h"

#include "tests/ui/ControlTestKit.h"

#include <climits>
#include <string>
#include <vector>

using uitest::Cells;
using uitest::ControlTest;

namespace {

// A binding whose value the test sets: the control reads it through the UI host, which these
// tests leave to the control's own value (no binding), so the check box's own state is what
// the table follows.
class CheckBox : public ControlTest {
protected:
    // The ids are set before LoadAnimations, and the first Draw is done here so that tests start
    // from a box that has been shown. The rectangle includes its ends, so (15, 15) is inside and
    // (200, 15) is not.
    void SetUp() override {
        ControlTest::SetUp();
        box.manager = FakeManager();
        box.surface = target.get();
        box.autoResize = 0;
        box.SetRect({10, 10, 29, 21});
        box.SetAnimationId(90001);
        box.checkedId = 90007;
        box.uncheckedId = 90008;
        box.LoadAnimations();
        box.Draw();
    }
    VXCheckControl box;
};

} // namespace

TEST_F(CheckBox, InputTable) {
    // The rows run on one box without a reset, so each checked value depends on the rows above.
    // The second release gives 0 because the first gave 1, and the last row expects 0 because the
    // action key has just switched the box off.
    struct Case {
        uint32_t code;
        int32_t x, y;
        uint32_t key;
        uint8_t active;
        int taken;
        uint32_t checked;
    } cases[] = {
        {VX_INPUT_POINTER_DOWN, 15, 15, 0, 0, 1, 0},
        {VX_INPUT_POINTER_UP, 15, 15, 0, 0, 1, 1},   // a click toggles
        {VX_INPUT_POINTER_UP, 15, 15, 0, 1, 1, 0},
        {VX_INPUT_POINTER_UP, 200, 15, 0, 0, 0, 0},  // elsewhere: nothing
        {VX_INPUT_KEY_UP, 0, 0, 13, 0, 0, 0},        // keys need the active byte
        {VX_INPUT_KEY_UP, 0, 0, 13, 1, 1, 1},
        {VX_INPUT_KEY_UP, 0, 0, VX_KEY_ACTION, 1, 1, 0},
        {VX_INPUT_KEY_UP, 0, 0, 'x', 1, 1, 0},       // other keys are taken and change nothing
    };
    for (const Case& c : cases) {
        // The active byte decides whether keys are taken at all. Pointer input works with it at 0,
        // as the first two rows show.
        box.active = c.active;
        VXUserEvent e(c.code, c.x, c.y, c.key);
        EXPECT_EQ(box.HandleMessage(&e), c.taken) << std::hex << c.code << " key " << c.key;
        EXPECT_EQ(box.checked, c.checked) << std::hex << c.code << " key " << c.key;
    }
}

TEST_F(CheckBox, TextIsPerControl) {
    VXCheckControl other;
    box.SetText(u"1");
    other.SetText(u"0");
    // Both pointers are fetched before either is read. If the controls shared one text buffer, the
    // second call would overwrite the first and both would read "0".
    const VXChar* mine = box.GetText();
    const VXChar* theirs = other.GetText();
    EXPECT_EQ(std::u16string(mine), u"1");
    EXPECT_EQ(std::u16string(theirs), u"0");
    box.SetText(nullptr); // nothing changes
    EXPECT_EQ(box.checked, 1u);
    box.SetState(0);
    EXPECT_EQ(box.IsChecked(), 0u);
}

TEST_F(ControlTest, ProgressFractionTable) {
    // Fractions are in 1024ths: 500 x 1024 / 1000 = 512. A maximum of 0 counts as full, so 0 of 0
    // gives 1024, and a negative value gives 0. With INT_MAX the product needs more than 32 bits.
    struct Case {
        int32_t value, maximum, fraction;
    } cases[] = {
        {500, 1000, 512}, {1000, 1000, 1024}, {0, 0, 1024}, {-1, 1000, 0},
        {INT_MAX, INT_MAX, 1024}, // value x 1024 does not overflow
        {250, 1000, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXAniProgressControl::Fraction(c.value, c.maximum), c.fraction) << c.value << "/" << c.maximum;
}

TEST_F(ControlTest, ProgressBarsBothWays) {
    Clear();
    struct Bar {
        int32_t value, maximum;
        uint32_t direction;
        VXUIRect rect;
    } bars[] = {
        {500, 1000, 1, {10, 10, 60, 20}},
        {1500, 1000, 1, {10, 30, 60, 40}}, // capped at the maximum: full
        {-5, 1000, 1, {10, 50, 60, 60}},   // negative: no bar
        {250, 1000, 2, {80, 10, 130, 20}}, // bottom quarter
        {10, 0, 2, {80, 30, 130, 40}},     // maximum 0: full
    };
    // Keeps the bars alive after the drawing loop, since their texts are read further down.
    std::vector<std::unique_ptr<VXAniProgressControl>> all;
    for (const Bar& spec : bars) {
        auto p = std::make_unique<VXAniProgressControl>();
        p->manager = FakeManager();
        p->surface = target.get();
        p->autoResize = 0;
        p->SetRect(spec.rect);
        p->barRect = {0, 0, 39, 5};
        p->direction = spec.direction;
        p->value = spec.value;
        p->maximum = spec.maximum;
        // Being fatal, this assertion ends the test at the first bar without a picture, so no
        // incomplete set reaches the golden comparison.
        ASSERT_EQ(p->SetBarAnimation(90006), VX_OK);
        p->Draw();
        all.push_back(std::move(p));
    }
    EXPECT_EQ(std::u16string(all[0]->GetText()), u"500");
    // Text is read as a number, with 0x marking hexadecimal, and comes back in decimal: 0x10 gives
    // 16. The test calls no Draw after this, so the picture below is of the bar at 500.
    all[0]->SetText(u"0x10");
    EXPECT_EQ(std::u16string(all[0]->GetText()), u"16");
    // The cap applies to the drawn bar and not to the stored value: 1500 of 1000 fills the bar but
    // still reads 1500.
    EXPECT_EQ(std::u16string(all[1]->GetText()), u"1500");
    ExpectGolden("progress_bars", {0, 0, 140, 70});
}

namespace {

class Radio : public ControlTest {
protected:
    // Builds four radios under one parent, with ids 10 to 13. Radios 0, 1 and 3 form group 7 and
    // radio 2 is alone in group 8, so a place in a group differs from a place in the row: radio 3
    // is index 2 of its group.
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(objects.Init(), VX_OK);
        parent.id = 1;
        objects.Insert(&parent, 1);
        uint32_t groups[] = {7, 7, 8, 7};
        for (int i = 0; i < 4; ++i) {
            auto r = std::make_unique<VXRadioControl>();
            r->id = 10 + i;
            r->parentId = 1;
            r->objectMap = &objects;
            r->group = groups[i];
            r->surface = target.get();
            r->autoResize = 0;
            r->SetRect({10 + 30 * i, 10, 29 + 30 * i, 21});
            // The map is given plain pointers; the radios stay owned by the vector and the parent
            // by the fixture. The object map and the parent's child ids are both filled, in the
            // same order.
            objects.Insert(r.get(), r->id);
            parent.AddChildId(r->id);
            radios.push_back(std::move(r));
        }
        radios[0]->SetEvent(VX_UI_EVENT_CHANGED, VXUICompilePageScript(u"xxxxxxxx1, 77"));
    }
    std::vector<uint32_t> Checked() {
        std::vector<uint32_t> out;
        for (auto& r : radios)
            out.push_back(r->checked);
        return out;
    }
    VXUIObjectMananger objects;
    VXUIObject parent;
    std::vector<std::unique_ptr<VXRadioControl>> radios;
};

} // namespace

TEST_F(Radio, GroupTable) {
    radios[2]->checked = 1; // another group, never touched
    // Index 2 counts within group 7, which makes it radio 3. The call can be made on any member,
    // and radio 1 then reports the same index as its text.
    radios[0]->CheckInGroup(2);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{0, 0, 1, 1}));
    EXPECT_EQ(std::u16string(radios[1]->GetText()), u"2");
    radios[1]->SetText(u"1");
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{0, 1, 1, 0}));
    radios[0]->CheckInGroup(9); // beyond the group: all unchecked
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{0, 0, 1, 0}));
    // With nothing checked the index is 0, the same answer as when the first radio is checked, so
    // it cannot be used to tell the two apart.
    EXPECT_EQ(radios[0]->CheckedIndex(), 0);
}

TEST_F(Radio, SelectRunsTheScriptOnlyOnChange) {
    // The point lies in radio 0, which spans 10 to 29 across; the next one starts at 40.
    VXUserEvent up(VX_INPUT_POINTER_UP, 15, 15, 0);
    EXPECT_EQ(radios[0]->HandleMessage(&up), 1);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(services.scripts.size(), 0u); // no UI manager here: the changed record goes nowhere
    EXPECT_EQ(radios[0]->UpdateGroup(), 1);
    radios[0]->Select(); // already checked: nothing
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{1, 0, 0, 0}));
    // A key event has no useful position, so the radio is marked as highlighted before Enter is
    // sent to it. Selecting it unchecks radio 0 in the same group.
    radios[3]->highlighted = 1;
    VXUserEvent enter(VX_INPUT_KEY_UP, 0, 0, 13);
    EXPECT_EQ(radios[3]->HandleMessage(&enter), 1);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{0, 0, 0, 1}));
    EXPECT_EQ(radios[3]->UpdateGroup(), 0);
}

namespace {

class MessageBox : public ControlTest {
protected:
    // Builds a box ready for input, and the caller owns it. Init is checked with EXPECT because
    // fatal assertions cannot be used in a function that returns a value. The id 0x1005 is the
    // 4101 seen in the posted lines, and 42 is the value passed back with the callback.
    std::unique_ptr<VXCommonMsgBox> Make(uint32_t style, uint32_t callback) {
        auto box = std::make_unique<VXCommonMsgBox>(style);
        box->manager = FakeManager();
        box->surface = target.get();
        EXPECT_EQ(box->Init(), VX_OK);
        box->SetSurface(target.get());
        box->SetFont(0);
        box->id = 0x1005;
        box->callbackId = callback;
        box->callbackValue = 42;
        box->SetTextColor(0xFFFFFF);
        box->CenterOnSurface();
        box->SetText(u"Leave the game?");
        return box;
    }
    // Writes each event as kind:id followed by its cells, so "1:902 5 42 1" is kind 1, id 902 and
    // the cells 5, 42 and 1.
    std::vector<std::string> Posted() {
        std::vector<std::string> out;
        for (auto& e : services.posted) {
            std::string line = std::to_string(e->Kind()) + ":" + std::to_string(e->Id());
            for (const std::string& cell : Cells(*e))
                line += " " + cell;
            out.push_back(line);
        }
        return out;
    }
};

} // namespace

TEST_F(MessageBox, LayoutOfABox200High) {
    auto box = Make(VX_MSGBOX_STYLE_OK_CANCEL, 5);
    EXPECT_EQ(box->bottom - box->top + 1, 200);
    EXPECT_EQ(box->label->top - box->top, 40);
    EXPECT_EQ(box->label->bottom - box->top, 78);
    EXPECT_EQ(box->okButton->top - box->top, 150);
    EXPECT_EQ(box->okButton->id, VX_MSGBOX_OK_ID);
    EXPECT_EQ(box->cancelButton->id, VX_MSGBOX_CANCEL_ID);
    // OK starts out highlighted, which is why Enter without any arrow key answers OK.
    EXPECT_EQ(box->okButton->highlighted, 1);
    EXPECT_EQ(box->cancelButton->highlighted, 0);
    EXPECT_EQ(box->okButton->flags, VX_UI_ENABLED | VX_UI_VISIBLE | VX_UI_FOCUS_ON_SHOW);
    Clear();
    box->Draw();
    // The box's right and bottom belong to it, while the golden rectangle stops before its ends,
    // hence the + 1.
    ExpectGolden("message_box", {box->left, box->top, box->right + 1, box->bottom + 1});
}

TEST_F(MessageBox, AnswersOnce) {
    // Answer 1 is OK and 3 is Cancel. The callback event comes before the closing one, and a
    // callback of 0 leaves out the first. An x of -1 stands for the middle of the OK button, whose
    // place is known only once the box has been built.
    struct Case {
        uint32_t style, callback;
        struct Input {
            uint32_t code;
            int32_t x, y;
            uint32_t key;
        };
        std::vector<Input> input;
        std::vector<std::string> posted;
    } cases[] = {
        // OK clicked with a callback: 902 (callback, value, answer), then 2 (the box).
        {2, 5, {{VX_INPUT_POINTER_UP, -1, -1, 0}}, {"1:902 5 42 1", "1:2 4101"}},
        // Pointer up outside both buttons: taken, nothing posted.
        {2, 5, {{VX_INPUT_POINTER_UP, 1, 1, 0}}, {}},
        // Callback 0: only the closing event.
        {1, 0, {{VX_INPUT_KEY_UP, 0, 0, 13}}, {"1:2 4101"}},
        // The highlight moved to Cancel: Enter answers Cancel, once.
        {2, 5,
         {{VX_INPUT_KEY_UP, 0, 0, VX_KEY_RIGHT}, {VX_INPUT_KEY_UP, 0, 0, 13}, {VX_INPUT_KEY_UP, 0, 0, 13}},
         {"1:902 5 42 3", "1:2 4101"}},
        // Moving back to OK answers OK.
        {2, 5,
         {{VX_INPUT_KEY_UP, 0, 0, VX_KEY_RIGHT}, {VX_INPUT_KEY_UP, 0, 0, VX_KEY_LEFT}, {VX_INPUT_KEY_UP, 0, 0, 13}},
         {"1:902 5 42 1", "1:2 4101"}},
    };
    for (const Case& c : cases) {
        services.posted.clear();
        // A new box is made for each case because one that has answered does not answer again.
        auto box = Make(c.style, c.callback);
        for (const auto& in : c.input) {
            VXUserEvent e(in.code, in.x, in.y, in.key);
            if (e.x == -1) {
                e.x = (box->okButton->left + box->okButton->right) / 2;
                e.y = (box->okButton->top + box->okButton->bottom) / 2;
            }
            // Every input must be taken, even a release outside the buttons or a second Enter
            // after the answer; nothing may fall through to what lies beneath.
            EXPECT_EQ(box->HandleMessage(&e), 1);
        }
        EXPECT_EQ(Posted(), c.posted);
    }
    auto box = Make(2, 5);
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 0, 0, 0);
    EXPECT_EQ(box->HandleMessage(&down), 1); // modal
}

namespace {

// Returns a record the caller must own; here each one goes straight into a menu item's event
// pointer.
VXUIPageScript* Record(uint32_t kind, uint32_t code, std::vector<VXMsgParam> cells) {
    auto* r = new VXUIPageScript;
    r->kind = kind;
    r->code = code;
    r->cells = std::move(cells);
    return r;
}

class Popup : public ControlTest {
protected:
    // The rows are 0 Trade, 1 separator, 2 Invite, 3 Kick, which is greyed by its status of 0, and
    // 4 separator. The menu has to be visible, because HandlePen ignores input otherwise.
    void SetUp() override {
        ControlTest::SetUp();
        menu.menuId = 9;
        menu.surface = target.get();
        menu.visible = 1;
        Add(1, u"Trade", 1);
        Add(0, u"", 0, true);
        Add(2, u"Invite", 1);
        Add(3, u"Kick", 0);
        Add(0, u"", 0, true);
    }
    void Add(uint32_t id, const char16_t* title, int16_t status, bool separator = false) {
        VXPopupMenuItem item;
        item.itemId = id;
        item.title = title;
        item.status = status;
        item.separator = separator ? 1 : 0;
        VXMsgParam text;
        text.SetString(u"who");
        // The event code is 300 plus the item id, so a posted 302 can be traced to Invite.
        item.event.reset(Record(1, 300 + id, {text}));
        // The item owns its event, so it is moved into the list rather than copied.
        menu.items.push_back(std::move(item));
    }
    std::vector<std::string> PostedCells() {
        std::vector<std::string> out;
        for (auto& e : services.posted) {
            std::string line = std::to_string(e->Id());
            for (const std::string& cell : Cells(*e))
                line += " " + cell;
            out.push_back(line);
        }
        return out;
    }
    VXPopupMenu menu;
};

} // namespace

TEST_F(Popup, MeasureAndPlace) {
    menu.Measure();
    // Invite is the longest title: six letters of 6 pixels plus 10 makes 46. The height is 4, then
    // 14 for a text row and 4 for a separator, 54 in all. An empty menu keeps just the fixed 10
    // and 4.
    EXPECT_EQ(menu.width, 6 * 6 + 10);
    EXPECT_EQ(menu.height, 4 + 14 + 4 + 14 + 14 + 4);
    // 300 + 46 would run past the 320 pixel surface, so the menu is pushed left until it starts at
    // 273.
    menu.SetPosition(300, 10);
    EXPECT_EQ(menu.left + menu.width, 319); // one pixel inside the right edge
    VXPopupMenu empty;
    empty.Measure();
    EXPECT_EQ(empty.width, 10);
    EXPECT_EQ(empty.height, 4);
}

// Arrow keys move the highlight but answer 0. The greyed Kick row can be highlighted, though
// Choose refuses it; separators are passed over, and with no row to go to the highlight stays put.
TEST_F(Popup, HighlightSkipsSeparatorsAndStopsAtEnds) {
    struct Step {
        uint32_t key;
        int32_t highlight;
    } steps[] = {
        {VX_KEY_UP, 0}, {VX_KEY_DOWN, 2}, {VX_KEY_DOWN, 3},
        {VX_KEY_DOWN, 3}, // the last row is a separator: stay
        {VX_KEY_UP, 2}, {VX_KEY_UP, 0},
    };
    for (const Step& s : steps) {
        VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, s.key);
        EXPECT_EQ(menu.HandlePen(&e), 0);
        EXPECT_EQ(menu.highlight, s.highlight);
    }
}

TEST_F(Popup, ChoosePostsTheItemsCellsAfterTwo) {
    // A posted line is the event code, the item id, the menu id 9 and then the item's own cells.
    // The refused calls below must post nothing, since the full list is compared at the end.
    // Separators and greyed rows give a bad argument, and indexes outside the list a range error.
    EXPECT_EQ(menu.Choose(0), VX_OK);
    EXPECT_EQ(menu.Choose(1), VX_E_BAD_ARG);  // separator
    EXPECT_EQ(menu.Choose(3), VX_E_BAD_ARG);  // greyed
    EXPECT_EQ(menu.Choose(-1), VX_E_RANGE);
    EXPECT_EQ(menu.Choose(99), VX_E_RANGE);
    VXPopupMenu none;
    EXPECT_EQ(none.Choose(0), VX_E_RANGE);

    // A reference to a control the menu cannot find becomes an empty text.
    VXMsgParam reference;
    reference.SetReference(3, 4242);
    menu.items[2].event.reset(Record(1, 302, {reference}));
    menu.highlight = 2;
    VXUserEvent enter(VX_INPUT_KEY_UP, 0, 0, 13);
    EXPECT_EQ(menu.HandlePen(&enter), 1);
    // A record without cells still posts the two leading ones, giving "301 1 9".
    menu.items[0].event.reset(Record(1, 301, {}));
    EXPECT_EQ(menu.Choose(0), VX_OK);
    EXPECT_EQ(PostedCells(), (std::vector<std::string>{"301 1 9 'who'", "302 2 9 ''", "301 1 9"}));
}

TEST_F(Popup, PointerChoosesRowsAndDraws) {
    Clear();
    menu.SetPosition(20, 20);
    menu.highlight = 2;
    menu.Draw();
    ExpectGolden("popup_menu", {10, 10, 90, 90});
    // Counted from the menu's top at 20: 1 pixel, 14 for Trade, 4 for the separator, then 5 into
    // Invite, which makes y 44.
    VXUserEvent onInvite(VX_INPUT_POINTER_UP, 30, 20 + 1 + 14 + 4 + 5, 0);
    EXPECT_EQ(menu.HandlePen(&onInvite), 1);
    VXUserEvent outside(VX_INPUT_POINTER_UP, 5, 5, 0);
    EXPECT_EQ(menu.HandlePen(&outside), 0);
    // The same release that chose Invite is now ignored, so the count of posted events stays at
    // one.
    menu.visible = 0;
    EXPECT_EQ(menu.HandlePen(&onInvite), 0);
    EXPECT_EQ(services.posted.size(), 1u);
    EXPECT_EQ(services.posted[0]->Id(), 302u);
}
