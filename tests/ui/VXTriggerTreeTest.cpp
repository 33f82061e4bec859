/*
 * Checks the trigger button's firing rules, then the tree control and the values the page builder
 * passes to several controls. The button is armed by a pen up, a key or a direct Arm, and fires
 * its script while it is drawn, so the tests alternate clock steps with Draw and count the scripts
 * the fake services recorded. The builder tests fill a page record, build one control from it and
 * read the control's fields back.
 */
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/VXUIBuilder.h"
#include "ui/VXUIFactory.h"
#include "ui/VXUIPageScript.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXSmallMapControl.h"
#include "ui/controls/VXTreeControl.h"
#include "ui/controls/VXTriggerButtonControl.h"

#include <memory>
#include <string>

using uitest::ControlTest;

namespace {

class Trigger : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(t.Init(), VX_OK);
        t.manager = FakeManager();
        t.surface = target.get();
        t.autoResize = 0;
        t.SetRect({10, 10, 69, 25});
        t.SetEvent(VX_UI_EVENT_TRIGGER, VXUICompilePageScript(u"SendEvt(1,77,0"));
    }
    // Presses the button (a pen up on it) and draws every 16 ms for ms milliseconds: the fires.
    size_t Run(uint32_t ms) {
        // The recorded scripts pile up over a whole test, so only the growth during this call is
        // counted. Time moves in whole 16 ms steps: Run(1008) draws 63 times and ends exactly at
        // 1008.
        size_t before = services.scripts.size();
        for (uint32_t elapsed = 16; elapsed <= ms; elapsed += 16) {
            clock.Advance(16);
            t.Draw();
        }
        return services.scripts.size() - before;
    }
    void Press() {
        VXUserEvent up(VX_INPUT_POINTER_UP, 11, 11, 0); // on the picture
        EXPECT_EQ(t.HandleMessage(&up), 1);
    }
    VXTriggerButtonControl t;
};

} // namespace

TEST_F(Trigger, FiringTable) {
    // Animation 90004: three frames of 100 ms.
    struct Case {
        const char* name;
        uint8_t type;
        uint16_t repeat;
        uint32_t interval;
        uint32_t ms;
        size_t fires;
        bool armedAfter;
    } cases[] = {
        {"type 0 once", 0, 0, 0, 1008, 1, false},
        {"type 0 each pass", 0, 1, 0, 1008, 3, true},
        {"type 1 interval 0", 1, 1, 0, 1008, 0, true},
        {"type 1 250 ms at 16 ms frames", 1, 1, 250, 1008, 4, true},
        {"type 1 250 ms once", 1, 0, 250, 1008, 1, false},
        {"type 1 250 ms before the first interval", 1, 1, 250, 240, 0, true},
        {"other types never", 2, 1, 250, 1008, 0, true},
    };
    // Type 0 follows the animation, whose pass lasts 3 x 100 ms, so 1008 ms hold three passes.
    // Type 1 follows the interval: its due times 250, 500, 750 and 1000 are met by the frames at
    // 256, 512, 752 and 1008. Counting each interval from the late frame instead would give 256,
    // 512, 768 and 1024, only three fires in this span.
    for (const Case& c : cases) {
        // Some cases leave the button armed, and a press on an armed button does not restart it,
        // so the next case would inherit the old start time.
        t.Disarm();
        t.triggerType = c.type;
        t.needRepeat = c.repeat;
        t.interval = c.interval;
        t.SetAnimationId(90004);
        Press();
        EXPECT_EQ(Run(c.ms), c.fires) << c.name;
        EXPECT_EQ(t.IsArmed(), c.armedAfter) << c.name;
    }
    ASSERT_FALSE(services.scripts.empty());
    EXPECT_EQ(services.scripts.back(), t.GetEvent(VX_UI_EVENT_TRIGGER));
}

