// The control builder and the UI family's factory; docking on a headless 5-6-5 display.
#include "tests/gfx/GfxTestSupport.h"
#include "tests/ui/UIPageFixture.h"

#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIBuilder.h"
#include "ui/VXUIFactory.h"

#include <memory>

namespace {

// Turns control records into live controls and checks what the fields become, first on single
// records handed straight to the builder, then on whole pages loaded through the fixture's
// manager. A record and the control built from it have separate owners: the record is freed
// through VXUIFreeRecordTree, the control by its own pointer. The page tests look controls up by
// id after loading, so the ids in a page tie it to the checks that follow. The docking fixture
// hands over its surface before a page is loaded, and the drawing test registers controls by hand
// and must take them out again.
struct RecordFree {
    void operator()(TItemBase* r) const { VXUIFreeRecordTree(r); }
};
using Record = std::unique_ptr<TItemBase, RecordFree>;

TEST(VXUIBuilder, EveryTypeIsMadeWithItsClassAndTheTableNamesEachStandIn) {
    size_t count = 0;
    const VXUIBuilderRow* table = VXUIBuilderTable(&count);
    // A fatal check, because the loop reads rows 0 to 17 without looking at the count again.
    ASSERT_EQ(count, 18u);
    // Indexed by type - 1. The class identifiers do not follow the types: type 1 is 0x30000003 and
    // type 10 is 0x30000001. No type maps to 0x3000000C or 0x30000012.
    const uint32_t expected[] = {0x30000003, 0x3000000A, 0x30000002, 0x30000006, 0x30000005, 0x30000004,
                                 0x3000000B, 0x30000008, 0x3000000E, 0x30000001, 0x3000000D, 0x30000007,
                                 0x30000009, 0x3000000F, 0x30000010, 0x30000011, 0x30000013, 0x30000014};
    for (uint32_t type = 1; type <= 18; ++type) {
        const VXUIBuilderRow& row = table[type - 1];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.type, type);
        EXPECT_STREQ(row.name, VXUIControlTypeName(type));
        EXPECT_EQ(row.classId, expected[type - 1]);
        EXPECT_EQ(row.built, VXUIIsClassBuilt(row.classId));
        // Declared before the control, so the control is destroyed first and the record it was
        // built from outlives it.
        Record record(VXUIRecordFactory(type));
        record->id = 100 + type;
        std::unique_ptr<VXUIObject> control(VXUIBuildControls(nullptr, record.get(), nullptr, nullptr, nullptr, 0));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetClassId(), row.classId);
        EXPECT_EQ(control->id, 100 + type);
        // A stand-in is the base object: no control class behind the identifier.
        EXPECT_EQ(dynamic_cast<VXUIStandInControl*>(control.get()) != nullptr, !row.built);
    }
    Record none(VXUIRecordFactory(VX_UI_TYPE_LABEL));
    none->type = 19; // a type the factory cannot make: the record (and its subtree) is skipped
    EXPECT_EQ(VXUIBuildControls(nullptr, none.get(), nullptr, nullptr, nullptr, 0), nullptr);
    // Put back before the deleter runs at the end of the scope, so that the type again names the
    // kind of object the record really is.
    none->type = VX_UI_TYPE_LABEL;
}

