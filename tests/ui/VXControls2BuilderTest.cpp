// The page builder's type steps for the edit, list, grid, map, chat and quest controls.
#include "ui/VXUIBuilder.h"
#include "ui/VXUIPageRecords.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXQuestForm.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a control from one record with no surface and hands it back as its own type. A wrong type
// records a failure and gives null. The release comes before the new pointer takes over, so the
// control has one owner at a time.
template <class C, class R> std::unique_ptr<C> Build(R* record) {
    std::unique_ptr<VXUIObject> built(VXUIBuildControls(nullptr, record, nullptr, nullptr, nullptr, 0));
    C* c = dynamic_cast<C*>(built.get());
    EXPECT_NE(c, nullptr);
    built.release();
    return std::unique_ptr<C>(c);
}

} // namespace

// The records are plain locals here, not factory trees, so they need no special freeing. Each one
// outlives the control built from it.
TEST(Controls2Builder, TypeSteps) {
    TUIEditor editor;
    editor.Title = u"abc";
    editor.Readonly = 1;
    editor.Password = 1;
    editor.MultiLine = 1;
    editor.MaxLengthPerLine = 12;
    editor.MaxSize = 30;
    editor.AutoClearTime = 5;
    // Several settings change name on the way: Readonly becomes logMode, MaxLengthPerLine becomes
    // maxLength, MaxSize becomes typedLimit and AutoClearTime becomes idleTimeout.
    auto e = Build<VXEditControl>(&editor);
    EXPECT_EQ(e->logMode, 1);
    EXPECT_EQ(e->password, 1);
    EXPECT_EQ(e->multiLine, 1);
    EXPECT_EQ(e->maxLength, 12);
    EXPECT_EQ(e->typedLimit, 30u);
    EXPECT_EQ(e->idleTimeout, 5);
    EXPECT_EQ(e->GetLine(0), u"abc");

    TUIAniList list;
    list.Columns = {{0, 40, 0, 1, 0, 0, u"A"}, {1, 20, 0, 2, 0, 1, u"B"}, {0, 10, 0, 3, 0, 0, u"C"}};
    // Fewer than the three columns listed, so the count decides how many the control gets and "C"
    // is left out.
    list.ColumnCount = 2;
    list.DynamicDataSource = 4;
    list.pageCtrlLayout = 5;
    list.pageAnimationHeight = 9;
    list.pageAnimationWidth = 7;
    auto l = Build<VXAniListControl>(&list);
    EXPECT_EQ(l->GetColumnCount(), 2);
    EXPECT_EQ(l->dataTable, 4u);
    EXPECT_EQ(l->layout, 5u);
    EXPECT_EQ(list.pageAnimationHeight, 9); // no scroll pictures: the page's sizes stay

    TUIGridItem grid;
    grid.AttatchedItem = 77;
    grid.DisableDrag = 1;
    grid.EventOnUsingItem = u"1,2,0";
    auto g = Build<VXGridItemControl>(&grid);
    EXPECT_EQ(g->itemId, 77u);
    EXPECT_EQ(g->dragLock, 1);

    TUIChatBulletin chat;
    chat.AutoClearTime = 10;
    chat.AutoShift = 1;
    // AutoShift arrives as upperFirst, the setting that the edit control also has. The inner box
    // must exist as soon as the build is done.
    auto c = Build<VXChatBulletin>(&chat);
    EXPECT_EQ(c->autoClear, 10);
    EXPECT_EQ(c->upperFirst, 1);
    ASSERT_NE(c->GetBox(), nullptr);

    TUIQuestForm quest;
    quest.QuestFormValue1 = 32;
    // The general-purpose QuestFormValue1 is used as the slot width for this type.
    auto q = Build<VXQuestForm>(&quest);
    EXPECT_EQ(q->slotWidth, 32);
}
