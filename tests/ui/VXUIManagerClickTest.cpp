// A click through the manager is a press and a release both on the control: every kind that acts
// on a release (a button, a check box, a radio box, a trigger button, a list's arrows and rows, a
// label's link, a message box's button) does nothing when the press went down elsewhere.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXTriggerButtonControl.h"

#include <functional>

namespace {

constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tAniButton:31;100,100,50,50;Attr:3;\n"
    "\t.EventOnClick:SendEvt(3,61,1)\n"
    "\tCheckBox:32;200,100,40,20;Attr:3;\n"
    "\tRadioBox:33;300,100,40,20;Attr:3;\n"
    "\tTriggerBtn:34;400,100,40,40;Attr:3;\n"
    "\tAniList:35;500,100,100,84;Attr:3;\n" // (83 - 4) / 16: four rows a page
    "\t.ColumnsInfo:60,CTText,0,name\n"
    "\t.AniItemHeight:16\n"
    "\tLabel:36;100,300,300,40;Attr:3;\n"
    // Takes the pointer and does nothing with it.
    "\tAnimation:39;700,400,100,100;Attr:11;\n";

constexpr int32_t kMessageBox = 0x1001, kLinkEvent = 77;

struct ClickTest : UIPageFixture {
    uitest::RecordingServices services;
    VXScopedControlServices scopedServices{services};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        check = dynamic_cast<VXCheckControl*>(Find(32));
        radio = dynamic_cast<VXRadioControl*>(Find(33));
        trigger = dynamic_cast<VXTriggerButtonControl*>(Find(34));
        list = dynamic_cast<VXAniListControl*>(Find(35));
        label = dynamic_cast<VXLabelControl*>(Find(36));
        ASSERT_TRUE(check && radio && trigger && list && label);
        list->SetCellOffset(20, 20); // the arrows' size
        list->SetPageCtrlLayout(2);  // both on the right
        for (int i = 0; i < 10; ++i)
            list->AddRow(i, uint32_t(i));
        label->SetText(u"<S=77,T=link>");
        host.posted.clear();
    }

    // Whether the controls posted an event of this identifier (a link's, a box's answer).
    bool ServicesPosted(uint32_t id) const {
        for (const auto& event : services.posted)
            if (event->Id() == id)
                return true;
        return false;
    }

    VXCheckControl* check = nullptr;
    VXRadioControl* radio = nullptr;
    VXTriggerButtonControl* trigger = nullptr;
    VXAniListControl* list = nullptr;
    VXLabelControl* label = nullptr;
};

struct Point {
    int32_t x, y;
};

} // namespace

TEST_F(ClickTest, AReleaseActsOnlyWhereItsPressWentDown) {
    VXCommonMsgBox* box = nullptr;
    auto openBox = [&] {
        ASSERT_EQ(Command(VX_UI_CMD_MESSAGE_BOX, {IntCell(kMessageBox), IntCell(1), TextCell(u"Sure?"), IntCell(5)}), 1);
        box = nullptr;
        for (const VXUIFloatingEntry& entry : ui.floating)
            if (auto* shown = dynamic_cast<VXCommonMsgBox*>(entry.control))
                box = shown;
        ASSERT_TRUE(box && box->okButton);
        // This installation has no pictures for the box: its button gets a place of its own.
        box->okButton->SetRect({600, 600, 679, 629});
    };
    auto middleOf = [](VXUIObject* control) {
        VXUIRect r;
        control->GetScreenRect(&r);
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    struct Case {
        const char* name;
        std::function<Point()> where; // the middle of what acts
        std::function<bool()> acted;
        std::function<void()> prepare = [] {};
        std::function<void()> reset = [] {};
    };
    const Case cases[] = {
        {"a button's click record", [&] { return middleOf(Find(31)); },
         [&] { return !host.Posted(3, 61).empty(); }, [] {}, [&] { host.posted.clear(); }},
        {"a check box", [&] { return middleOf(check); }, [&] { return check->checked == 1; }, [] {},
         [&] { check->checked = 0; }},
        {"a radio box", [&] { return middleOf(radio); }, [&] { return radio->checked == 1; }, [] {},
         [&] { radio->checked = 0; }},
        {"a trigger button", [&] { return middleOf(trigger); }, [&] { return trigger->armed == 1; }, [] {},
         [&] { trigger->Disarm(); }},
        {"a list's page-down arrow", [] { return Point{587, 171}; }, [&] { return list->currentPage != 0; }, [] {},
         [&] { list->PageHome(); }},
        {"a list's second row", [] { return Point{530, 124}; }, [&] { return list->selected == 1; }, [] {},
         [&] { list->selected = 0; }},
        {"a label's link", [] { return Point{110, 305}; },
         [&] { return ServicesPosted(uint32_t(kLinkEvent)); },
         [] {}, [&] { services.posted.clear(); }},
        {"a message box's OK", [&] { return middleOf(box->okButton.get()); },
         [&] { return ServicesPosted(VX_EVENT_MSGBOX_ANSWER); }, openBox,
         [&] {
             Command(VX_UI_CMD_CLOSE_MESSAGE_BOX, {IntCell(kMessageBox)});
             services.posted.clear();
         }},
    };
    struct Gesture {
        const char* name;
        std::function<Point(Point on)> press;
        bool acts;
    };
    const Gesture gestures[] = {
        {"pressed where nothing is", [](Point) { return Point{50, 600}; }, false},
        {"pressed on a control that does nothing", [](Point) { return Point{750, 450}; }, false},
        {"pressed on it", [](Point on) { return on; }, true},
    };
    for (const Case& c : cases)
        for (const Gesture& g : gestures) {
            SCOPED_TRACE(std::string(c.name) + ", " + g.name);
            c.prepare();
            ASSERT_FALSE(c.acted());
            const Point on = c.where(), press = g.press(on);
            Route(VX_INPUT_POINTER_MOVE, press.x, press.y);
            Route(VX_INPUT_POINTER_DOWN, press.x, press.y);
            // Moved over to the control with the button held, and a little on it.
            Route(VX_INPUT_POINTER_MOVE, on.x, on.y);
            Route(VX_INPUT_POINTER_MOVE, on.x + 2, on.y + 1);
            Route(VX_INPUT_POINTER_UP, on.x + 2, on.y + 1);
            EXPECT_EQ(c.acted(), g.acts);
            c.reset();
        }
}

// A release with no press before it (the press went to no window of ours) clicks nothing.
TEST_F(ClickTest, AReleaseWithoutAPressClicksNothing) {
    Route(VX_INPUT_POINTER_UP, 125, 125);
    EXPECT_TRUE(host.Posted(3, 61).empty());
    Route(VX_INPUT_POINTER_DOWN, 125, 125);
    Route(VX_INPUT_POINTER_UP, 125, 125);
    EXPECT_EQ(host.Posted(3, 61).size(), 1u);
    // That press is spent: a second release alone does nothing.
    Route(VX_INPUT_POINTER_UP, 125, 125);
    EXPECT_EQ(host.Posted(3, 61).size(), 1u);
}