TEST(VXUIBuilder, CommonSteps) {
    VXUIManager manager;
    // The raw pointer gives access to the label's own fields. Record owns the object, so nothing
    // here deletes it.
    auto* label = new TUILabel();
    Record record(label);
    label->id = 9;
    label->rect = {10, 20, 110, 70};
    label->TxtColor = 0x123456;
    label->Attr = 0x0103;
    label->layout = 200;
    label->Opacity = 40;
    label->TxtFont = 2;
    label->AutoResize = 1;
    label->autoCloseTime = 0x10005;
    label->XDocking = 1;
    label->YDocking = 3;
    label->EKeyLeft = 37;
    label->EKeyDown = 40;
    label->HitTitle = u"hint";
    label->HitFromStringTable = 12;
    // The closing bracket may be missing: this still compiles to a record, with 3 as its kind and
    // 5 as its code.
    label->EventOnClick = u"SendEvt(3,5,1";
    label->EventOnEnter = u"not an event";
    label->EKeyUpScript = u"SendEvt(1,8";
    label->EmbedHitText[0] = u'a';
    label->EmbedHitText[1] = u'b';
    std::unique_ptr<VXUIObject> control(VXUIBuildControls(&manager, label, nullptr, nullptr, nullptr, 1));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->manager, &manager);
    EXPECT_EQ(control->GetRect(), (VXUIRect{10, 20, 110, 70}));
    EXPECT_EQ(control->textColour, 0x123456u);
    EXPECT_EQ(control->flags, 3); // only the low 8 bits of Attr
    // 200 is 0xC8, which sign-extends to 0xFFC8 in 16 bits; the cast reads that as -56 whether or
    // not the field itself is signed.
    EXPECT_EQ(static_cast<int16_t>(control->relativeToParent), -56); // 200 as a signed byte
    EXPECT_EQ(control->opacity, 40);
    EXPECT_EQ(control->fontIndex, 2);
    // Only the low 16 bits arrive: 0x10005 & 0xFFFF is 5.
    EXPECT_EQ(control->showDuration, 5);
    EXPECT_EQ(control->dockX, 1);
    EXPECT_EQ(control->dockY, 3);
    EXPECT_EQ(control->recordWords[0], 37u);
    EXPECT_EQ(control->recordWords[3], 40u);
    EXPECT_EQ(std::u16string(control->hintText.GetBuffer()), u"hint");
    EXPECT_EQ(control->hintStringId, 12u);
    EXPECT_EQ(std::u16string(control->inlineText), u"ab");
    ASSERT_NE(control->GetEvent(VX_UI_EVENT_CLICK), nullptr);
    EXPECT_EQ(control->GetEvent(VX_UI_EVENT_CLICK)->code, 5u);
    EXPECT_EQ(control->GetEvent(VX_UI_EVENT_ENTER), nullptr); // does not parse: no record
    // The label left this script unset, which ends like a text that does not parse: there is no
    // event.
    EXPECT_EQ(control->GetEvent(VX_UI_EVENT_SHIFT_CLICK), nullptr);
    ASSERT_NE(control->GetEvent(VX_UI_EVENT_KEY_UP), nullptr);
    EXPECT_EQ(control->GetEvent(VX_UI_EVENT_KEY_UP)->kind, 1u);
    // Auto-resize writes the control's corner back into the record.
    EXPECT_EQ(label->rect.right, 110);
}

// The cases probe both ends of the family, the gap at 0x3000000C, the neighbours 0x30000000 and
// 0x30000015, and identifiers with another leading digit. What is not made must come back as null,
// not as some default object. 0x30000012 is made here although no control type maps to it.
TEST(VXUIFactory, FamilyTable) {
    struct Case {
        uint32_t classId;
        bool made;
    } cases[] = {{0x30000001, true},  {0x30000012, true},  {0x30000014, true},  {0x3000000C, false},
                 {0x30000000, false}, {0x30000015, false}, {0x30000080, false}, {0x20000001, false},
                 {0x70000001, false}, {0x40000001, false}};
    for (const Case& c : cases) {
        std::unique_ptr<VXUIObject> object(VXUICreateObjectByClassId(c.classId));
        EXPECT_EQ(object != nullptr, c.made) << std::hex << c.classId;
        if (object) {
            EXPECT_EQ(object->GetClassId(), c.classId);
        }
    }
}

struct DockTest : UIPageFixture {
    // Members are built in this order, so the display's context exists when the holder takes its
    // address, and the holder is destroyed before the display.
    GfxTestDisplay display{GFX_FORMAT_565, 1024, 768};
    VXSurfaceHolder holder{&display.context};
    void SetUp() override {
        UIPageFixture::SetUp();
        // A constructor cannot carry a fatal check, so the outcome of making the display is looked
        // at here; a failure ends SetUp and the test body is not run.
        ASSERT_EQ(display.result, 0);
        ASSERT_EQ(holder.CreateSurface(0, 1024, 768), 0);
        ui.surface = &holder;
    }
};

