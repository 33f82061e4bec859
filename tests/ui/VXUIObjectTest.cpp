/*
 * Checks single user interface objects, and the map that finds them by identifier, without a page
 * or a manager. MapFixture owns the objects and registers them in the map, so a test can build a
 * chain of parents from numbers alone; the screen position and hit tests then follow that chain
 * through the map. The drawing tests read pixels back from a small surface, and the rest cover
 * child tables, binding items, callbacks and event records. Rectangles include their right and
 * bottom edge, so {0, 0, 9, 20} is 10 wide and 21 high.
 */
#include "ui/VXUIObject.h"

#include "core/VXEvent.h"
#include "platform/Clock.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct MapFixture : ::testing::Test {
    VXUIObjectMananger map;
    // Declared after the map, so the objects are destroyed first, while the map they point to
    // still exists.
    std::vector<std::unique_ptr<VXUIObject>> owned;
    void SetUp() override { ASSERT_EQ(map.Init(), VX_OK); }
    VXUIObject* Make(uint32_t id, VXUIRect rect, uint32_t parent = 0, uint16_t relative = 1) {
        owned.push_back(std::make_unique<VXUIObject>());
        VXUIObject* o = owned.back().get();
        EXPECT_EQ(o->Init(), VX_OK);
        o->SetRect(rect);
        o->parentId = parent;
        o->relativeToParent = relative;
        o->objectMap = &map;
        o->id = id;
        EXPECT_EQ(map.Insert(o, id), VX_OK);
        return o;
    }
};

TEST(VXUIObject, ConstructedState) {
    VXUIObject o;
    EXPECT_EQ(o.GetClassId(), VX_CLASS_UI_OBJECT);
    EXPECT_EQ(o.flags, 3);
    EXPECT_EQ(o.autoResize, 1u);
    EXPECT_EQ(o.GetText(), nullptr);
    EXPECT_EQ(o.HandleMessage(nullptr), 0);
}

TEST_F(MapFixture, FindsAbsentAndZeroAsNotFound) {
    Make(7, {});
    for (uint32_t id : {0u, 8u, 23u}) {
        // Starts out non-null, so the null seen afterwards was written by Find.
        VXUIObject* found = reinterpret_cast<VXUIObject*>(1);
        EXPECT_EQ(map.Find(id, &found), VX_E_NOT_FOUND) << id;
        EXPECT_EQ(found, nullptr);
    }
}

