// Controls over their data bindings (through the UI host) and as the page builder makes them.
#include "ui/VXUIBuilder.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXRadioControl.h"

#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIFakeHost.h"

#include <memory>

using uitest::ControlTest;

namespace {

// Property numbers the fake host answers for (script globals, kind 4).
constexpr uint32_t kState = 40, kCaption = 41, kNumber = 42;

// The recording services, but bound values, strings and the clock come from the UI host.
class BoundServices : public uitest::RecordingServices {
public:
    // Naming the base class makes this a direct call to it, so a version in RecordingServices is
    // skipped. LabelModes depends on this: its text has to come from host.strings.
    bool GetClientString(uint32_t id, VXString* text) override {
        return VXControlServices::GetClientString(id, text);
    }
};

// The order of the members matters. The host takes the fixture's clock, and each scoped object
// follows the object it refers to. Members are destroyed in reverse, so each scope ends while its
// host or services still exist.
class Bound : public ControlTest {
protected:
    UIFakeHost host{clock};
    VXUIScopedHost scopedHost{host};
    BoundServices bound;
    VXScopedControlServices scopedBound{bound};
};

} // namespace

// Follows one value both ways: from the script into the box on a draw, and from the box back to
// the script in OnValueChanged.
TEST_F(Bound, CheckBoxFollowsItsScriptValue) {
    VXCheckControl box;
    box.manager = FakeManager();
    box.surface = target.get();
    box.autoResize = 0;
    box.SetRect({10, 10, 29, 21});
    // Slot 0 carries the checked state and slot 1 the caption. Both are bound before the first
    // draw, which is what fetches them from the host.
    ASSERT_EQ(box.AddItem(0, 4, kState, 0), VX_OK);
    ASSERT_EQ(box.AddItem(1, 4, kCaption, 0), VX_OK);
    host.data[kState] = 0;
    host.dataText[kCaption] = u"Music";
    box.Draw();
    EXPECT_EQ(box.checked, 0u);
    EXPECT_EQ(std::u16string(box.caption.GetBuffer()), u"Music");

    // The box acts on a change of the bound value, not on the value itself. The last draw saw 0,
    // so 1 counts as a change here.
    host.data[kState] = 1; // changed: checks the box on the next draw
    box.Draw();
    EXPECT_EQ(box.checked, 1u);

    // The point lies inside the rectangle set above. A release alone is enough to toggle the box,
    // with no press before it.
    VXUserEvent up(VX_INPUT_POINTER_UP, 15, 15, 0);
    EXPECT_EQ(box.HandleMessage(&up), 1);
    EXPECT_EQ(box.checked, 0u);
    // The host still holds 1, the same as at the last draw, so this draw leaves the clicked 0
    // alone. Copying the value on every draw would undo the user's click before it was written
    // back.
    box.Draw(); // the value did not change: the click stands
    EXPECT_EQ(box.checked, 0u);
    // The click changed only the box. This call writes the 0 to the host, and GetText gives the
    // same state as a digit.
    box.OnValueChanged();
    EXPECT_EQ(host.data[kState], 0);
    EXPECT_EQ(std::u16string(box.GetText()), u"0");
}

// One bound number, 7, is shown through each bind mode in turn. The mode and operand are read at
// draw time, so changing them between draws needs no new binding.
TEST_F(Bound, LabelModes) {
    VXLabelControl label;
    label.manager = FakeManager();
    label.surface = target.get();
    label.SetRect({10, 10, 109, 30});
    label.SetAlignment(1);
    ASSERT_EQ(label.SetItemCapacity(1), VX_OK); // the page's "DataBind" gives a label its slot
    ASSERT_EQ(label.AddItem(0, 4, kNumber, 0), VX_OK);
    host.data[kNumber] = 7;
    host.strings[17] = u"seventeen";

    // With 7 bound and operand 3 the arithmetic modes give 10, 4 and 21. A zero divisor leaves the
    // number as it is, so 7 is shown. In the string mode the operand is added to form the string's
    // number: 7 + 10 = 17.
    struct Case {
        uint32_t mode;
        int32_t operand;
        std::u16string shown;
    } cases[] = {
        {VX_LABEL_BIND_ADD, 3, u"10"},
        {VX_LABEL_BIND_SUBTRACT, 3, u"4"},
        {VX_LABEL_BIND_MULTIPLY, 3, u"21"},
        {VX_LABEL_BIND_DIVIDE, 0, u"7"},
        {VX_LABEL_BIND_CLIENT_STRING, 10, u"seventeen"},
    };
    for (const Case& c : cases) {
        label.bindMode = c.mode;
        label.operand = c.operand;
        label.Draw();
        EXPECT_EQ(std::u16string(label.GetText()), c.shown) << c.mode;
    }

    // Head icons: reloaded only when the number changes.
    label.bindMode = VX_LABEL_BIND_HEAD_ICON;
    // The number becomes a file name padded to five digits, so 7 gives 00007.s01.
    label.Draw();
    EXPECT_EQ(label.headIcon, 7u);
    std::u16string first(label.animationName.GetBuffer());
    EXPECT_NE(first.find(u"resource\\headericon\\00007.s01"), std::u16string::npos);
    // A marker put in place of the real name. If the next draw rebuilt the name for the unchanged
    // 7, the marker would be lost.
    label.animationName = u"kept";
    label.Draw();
    EXPECT_EQ(std::u16string(label.animationName.GetBuffer()), u"kept");
    host.data[kNumber] = 8;
    label.Draw();
    EXPECT_NE(std::u16string(label.animationName.GetBuffer()).find(u"00008.s01"), std::u16string::npos);
}