TEST_F(Trigger, ASecondPressDoesNotRestartAndAFinishedOneArmsAgain) {
    t.triggerType = VX_TRIGGER_TIMED;
    t.interval = 250;
    t.SetAnimationId(90004);
    Press();
    uint32_t armed = t.armTick;
    // Ten frames reach 160 ms. Had the press that follows restarted the count, the next 96 ms
    // would not reach 250 and nothing would fire.
    EXPECT_EQ(Run(160), 0u);
    Press();
    EXPECT_EQ(t.armTick, armed);
    EXPECT_EQ(Run(96), 1u); // 256 ms since the first press
    EXPECT_FALSE(t.IsArmed());
    Press();
    EXPECT_TRUE(t.IsArmed());
    // The clock moved 256 ms between the two arming presses, so a new start time must differ.
    EXPECT_NE(t.armTick, armed);
    // Enter and the action key arm it while it is active; keys are ignored otherwise.
    t.Disarm();
    VXUserEvent enter(VX_INPUT_KEY_UP, 0, 0, VX_KEY_RETURN);
    // The same event object is sent before and after active is set, so the flag alone makes the
    // difference.
    EXPECT_EQ(t.HandleMessage(&enter), 0);
    t.active = 1;
    EXPECT_EQ(t.HandleMessage(&enter), 1);
    EXPECT_TRUE(t.IsArmed());
    t.Disarm();
    VXUserEvent action(VX_INPUT_KEY_UP, 0, 0, VX_KEY_ACTION);
    EXPECT_EQ(t.HandleMessage(&action), 1);
    EXPECT_TRUE(t.IsArmed());
    // A press beside the button does nothing.
    t.Disarm();
    VXUserEvent beside(VX_INPUT_POINTER_UP, 200, 200, 0);
    EXPECT_EQ(t.HandleMessage(&beside), 0);
    EXPECT_FALSE(t.IsArmed());
}