TEST_F(MapFixture, DuplicateKeepsBothAndFindsFirst) {
    VXUIObject* a = Make(5, {});
    VXUIObject* b = Make(5, {});
    EXPECT_EQ(map.GetCount(), 2u);
    VXUIObject* found = nullptr;
    ASSERT_EQ(map.Find(5, &found), VX_OK);
    EXPECT_EQ(found, a);
    // Removing the second by its object leaves the first in place.
    map.RemoveObject(b);
    ASSERT_EQ(map.Find(5, &found), VX_OK);
    EXPECT_EQ(found, a);
    EXPECT_EQ(map.Remove(5), VX_OK);
    EXPECT_EQ(map.Find(5, &found), VX_E_NOT_FOUND);
    EXPECT_EQ(map.Remove(5), VX_OK); // absent: still 0
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST_F(MapFixture, NewIdOnAFrozenClockSkipsRegisteredIds) {
    platform::FakeClock clock(1234);
    platform::ScopedClock scope(clock);
    uint32_t first = map.NewId();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(map.NewId(), first); // same seed, nothing registered yet
    VXUIObject root;
    // Inserting under 0 makes the map pick an identifier and store it in the object. The clock has
    // not moved, so it is the same first value; now that it is taken, NewId must give another.
    ASSERT_EQ(map.Insert(&root, 0), VX_OK);
    EXPECT_EQ(root.id, first);
    uint32_t second = map.NewId();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The root is a local and the map outlives it, so its entry has to go before the function
    // returns.
    map.Remove(first);
}

TEST_F(MapFixture, ScreenRectAddsParentsOnlyWhenRelative) {
    Make(1, {100, 50, 400, 300}, 0);
    Make(2, {10, 20, 60, 40}, 1);
    VXUIObject* child = Make(3, {1, 2, 5, 6}, 2);
    VXUIRect r;
    child->GetScreenRect(&r);
    // Left is 1 + 10 + 100 = 111 and top is 2 + 20 + 50 = 72; right and bottom shift by the same
    // amounts.
    EXPECT_EQ(r, (VXUIRect{111, 72, 115, 76}));
    child->relativeToParent = 0;
    child->GetScreenRect(&r);
    EXPECT_EQ(r, (VXUIRect{1, 2, 5, 6}));
    // A parent that is missing ends the walk.
    VXUIObject* orphan = Make(4, {1, 1, 2, 2}, 99);
    orphan->GetScreenRect(&r);
    EXPECT_EQ(r, (VXUIRect{1, 1, 2, 2}));
}

TEST_F(MapFixture, ScreenRectStopsOnAParentLoop) {
    VXUIObject* a = Make(1, {1, 1, 2, 2}, 2);
    Make(2, {10, 10, 20, 20}, 1);
    VXUIRect r;
    a->GetScreenRect(&r); // must return
    // Only a lower bound is checked: parent 2 adds its 10 at least once, and how often the loop is
    // walked before it stops is left open.
    EXPECT_GT(r.left, 1);
}

TEST_F(MapFixture, HitTestExcludesBorders) {
    Make(1, {100, 100, 200, 200}, 0);
    VXUIObject* o = Make(2, {10, 10, 20, 20}, 1);
    // On screen the control spans 110 to 120 both ways. Both edges miss, so 111 and 119 are the
    // outermost hits.
    struct Case { int32_t x, y; int hit; } cases[] = {
        {115, 115, 1}, {110, 115, 0}, {120, 115, 0}, {115, 110, 0}, {115, 120, 0}, {111, 111, 1}, {119, 119, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(o->HitTest(c.x, c.y) != 0, c.hit != 0) << c.x << "," << c.y;
}

TEST(VXUIObject, ChildTableInlineUpTo16AndHeapBeyond) {
    VXUIObject sixteen;
    ASSERT_EQ(sixteen.Init(), VX_OK);
    EXPECT_TRUE(sixteen.childIds.IsInline());

    VXUIObject wide;
    // Init sizes the table, so the capacity has to be set before it.
    wide.childCapacity = 17;
    ASSERT_EQ(wide.Init(), VX_OK);
    EXPECT_FALSE(wide.childIds.IsInline());
    EXPECT_GE(wide.childIds.GetCapacity(), 17u);
    for (uint32_t i = 1; i <= 17; ++i)
        ASSERT_EQ(wide.AddChildId(i * 10), VX_OK);
    EXPECT_EQ(wide.GetChildCount(), 17u);
    EXPECT_EQ(wide.GetChildId(0), 10u);
    EXPECT_EQ(wide.GetChildId(16), 170u);
    EXPECT_EQ(wide.GetChildId(17), 0u);
    EXPECT_EQ(wide.Init(), VX_OK); // a second Init keeps the table
    EXPECT_EQ(wide.GetChildCount(), 17u);
}

TEST(VXUIObject, CenterOnSurfaceNeedsMoreThanTwoPixels) {
    GfxTestDisplay display;
    ASSERT_EQ(display.result, GFX_OK);
    VXSurfaceHolder holder(&display.context);
    ASSERT_EQ(holder.CreateSurface(0, 101, 61), GFX_OK);
    VXUIObject o;
    o.surface = &holder;
    o.SetRect({5, 5, 6, 30}); // two pixels wide
    o.CenterOnSurface();
    EXPECT_EQ(o.centred, 1);
    EXPECT_EQ(o.GetRect(), (VXUIRect{5, 5, 6, 30}));
    o.SetRect({0, 0, 9, 20});
    o.CenterOnSurface();
    // The control is 10 x 21 on a surface of 101 x 61: 91 / 2 gives 45 rounded down, and 40 / 2
    // gives 20. The narrow control above keeps its place although its centred field is set.
    EXPECT_EQ(o.GetRect(), (VXUIRect{45, 20, 54, 40}));
}

TEST(VXUIObject, FocusFrameIsClampedToTheSurface) {
    GfxTestDisplay display(GFX_FORMAT_565);
    ASSERT_EQ(display.result, GFX_OK);
    VXSurfaceHolder holder(&display.context);
    ASSERT_EQ(holder.CreateSurface(0, 20, 10), GFX_OK);
    holder.FillRect(nullptr, 0, 0, 0);
    VXUIObject o;
    o.surface = &holder;
    o.SetRect({-5, 1, 40, 8}); // inset frame: left -3 -> 0, right 38 -> 20
    EXPECT_EQ(o.DrawFocusFrame(), VX_OK);
    uint32_t focus = 0, blank = 0;
    holder.GetPixel(0, 3, &focus);
    holder.GetPixel(10, 4, &blank);
    EXPECT_NE(focus, blank);
    uint32_t pixel = 0;
    // The frame is inset by 2 and one pixel thick. Its top is 1 + 2 = 3 and its bottom 8 - 2 = 6
    // lies just outside, so rows 3 and 5 and columns 0 and 19 are drawn, and row 4 stays hollow
    // between them.
    for (auto [x, y] : {std::pair{19, 3}, {0, 5}, {19, 5}, {10, 3}, {10, 5}}) {
        holder.GetPixel(x, y, &pixel);
        EXPECT_EQ(pixel, focus) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{10, 2}, {10, 6}, {5, 4}}) {
        holder.GetPixel(x, y, &pixel);
        EXPECT_EQ(pixel, blank) << x << "," << y;
    }
}

TEST(VXUIObject, NoFocusFrameOnExcludedClasses) {
    struct Editor : VXUIObject {
        uint32_t GetClassId() const override { return VX_CLASS_UI_EDITOR; }
    };
    GfxTestDisplay display;
    VXSurfaceHolder holder(&display.context);
    ASSERT_EQ(holder.CreateSurface(0, 20, 10), GFX_OK);
    holder.FillRect(nullptr, 0, 0, 0);
    Editor e;
    e.surface = &holder;
    e.SetRect({0, 0, 19, 9});
    e.DrawFocusFrame();
    // A frame inset by 2 would have its corner at 2,2. The variable starts at 1, so a 0 means the
    // pixel was really read.
    uint32_t pixel = 1;
    holder.GetPixel(2, 2, &pixel);
    EXPECT_EQ(pixel, 0u);
    VXUIObject none; // no surface: nothing happens
    EXPECT_EQ(none.DrawFocusFrame(), VX_OK);
}

TEST(VXUIObject, BindingItems) {
    VXUIObject o;
    EXPECT_EQ(o.AddItem(0, 1, 2, 3), VX_E_NOT_FOUND); // no table
    ASSERT_EQ(o.SetItemCapacity(2), VX_OK);
    EXPECT_EQ(o.AddItem(2, 1, 2, 3), VX_E_NOT_FOUND);
    // The arguments after the slot are kind, property and string base, as the reference read back
    // below shows; the object id stays 0. An empty slot and a slot out of range both give 0 as
    // data, so that value does not tell them apart.
    ASSERT_EQ(o.AddItem(1, 4, 1005, 300), VX_OK);
    ASSERT_EQ(o.AddItem(1, 4, 1006, 0), VX_OK); // replaces; the first reference is freed
    EXPECT_EQ(o.GetItemData(1), 1006u);
    EXPECT_EQ(o.GetItemData(0), 0u);
    EXPECT_EQ(o.GetItemData(9), 0u);
    const VXUIBindItem* item = o.GetItem(1);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->ref, nullptr);
    EXPECT_EQ(item->ref->kind, 4u);
    EXPECT_EQ(item->ref->objectId, 0u);
    EXPECT_EQ(item->ref->propertyId, 1006u);
    EXPECT_EQ(item->ref->stringBase, 0u);
}

TEST(VXUIObject, UserCallbackOnlyWhenEnabled) {
    VXUIObject o;
    o.userCallback = [](VXUserEvent*, VXUIObject*) { return 7; };
    VXUserEvent event(VX_INPUT_POINTER_UP, 1, 1, 0);
    EXPECT_EQ(o.HandleMessage(&event), 7);
    // Visible alone is not enough: the callback is skipped and the answer is 0.
    o.flags = VX_UI_VISIBLE;
    EXPECT_EQ(o.HandleMessage(&event), 0);
}

TEST(VXUIObject, OwnsItsEventRecords) {
    VXUIObject o;
    o.SetEvent(VX_UI_EVENT_CLICK, VXUICompilePageScript(u"SendEvt(3,101)"));
    ASSERT_NE(o.GetEvent(VX_UI_EVENT_CLICK), nullptr);
    o.SetEvent(VX_UI_EVENT_CLICK, VXUICompilePageScript(u"SendEvt(3,102)"));
    EXPECT_EQ(o.GetEvent(VX_UI_EVENT_CLICK)->code, 102u);
    EXPECT_EQ(o.GetEvent(VX_UI_EVENT_COUNT), nullptr);
}

TEST(VXScriptDataRef, SetStoresTheFourFields) {
    VXScriptDataRef ref;
    EXPECT_EQ(ref.Set(2, 77, 1040, 1000), VX_OK);
    EXPECT_EQ(ref.kind, 2u);
    EXPECT_EQ(ref.objectId, 77u);
    EXPECT_EQ(ref.propertyId, 1040u);
    EXPECT_EQ(ref.stringBase, 1000u);
}

} // namespace