// In a page a rectangle is left, top, width, height, while GetRect answers inclusive edges:
// 10,10,100,50 becomes {10, 10, 109, 59}. Docking value 1 centres, 2 goes to the left or top, 3 to
// the right or bottom.
TEST_F(DockTest, DockingMovesTheControlAndItsAbsoluteDescendants) {
    // 1 docks right and bottom; its child 2 is relative (follows without moving), 3 absolute.
    // 4 has only XDocking and stays; 5 is centred; 6 floats and docks left and top.
    WritePage(1, "Page:1;1024X768;\"P\"\n"
                 "\tAnimation:1;10,10,100,50;Attr:3;\n"
                 "\t.XDocking:3\n\t.YDocking:3\n"
                 "\t\tAnimation:2;5,5,10,10;Attr:3;\n"
                 "\t\tAnimation:3;20,20,10,10;Attr:3;\n"
                 "\tAnimation:4;10,10,100,50;Attr:3;\n"
                 "\t.XDocking:2\n"
                 "\tAnimation:5;0,0,24,8;Attr:3;\n"
                 "\t.XDocking:1\n\t.YDocking:1\n"
                 "\tAnimation:6;300,300,50,50;Attr:0x23;\n"
                 "\t.XDocking:2\n\t.YDocking:2\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    // 1024 - 100 = 924 and 768 - 50 = 718, so the last pixels fall on 1023 and 767.
    EXPECT_EQ(Find(1)->GetRect(), (VXUIRect{924, 718, 1023, 767}));
    // Carried along by the parent's shift of 914 across and 708 down: 20 + 914 = 934 and 20 + 708
    // = 728.
    EXPECT_EQ(Find(3)->GetRect(), (VXUIRect{934, 728, 943, 737}));
    EXPECT_EQ(Find(4)->GetRect(), (VXUIRect{10, 10, 109, 59}));
    // (1024 - 24) / 2 = 500 and (768 - 8) / 2 = 380.
    EXPECT_EQ(Find(5)->GetRect(), (VXUIRect{500, 380, 523, 387}));
    EXPECT_EQ(Find(6)->GetRect(), (VXUIRect{0, 0, 49, 49}));

    // A relative child is not moved: its screen place follows the parent.
    VXUIObject* child = Find(2);
    // Made relative by hand, with a rectangle in the parent's coordinates, so the result does not
    // depend on where loading placed it.
    child->relativeToParent = 1;
    child->SetRect({5, 5, 14, 14});
    ui.OffsetControlTree(Find(1), -100, 0);
    EXPECT_EQ(child->GetRect(), (VXUIRect{5, 5, 14, 14}));
    VXUIRect screen;
    child->GetScreenRect(&screen);
    // The parent's corner is now 924 - 100 = 824 and 718; adding the child's 5 and 5 gives 829 and
    // 723.
    EXPECT_EQ(screen, (VXUIRect{829, 723, 838, 732}));
    EXPECT_EQ(Find(3)->GetRect(), (VXUIRect{834, 728, 843, 737}));
    ui.Update();
}

} // namespace

namespace {

using BinaryPageTest = UIPageFixture;

// A binary page written apart from our code (tests/ui/page_fixture.py): every type once.
TEST_F(BinaryPageTest, EveryTypeFromAnIndependentPage) {
    std::string narrow = std::string(VX_UI_FIXTURES) + "/all.s02";
    // Widened byte by byte, which gives the right path only while it is plain ASCII.
    std::u16string path(narrow.begin(), narrow.end());
    ASSERT_EQ(ui.OpenPage(path.c_str()), VX_OK);
    auto id = [](uint32_t type) { return type * 1000; };
    // Type 2 is left out because it is the child of type 1. The lists are compared in order, so
    // this one has to follow the order of the page.
    std::vector<uint32_t> top{id(1)};
    for (uint32_t t = 3; t <= 18; ++t)
        top.push_back(id(t));
    EXPECT_EQ(Children(ui.GetRoot()), top);
    EXPECT_EQ(Children(Find(id(1))), std::vector<uint32_t>{id(2)});
    for (uint32_t t = 1; t <= 18; ++t) {
        VXUIObject* control = Find(id(t));
        ASSERT_NE(control, nullptr) << t;
        EXPECT_EQ(control->GetClassId(), VXUIClassIdOfType(t)) << t;
        EXPECT_EQ(control->flags, 6) << t; // Attr 6: visible, focus on open, not enabled
        EXPECT_EQ(control->fontIndex, 5) << t;
    }
    // Bindings by class: a check box takes both of its slots, a label only its first.
    const VXUIBindItem* check = Find(id(5))->GetItem(1);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->ref, nullptr);
    // The binding words of type 5 fit a count from 5900, three to a slot, so slot 1 holds 5903 to
    // 5905.
    EXPECT_EQ(check->kindWord, 5903u);
    EXPECT_EQ(check->dataWord, 5904u);
    EXPECT_EQ(check->ref->stringBase, 5905u);
    ASSERT_NE(Find(id(3))->GetItem(0), nullptr);
    EXPECT_EQ(Find(id(3))->GetItem(0)->dataWord, 3901u);
    EXPECT_EQ(Find(id(6))->GetItem(0), nullptr); // buttons bind nothing
    EXPECT_EQ(host.music, (std::vector<UIMusicCall>{{0, 0, 0}, {4, 5, 6}}));
    EXPECT_EQ(host.Posted(1, 2).size(), 1u); // the page's init record
    ui.ClosePage();
    EXPECT_EQ(ui.objectMap->GetCount(), 0u);
}

