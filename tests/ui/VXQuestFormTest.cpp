/*
 * Tests a quest form that shows paged text in an inner box, followed by rows of item slots. Text
 * and slots share one run of pages: the text fills the first ones, and a slot row that does not
 * fit below it moves to a page of its own. Turning a page therefore has to move the box, switch
 * its drawing and show or hide slots together.
 */
#include "ui/controls/VXQuestForm.h"

#include "tests/ui/ControlTestKit.h"
#include "ui/controls/VXGridItemControl.h"

#include <string>

using uitest::ControlTest;

namespace {

class Quest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(form.Init(), VX_OK);
        ASSERT_EQ(map.Init(), VX_OK);
        form.surface = target.get();
        form.objectMap = &map;
        form.SetRect({10, 10, 209, 109}); // P = 99
        heading.id = 2;
        heading.SetRect({10, 0, 109, 13});
    }
    // The newline after the last row adds no row: 7 lines are 77 high.
    std::u16string Lines(int n) {
        std::u16string t;
        for (int i = 0; i < n; ++i)
            t += u"line\n";
        return t;
    }
    VXQuestForm form;
    VXUIObjectMananger map;
    // The class id is what marks a child as a heading rather than a slot.
    struct Label : VXUIObject {
        uint32_t GetClassId() const override { return VX_CLASS_UI_LABEL; }
    } heading;
};

} // namespace

TEST_F(Quest, WithoutSlotsPagesLikeRichText) {
    form.SetText(Lines(20).c_str()); // 20 rows of 11: 220 high, three pages of 99
    EXPECT_EQ(form.textPages, 3);
    EXPECT_EQ(form.pageCount, 3);
    form.PageDown();
    form.PageDown();
    // One turn more than there are pages, so form and box both have to stop at page 2.
    form.PageDown();
    EXPECT_EQ(form.currentPage, 2);
    EXPECT_EQ(form.GetBox()->currentPage, 2);
    form.PageTop();
    EXPECT_EQ(form.GetBox()->currentPage, 0);
}

TEST_F(Quest, ARowThatDoesNotFitStartsItsOwnPage) {
    form.SetText(Lines(7).c_str()); // 77 high: 22 left on the page, 14 free after the margin
    ASSERT_EQ(form.textPages, 1);
    // The row number counts from 1 and the slot from 0, so this fills rows[0], which GetSlot(0, 0)
    // reads.
    ASSERT_EQ(form.SetItemIcon(1, 0, 7, 90001, 2), VX_OK);
    EXPECT_EQ(form.pageCount, 2);
    EXPECT_EQ(form.rows[0].page, 1);
    EXPECT_FALSE(form.GetSlot(0, 0)->flags & VX_UI_VISIBLE);
    form.PageDown();
    EXPECT_TRUE(form.GetSlot(0, 0)->flags & VX_UI_VISIBLE);
    EXPECT_EQ(form.GetBox()->drawingEnabled, 0); // past the text's pages
    form.PageUp();
    EXPECT_EQ(form.GetBox()->drawingEnabled, 1);

    EXPECT_EQ(form.SetItemIcon(1, 6, 7, 90001, 1), VX_E_BAD_ARG); // slot 6 and above ignored
    EXPECT_EQ(form.SetItemIcon(3, 0, 7, 90001, 1), VX_E_BAD_ARG);
    form.SetItemIcon(1, 0, 8, 90002, 1); // set again: still one slot
    EXPECT_EQ(form.rows[0].count, 1);
    // The slot object stays reachable after a reset and is only hidden.
    form.Reset();
    EXPECT_EQ(form.pageCount, 1);
    EXPECT_FALSE(form.GetSlot(0, 0)->flags & VX_UI_VISIBLE);
}

TEST_F(Quest, ChildrenAreHeadingsAndSlotsAtMostSixARow) {
    VXGridItemControl slots[8];
    map.Insert(&heading, 2);
    struct Label2 : VXUIObject {
        uint32_t GetClassId() const override { return VX_CLASS_UI_LABEL; }
    } second;
    map.Insert(&second, 3);
    // The form is given ids, so each child is also in the map under the same id.
    form.AddChildId(2);
    form.AddChildId(3);
    for (uint32_t i = 0; i < 8; ++i) {
        slots[i].SetRect({0, 0, 23, 23});
        map.Insert(&slots[i], 10 + i);
        form.AddChildId(10 + i);
    }
    form.OnPageEvent(0);
    EXPECT_EQ(form.rows[0].count, 6);
    // A slot's height includes both edges, 23 - 0 + 1 = 24, while the page height is the plain
    // difference, 109 - 10 = 99.
    EXPECT_EQ(form.slotHeight, 24);
    EXPECT_EQ(form.headings[1].label, &second);

    form.SetRect({0, 0, 50, 0}); // a page of height 0 still counts 1
    form.SetText(u"x");
    EXPECT_GE(form.pageCount, 1);
}