TEST_F(Trigger, TimedTriggerOfFortySecondsFromThePage) {
    TUITriggerBtn record;
    record.id = 5;
    record.rect = {10, 10, 69, 25};
    record.Attr = 3;
    record.TriggerType = 0x101; // only the low byte counts
    record.TriggerTime = 40;
    record.NeedRepeat = 0;
    record.Alignment = 5;
    record.Title = u"Go";
    record.EventOnTrigger = u"SendEvt(1,77,0";
    // The builder returns a bare pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<VXUIObject> made(VXUIBuildControls(nullptr, &record, target.get(), nullptr, nullptr, 0));
    auto* built = dynamic_cast<VXTriggerButtonControl*>(made.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->triggerType, 1);
    EXPECT_EQ(built->interval, 40000u);
    EXPECT_EQ(built->textAlign, 0); // 5 is no alignment
    EXPECT_EQ(std::u16string(built->caption.GetBuffer()), u"Go");
    // Set by hand because the control was built without a page or manager.
    built->manager = FakeManager();
    built->Arm();
    // 39999 ms is one short of the interval; the following single millisecond makes it due.
    clock.Advance(39999);
    built->Draw();
    EXPECT_TRUE(services.scripts.empty());
    clock.Advance(1);
    built->Draw();
    EXPECT_EQ(services.scripts.size(), 1u);
    // Seventy seconds stay seventy seconds.
    record.TriggerTime = 70;
    made.reset(VXUIBuildControls(nullptr, &record, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(dynamic_cast<VXTriggerButtonControl*>(made.get())->interval, 70000u);
}

TEST_F(Trigger, CaptionGoldens) {
    t.textColour = 0x00FFFF;
    t.fontIndex = 1;
    t.SetAnimationId(90011);
    t.SetCaption(u"Fire");
    struct Case {
        const char* name;
        int32_t align;
        uint16_t font;
    } cases[] = {
        {"trigger_left", 0, 1},
        {"trigger_centre", 1, 1},
        {"trigger_right", 2, 1},
        {"trigger_no_font", 1, 0}, // font index 0 draws no caption
    };
    for (const Case& c : cases) {
        t.SetTextAlign(c.align);
        t.fontIndex = c.font;
        Clear();
        // Must come before the Draw, as the count below is meant for this case alone. A drawn
        // caption takes two font calls.
        services.fonts.calls.clear();
        t.Draw();
        ExpectGolden(c.name, {0, 0, 80, 40});
        EXPECT_EQ(services.fonts.calls.size(), c.font ? 2u : 0u) << c.name;
    }
    // The last case left the alignment at 1; values outside 0 to 2 must leave it there.
    t.SetTextAlign(5);
    EXPECT_EQ(t.textAlign, 1);
    t.SetTextAlign(-1);
    EXPECT_EQ(t.textAlign, 1);
    t.SetText(u"Other");
    EXPECT_EQ(std::u16string(t.caption.GetBuffer()), u"Other");
    // A null caption empties the text.
    t.SetCaption(nullptr);
    EXPECT_EQ(t.caption.GetLength(), 0u);
}

TEST(TreeControl, ReportsZeroAndTakesInputOnlyWhenShownAndEnabled) {
    std::unique_ptr<VXUIObject> made(VXUICreateObjectByClassId(VX_CLASS_UI_TREE));
    auto* tree = dynamic_cast<VXTreeControl*>(made.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(std::u16string(tree->GetText()), u"0");
    // A long chain of nodes is freed without recursion.
    VXTreeNode* node = tree->root = new VXTreeNode();
    // Each new node hangs below the previous one, so node ends at the deepest, 100000 levels under
    // the root. Freeing by recursion could exhaust the stack at that depth.
    for (int i = 0; i < 100000; ++i)
        node = node->firstChild = new VXTreeNode();
    node->nextSibling = new VXTreeNode();
    node->nextSibling->id = 42;
    tree->selected = node->nextSibling;
    EXPECT_EQ(std::u16string(tree->GetText()), u"42");
    tree->FreeTree();
    // The selected node was freed with the tree, so this also shows that the selection was dropped
    // and GetText no longer reads it.
    EXPECT_EQ(std::u16string(tree->GetText()), u"0");
    // Visible but not enabled: one flag without the other is not enough to take input.
    tree->flags = VX_UI_VISIBLE;
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 1, 1, 0);
    EXPECT_EQ(tree->HandleMessage(&down), 0);
}

TEST(BuilderSetters, HandThePageValuesToTheControls) {
    // Builds a single control from one record with no page, surface or manager, and hands its
    // ownership to the caller.
    auto build = [](TItemBase& record) { return std::unique_ptr<VXUIObject>(VXUIBuildControls(nullptr, &record, nullptr, nullptr, nullptr, 0)); };
    for (uint8_t alignment : {0, 2, 3, 200}) {
        TUIEditor record;
        record.Alignment = alignment;
        auto made = build(record);
        // Only 0 to 2 are alignments; anything else keeps the editor's own.
        EXPECT_EQ(dynamic_cast<VXEditControl*>(made.get())->alignment, alignment < 3 ? alignment : 0);
    }
    TUICheckBox check;
    check.bgAnimation = 7;
    check.CheckedAnimation = 8;
    check.UncheckAnimation = 9;
    auto c = build(check);
    auto* box = dynamic_cast<VXCheckControl*>(c.get());
    // The background is the check box's base animation, and the two states have ids of their own.
    EXPECT_EQ(box->animationId, 7u);
    EXPECT_EQ(box->checkedId, 8u);
    EXPECT_EQ(box->uncheckedId, 9u);
    TUIRadioBox radio;
    radio.bgAnimation = 6;
    radio.UncheckAnimation = 10;
    radio.CheckedAnimation = 11;
    auto r = build(radio);
    // The radio control differs from the check box: its base animation is the unchecked one, 10,
    // and not the background, 6.
    EXPECT_EQ(dynamic_cast<VXRadioControl*>(r.get())->animationId, 10u);
    EXPECT_EQ(dynamic_cast<VXRadioControl*>(r.get())->dotId, 11u);
    TUIAnimationProgress progress;
    progress.ProgressRect = {1, 2, 30, 4};
    auto p = build(progress);
    EXPECT_EQ(dynamic_cast<VXAniProgressControl*>(p.get())->barRect, (VXUIRect{1, 2, 30, 4}));
    TUISmallMap map;
    map.PositionOffsetX = 12;
    // The record's field is unsigned, so -5 travels as 0xFFFFFFFB and must come out of the control
    // signed again.
    map.PositionOffsetY = static_cast<uint32_t>(-5);
    auto m = build(map);
    EXPECT_EQ(dynamic_cast<VXSmallMapControl*>(m.get())->positionOffsetX, 12);
    EXPECT_EQ(dynamic_cast<VXSmallMapControl*>(m.get())->positionOffsetY, -5);
}