// A control that notes when it is drawn.
class DrawnControl : public VXUIObject {
public:
    // The log is borrowed and must outlive the control.
    explicit DrawnControl(std::vector<uint32_t>* log) : log_(log) {}
    VXResult Draw() override {
        log_->push_back(id);
        return VX_OK;
    }

private:
    std::vector<uint32_t>* log_;
};

TEST_F(BinaryPageTest, DrawOrderParentsFirstFloatingLastOnTop) {
    std::vector<uint32_t> log;
    // Owns the controls; the manager's map and floating list get plain pointers. Each control sits
    // behind its own unique_ptr, so a pointer from make stays good while the vector grows.
    std::vector<std::unique_ptr<VXUIObject>> owned;
    // Does by hand what loading a page would: registers the control under its id, then links it
    // below its parent or, without one, adds it to the floating windows.
    auto make = [&](uint32_t id, VXUIObject* parent, uint16_t flags) {
        owned.push_back(std::make_unique<DrawnControl>(&log));
        VXUIObject* o = owned.back().get();
        o->Init();
        o->id = id;
        o->flags = flags;
        o->objectMap = ui.objectMap.get();
        ui.objectMap->Insert(o, id);
        if (parent) {
            parent->AddChild(o);
            o->parentId = parent->id;
        } else {
            ui.AddFloatingControl(o);
        }
        return o;
    };
    auto root = std::make_unique<VXUIObject>();
    root->Init();
    ui.objectMap->Insert(root.get(), 0);
    ui.rootId = root->id;
    VXUIObject* a = make(1, root.get(), 3);
    make(2, a, 3);
    VXUIObject* hidden = make(3, a, 1);
    make(4, hidden, 3);
    make(5, root.get(), 3);
    make(6, nullptr, 0x23);
    VXUIObject* f2 = make(7, nullptr, 0x23);
    make(8, f2, 3);
    make(9, nullptr, 0x21); // invisible floating window
    a->AddChildId(1);       // a child naming its own parent is not drawn again
    ui.Update();
    // Flag 0x2 makes a control visible. Control 3 lacks it, so 4 below it is not drawn either, and
    // 9 lacks it too. The floating windows follow the root's tree: 7 with its child 8, then 6,
    // which was added first and ends on top.
    EXPECT_EQ(log, (std::vector<uint32_t>{1, 2, 5, 7, 8, 6}));
    // The manager outlives this function while the controls do not, so its lists must let go of
    // them first.
    ui.floating.clear();
    ui.objectMap->Clear();
    ui.rootId = 0;
}

TEST_F(BinaryPageTest, HidingAWindowTakesTheFocusOutOfIt) {
    // Attr 0x21 leaves out the visible bit, so window 10 starts hidden and the toggle shows it.
    WritePage(1, "Page:1;1024X768;\"P\"\n"
                 "\tAniButton:2;0,0,10,10;Attr:3;\n"
                 "\tAnimation:10;100,100,100,100;Attr:0x21;\n"
                 "\t\tEditor:11;10,10,50,20;Attr:0x13;\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    // Showing the window gives its focus-on-show editor the focus.
    EXPECT_EQ(Command(VX_UI_CMD_TOGGLE_WINDOWS, {IntCell(10)}), 1);
    EXPECT_EQ(ui.focus, Find(11));
    EXPECT_EQ(Find(11)->active, 1);
    EXPECT_EQ(Find(10)->shownTick, clock.TickCount());
    EXPECT_EQ(Command(VX_UI_CMD_HIDE_WINDOWS, {IntCell(10)}), 1);
    // Hiding reaches below the window named in the command: its editor is no longer active.
    EXPECT_EQ(Find(11)->active, 0);
    // Command 9 moved the focus to the first focusable control left: the button.
    EXPECT_EQ(ui.highlight, Find(2));
    EXPECT_NE(ui.focus, Find(11));
}

} // namespace