namespace {

// A record is freed as a tree through the matching call, not with a plain delete, so records from
// the factory go into this pointer.
struct RecordFree {
    void operator()(TItemBase* r) const { VXUIFreeRecordTree(r); }
};
using Record = std::unique_ptr<TItemBase, RecordFree>;

} // namespace

// Each record is filled by hand and built without a page, then the control is checked for what its
// type's build step copied or created.
TEST_F(ControlTest, BuilderGivesEachBuiltTypeItsSteps) {
    Record radioRecord(VXUIRecordFactory(VX_UI_TYPE_RADIOBOX));
    auto* radio = dynamic_cast<TUIRadioBox*>(radioRecord.get());
    ASSERT_NE(radio, nullptr);
    radio->bgAnimation = 90001;
    radio->UncheckAnimation = 90008;
    radio->CheckedAnimation = 90009;
    radio->GroupID = 4;
    radio->ShowText = 1;
    radio->Title = u"Fast";
    // The built control and its record have separate owners. The mark passed last is the one found
    // in deferredLoad below.
    std::unique_ptr<VXUIObject> built(
        VXUIBuildControls(nullptr, radio, target.get(), nullptr, nullptr, VX_UI_MARK_FLOATING));
    auto* r = dynamic_cast<VXRadioControl*>(built.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->animationId, 90008u); // the unchecked picture is the base, not bgAnimation
    EXPECT_EQ(r->dotId, 90009u);
    EXPECT_NE(r->dotPlayer, nullptr);
    EXPECT_EQ(r->group, 4u);
    EXPECT_EQ(r->deferredLoad, VX_UI_MARK_FLOATING);
    EXPECT_EQ(std::u16string(r->caption.GetBuffer()), u"Fast");

    Record buttonRecord(VXUIRecordFactory(VX_UI_TYPE_ANIBUTTON));
    auto* button = dynamic_cast<TUIAniButton*>(buttonRecord.get());
    ASSERT_NE(button, nullptr);
    button->bgAnimation = 90001;
    button->ftAnimation = 90002;
    button->MousebgAnim = 0;
    button->Alignment = 1;
    button->Title = u"Go";
    button->maskAnimation = 0;
    // The reset destroys the radio box, so r must not be used from here on.
    built.reset(VXUIBuildControls(nullptr, button, target.get(), nullptr, nullptr, 0));
    auto* b = dynamic_cast<VXAniButtonControl*>(built.get());
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->pressedPlayer, nullptr);
    EXPECT_EQ(b->hoverPlayer, nullptr); // MousebgAnim 0: no second extra animation
    EXPECT_EQ(b->captionAlign, 1);
    EXPECT_EQ(b->maskAnimationId, 0u);
    EXPECT_EQ(std::u16string(b->caption.GetBuffer()), u"Go");

    Record hiddenRecord(VXUIRecordFactory(VX_UI_TYPE_HIDEOBJECT));
    auto* hidden = dynamic_cast<TUIHideObject*>(hiddenRecord.get());
    ASSERT_NE(hidden, nullptr);
    hidden->Title = u"value";
    // A hidden object has no picture or caption here. Its title is simply the text it returns.
    built.reset(VXUIBuildControls(nullptr, hidden, target.get(), nullptr, nullptr, 0));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetClassId(), VX_CLASS_UI_HIDE_OBJECT);
    EXPECT_EQ(std::u16string(built->GetText()), u"value");
}

// The mark passed to the builder decides whether the picture loads during the build or waits for
// the first draw. After that draw all three cases must look the same.
TEST_F(ControlTest, ControlsUnderAFloatingOrHiddenParentLoadWhenFirstDrawn) {
    struct Case {
        uint16_t mark;
        uint32_t loadedAtBuild;
    } cases[] = {{VX_UI_MARK_VISIBLE, 1}, {VX_UI_MARK_HIDDEN, 0}, {VX_UI_MARK_FLOATING, 0}};
    for (const Case& c : cases) {
        Record record(VXUIRecordFactory(VX_UI_TYPE_ANIMATION));
        auto* animation = dynamic_cast<TUIAnimation*>(record.get());
        ASSERT_NE(animation, nullptr);
        animation->bgAnimation = 90001;
        // Edges are inclusive, so this is a single pixel. A 20 wide picture starting at 10 ends at
        // 10 + 20 - 1 = 29, which shows whether resizing took place.
        animation->rect = {10, 10, 10, 10};
        animation->Attr = VX_UI_ENABLED | VX_UI_VISIBLE;
        animation->AutoResize = 1;
        std::unique_ptr<VXUIObject> built(VXUIBuildControls(nullptr, animation, target.get(), nullptr, nullptr, c.mark));
        auto* a = dynamic_cast<VXAnimationControl*>(built.get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->deferredLoad, c.mark);
        EXPECT_EQ(a->player.loaded, c.loadedAtBuild) << c.mark;
        // Sized to the 20 x 12 picture at build only when it loaded then.
        EXPECT_EQ(animation->rect.right, c.loadedAtBuild ? 29 : 10) << c.mark;
        // Clearing to 0 first means that a nonzero pixel afterwards can only come from this draw.
        Clear(0);
        a->Draw();
        EXPECT_EQ(a->player.loaded, 1u);
        EXPECT_EQ(a->right, 29) << c.mark;
        uint32_t base = Pixel(15, 15);
        EXPECT_NE(base, 0u);
        // A new picture set later shows at the next draw, deferred or not.
        a->SetAnimationId(90002);
        // Without this second clear, pixels of the first picture could remain and hide a failure
        // to draw the new one.
        Clear(0);
        a->Draw();
        EXPECT_NE(Pixel(15, 15), base) << c.mark;
        EXPECT_NE(Pixel(15, 15), 0u) << c.mark;
    }
}
