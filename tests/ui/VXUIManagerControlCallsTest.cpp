// The manager's commands reaching control classes: page moves by class, lines put into an
// editor's log, the read-only editor left out of focus and pen capture, and the tip anchored on
// a list's selected row.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXQuestForm.h"

#include <algorithm>
#include <functional>

namespace {

// Sends page, text and tip commands to a page with two editors, a list, a chat bulletin and a
// quest form, and reads the results from the controls themselves. SetUp casts each control to its
// class once and stops if one does not fit, so the tests use the pointers unchecked. The same four
// page commands act in the unit of each class: the editor log moves by lines, the others by pages.
// The two editors differ in Readonly and their place, and Readonly decides whether text, focus and
// pen capture reach them.
constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tEditor:10;10,10,200,20;Attr:3;\n"
    "\t.Readonly:1\n"
    "\tEditor:11;10,40,200,20;Attr:3;\n"
    "\tAniList:20;300,10,100,52;Attr:3;\n" // (51 - 4) / 16: two rows a page
    "\t.ColumnsInfo:60,CTText,0,name\n"
    "\t.AniItemHeight:16\n"
    "\tChatBulletin:30;10,100,299,23;Attr:3;\n"
    "\tQuestForm:40;10,200,200,100;Attr:3;\n";

struct CallsTest : UIPageFixture {
    uitest::RecordingServices services;
    // Declared after the services it refers to, so it is destroyed while they still exist.
    VXScopedControlServices scopedServices{services};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        log = dynamic_cast<VXEditControl*>(Find(10));
        input = dynamic_cast<VXEditControl*>(Find(11));
        list = dynamic_cast<VXAniListControl*>(Find(20));
        chat = dynamic_cast<VXChatBulletin*>(Find(30));
        quest = dynamic_cast<VXQuestForm*>(Find(40));
        ASSERT_TRUE(log && input && list && chat && quest);
        ASSERT_EQ(list->GetColumnCount(), 1);
    }
    void Put(uint32_t id, const VXChar* text) { Command(VX_UI_CMD_PUT_TEXT, {IntCell(int32_t(id)), TextCell(text)}); }

    VXEditControl* log = nullptr;
    VXEditControl* input = nullptr;
    VXAniListControl* list = nullptr;
    VXChatBulletin* chat = nullptr;
    VXQuestForm* quest = nullptr;
};

} // namespace

TEST_F(CallsTest, PageCommandsMoveEachClass) {
    for (int i = 0; i < 6; ++i)
        Put(10, u"log line");
    for (int i = 0; i < 6; ++i)
        list->AddRow(i, uint32_t(i));
    for (const VXChar* line : {u"one", u"two", u"three", u"four"})
        Put(30, line);
    std::u16string questText;
    for (int i = 0; i < 20; ++i)
        questText += u"line\n";
    quest->SetText(questText.c_str());
    // The counts are pinned down first because the expected positions are worked out from them.
    ASSERT_EQ(log->GetLineCount(), 6u);
    // Six rows at two a page.
    ASSERT_EQ(list->PageCount(), 3);
    // More than two pages, so that the page before the last differs from the first, and a page-up
    // that jumped to the start would be caught.
    ASSERT_GT(chat->GetBox()->pageCount, 2);
    ASSERT_GT(quest->pageCount, 2);
    chat->ScrollToTop(); // both logs followed their new lines
    log->FirstLine();

    // The log stops once its last line is in view: six lines with one visible row give 5. The max
    // covers an editor too low for one full row.
    const int32_t logLast = 6 - std::max<int32_t>(1, log->RowsPerPage());
    const int32_t chatLast = chat->GetBox()->pageCount - 1;
    const int32_t questLast = quest->pageCount - 1;
    struct Case {
        const char* name;
        uint32_t id;
        std::function<int32_t()> position;
        int32_t last, up, down, first; // after commands 23, 20, 21, 22 in turn
    } cases[] = {
        {"editor log by lines", 10, [&] { return int32_t(log->firstVisible); }, logLast, logLast - 1, logLast, 0},
        {"list by pages", 20, [&] { return list->currentPage; }, 2, 1, 2, 0},
        {"chat bulletin by pages", 30, [&] { return int32_t(chat->GetBox()->currentPage); }, chatLast, chatLast - 1,
         chatLast, 0},
        {"quest form by pages", 40, [&] { return int32_t(quest->currentPage); }, questLast, questLast - 1, questLast, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.position(), 0);
        // The last page comes first because page up could not move from position 0. For the list
        // the positions are 2, 1, 2, 0.
        const std::pair<uint32_t, int32_t> steps[] = {{VX_UI_CMD_LAST_PAGE, c.last},
                                                      {VX_UI_CMD_PAGE_UP, c.up},
                                                      {VX_UI_CMD_PAGE_DOWN, c.down},
                                                      {VX_UI_CMD_FIRST_PAGE, c.first}};
        for (const auto& [command, expected] : steps) {
            Command(command, {IntCell(int32_t(c.id))});
            EXPECT_EQ(c.position(), expected) << "command " << command;
        }
    }
}

TEST_F(CallsTest, OneCommandMovesEveryControlItNames) {
    for (int i = 0; i < 6; ++i)
        list->AddRow(i, uint32_t(i));
    for (int i = 0; i < 4; ++i)
        Put(10, u"log line");
    // The unknown id stands in the middle on purpose: it must not keep the control after it from
    // moving.
    Command(VX_UI_CMD_LAST_PAGE, {IntCell(20), IntCell(99), IntCell(10)}); // 99 names nothing
    // Six rows at two a page make pages 0 to 2.
    EXPECT_EQ(list->currentPage, 2);
    EXPECT_GT(log->firstVisible, 0);
}

TEST_F(CallsTest, TextGoesIntoALogEditorOnly) {
    Put(10, u"first");
    Put(10, u"second");
    ASSERT_EQ(log->GetLineCount(), 2u);
    EXPECT_EQ(log->GetLine(0), u"first");
    EXPECT_EQ(log->GetLine(1), u"second");
    Put(11, u"typed?");
    // An empty editor still counts one line, so text that was ignored leaves 1 here, not 0.
    EXPECT_EQ(input->GetLineCount(), 1u);
    EXPECT_EQ(input->GetLine(0), u"");
}

TEST_F(CallsTest, AReadOnlyEditorTakesNeitherFocusNorThePen) {
    std::vector<VXUIObject*> focusable;
    ui.GetFocusableControls(&focusable);
    EXPECT_EQ(std::count(focusable.begin(), focusable.end(), log), 0);
    EXPECT_EQ(std::count(focusable.begin(), focusable.end(), input), 1);

    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t captured;
    } cases[] = {
        {"pen on the read-only editor", 50, 15, 0},
        {"pen on the input editor", 50, 45, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither of the expected values, so a press that leaves the field alone fails in both
        // cases.
        ui.pointerCaptured = 7;
        Route(VX_INPUT_POINTER_DOWN, c.x, c.y);
        EXPECT_EQ(ui.pointerCaptured, c.captured);
    }
}

TEST_F(CallsTest, ATipOnAListIsAnchoredOnItsSelectedRow) {
    for (int i = 0; i < 4; ++i)
        list->AddRow(i, uint32_t(i));
    ASSERT_EQ(list->SelectRow(1), VX_OK);
    // A known pen position would place the tip by the pen; 0, 0 stands for none.
    ui.lastPenX = ui.lastPenY = 0;
    Command(VX_UI_CMD_SHOW_TIP, {TextCell(u"hint"), IntCell(20)});
    EXPECT_TRUE(ui.tipVisible);
    // Row 1 is the second row. The tip hangs on the control in its first cell, not on the list.
    EXPECT_EQ(ui.hintControl, list->GetRow(1).cells[0].control.get());

    // Without rows there is nothing to stand beside.
    list->ClearRows();
    // Reset by hand, or the tip from the first command would still count as shown.
    ui.tipVisible = false;
    ui.hintControl = nullptr;
    Command(VX_UI_CMD_SHOW_TIP, {TextCell(u"hint"), IntCell(20)});
    EXPECT_FALSE(ui.tipVisible);
}
