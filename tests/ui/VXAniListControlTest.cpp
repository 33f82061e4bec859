/*
 * Checks how the list control turns a parameter table into rows, and how it pages, sorts, selects,
 * runs scripts and draws them. A test usually fills the host's table, which raises the table's
 * valid flag, and calls Draw, which rebuilds the rows; it then reads the rows, the recorded
 * scripts and font calls, or a golden image. The table answers to one index only, so pointing the
 * list at another index leaves it with just the rows added by hand. Rows must exist before their
 * cells are read.
 */
#include "ui/controls/VXAniListControl.h"

#include "core/VXEvent.h"
#include "tests/ui/ControlTestKit.h"
#include "ui/VXUIHost.h"

#include <string>
#include <vector>

using uitest::ControlTest;

namespace {

// A host holding one parameter table, as the client keeps sixteen.
class TableHost : public VXUINullHost {
public:
    // Any index but 3 gives null, which is how a test gets a list without a table.
    VXParamTable* GetParamTable(uint32_t index) override { return index == 3 ? &table : nullptr; }
    void ClearParamTable(uint32_t index) override {
        if (index == 3)
            table.Clear();
    }
    VXParamTable table;
};

class List : public ControlTest {
protected:
    // The base set-up runs first because it creates the target surface that the list borrows here.
    void SetUp() override {
        ControlTest::SetUp();
        list.surface = target.get();
        list.dataTable = 3;
        list.rowHeight = 14;
        list.SetRect({10, 10, 209, 69}); // (59 - 4) / 14 = 3 rows a page
        // Table column 0 holds the row key, so the three shown columns read table columns 1 to 3.
        // The last one adds its value to 1000 and shows the string with that id.
        VXUIColumnInfo name{0, 80, 0, 1, 0, 0, u"Name"}, level{0, 40, 0, 2, 0, 0, u"Lv"},
            kind{0, 60, 0, 3, 0, 1000, u"Kind"};
        list.AddColumn(&name);
        list.AddColumn(&level);
        list.AddColumn(&kind);
        // Only this string exists, so kind 5 shows a name and any other kind shows the fallback
        // text.
        services.strings[1005] = u"Mage";
    }
    // rows of (key, name, level, kind)
    void Fill(const std::vector<std::tuple<int, const char16_t*, int, int>>& data) {
        host.table.Allocate(uint32_t(data.size()), 4);
        for (uint32_t r = 0; r < data.size(); ++r) {
            host.table.Cell(r, 0)->SetInteger(std::get<0>(data[r]));
            host.table.Cell(r, 1)->SetString(std::get<1>(data[r]));
            host.table.Cell(r, 2)->SetInteger(std::get<2>(data[r]));
            host.table.Cell(r, 3)->SetInteger(std::get<3>(data[r]));
        }
        // Set after the cells are filled; this flag makes the next Draw rebuild even when the row
        // count has not changed.
        host.table.valid = 1;
    }
    // The row index counts through the whole list, not within the current page.
    std::u16string CellText(int r, int c) { return list.GetRow(r).cells[size_t(c)].control->GetText(); }
    // Looks at the first cell only and takes it to stand for the row.
    bool Shown(int r) { return list.GetRow(r).cells[0].control->IsVisible(); }
    void Key(uint32_t k) {
        // The list moves its selection on key up, so no key down is sent.
        VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, k);
        list.HandleMessage(&e);
    }
    TableHost host;
    VXUIScopedHost scopedHost{host};
    // Declared last and so destroyed first, while the host and the control services are still
    // installed.
    VXAniListControl list;
};

} // namespace

TEST_F(List, RebuildsOnlyOnChangeAndFillsCells) {
    Fill({{7, u"Ann", 3, 5}, {9, u"Bob", 12, 6}});
    list.Draw();
    EXPECT_EQ(list.GetRebuildCount(), 1u);
    list.Draw();
    EXPECT_EQ(list.GetRebuildCount(), 1u); // same count, flag clear: no rebuild
    EXPECT_EQ(CellText(0, 0), u"Ann");
    EXPECT_EQ(CellText(0, 1), u"3");
    EXPECT_EQ(CellText(0, 2), u"Mage");          // string 1000 + 5
    EXPECT_EQ(CellText(1, 2), u"1000 + 6");      // no string 1006
    // The key of the first row, although the test has selected nothing itself.
    EXPECT_EQ(std::u16string(list.GetText()), u"7");
    // The data stays the same, so the second rebuild is due to the flag alone.
    host.table.valid = 1;
    list.Draw();
    EXPECT_EQ(list.GetRebuildCount(), 2u);
}

TEST_F(List, EmptyListAndCellsOutsideTheTable) {
    EXPECT_EQ(std::u16string(list.GetText()), u"0");
    VXUIColumnInfo stray{0, 40, 0, 9, 12, 0, u"?"};
    // The result is the new column's index: 3, after the three from the set-up.
    EXPECT_EQ(list.AddColumn(&stray), 3);
    Fill({{1, u"A", 1, 1}});
    list.Draw();
    EXPECT_EQ(CellText(0, 3), u""); // source and count columns past the table: empty
    EXPECT_EQ(list.AddColumn(&stray), -1); // rows exist
    EXPECT_EQ(list.AddColumn(nullptr), -1);
    EXPECT_EQ(list.SetCell(5, 0, 0, u"x", nullptr), VX_E_BAD_ARG);
    // With one row, index 1 is the first that is out of range.
    EXPECT_EQ(list.SelectRow(1), VX_E_BAD_ARG);
}

TEST_F(List, PagesKeysAndZeroSizes) {
    list.SetRect({10, 10, 209, 65}); // (55 - 4) / 14 = 3
    Fill({{1, u"a", 1, 1}, {2, u"b", 2, 2}, {3, u"c", 3, 3}, {4, u"d", 4, 4}, {5, u"e", 5, 5}});
    list.rowHeight = 14;
    list.SetRect({10, 10, 209, 73}); // (63 - 4) / 14 = 4 rows a page
    list.Draw();
    // Five rows at four a page: the second page holds only row 4.
    EXPECT_EQ(list.PageCount(), 2);
    EXPECT_TRUE(Shown(3));
    EXPECT_FALSE(Shown(4));
    list.PageEnd();
    EXPECT_FALSE(Shown(3));
    EXPECT_TRUE(Shown(4));
    list.PageHome();
    list.active = 1;
    // Row 0 is selected at the start, so four presses walk through rows 1, 2 and 3 to row 4.
    for (int i = 0; i < 4; ++i)
        Key(VX_KEY_DOWN);
    EXPECT_EQ(list.selected, 4);
    EXPECT_EQ(list.currentPage, 1); // down from the page's last row shows the next page
    Key(VX_KEY_UP);
    EXPECT_EQ(list.currentPage, 0);
    // Moving up must recolour both rows: the one now selected and the one just left.
    EXPECT_EQ(list.GetRow(3).cells[0].control->textColour, VX_LIST_SELECTED_COLOUR);
    EXPECT_EQ(list.GetRow(4).cells[0].control->textColour, VX_LIST_NORMAL_COLOUR);

    list.rowHeight = 0; // read as 24
    list.SetRect({10, 10, 209, 20});
    // (10 - 4) / 24 is 0, which is raised to 1 so that the list can still show something.
    EXPECT_EQ(list.RowsPerPage(), 1); // shorter than a row: still one a page
}

TEST_F(List, SortsAscendingByCompareValuesAndDescendingReverses) {
    VXUIColumnInfo mixed{0, 40, 0, 1, 0, 0, u"M"};
    VXAniListControl& l = list;
    l.columns.clear();
    l.AddColumn(&mixed);
    // Keys rise with the table order, so any other order in the rows comes from the sort.
    host.table.Allocate(4, 2);
    const int keys[] = {10, 20, 30, 40};
    for (uint32_t r = 0; r < 4; ++r)
        host.table.Cell(r, 0)->SetInteger(keys[r]);
    host.table.Cell(0, 1)->SetString(u"15");
    host.table.Cell(1, 1)->SetInteger(3);
    host.table.Cell(2, 1)->SetNull();
    host.table.Cell(3, 1)->SetInteger(-2);
    host.table.valid = 1;
    // False means ascending. The order is set before Draw and takes effect when the rows are
    // built: null comes first, and the text "15" counts as 15, so it lands after 3.
    l.SortByColumn(0, false);
    l.Draw();
    std::vector<uint32_t> order;
    for (int r = 0; r < l.GetRowCount(); ++r)
        order.push_back(l.GetRow(r).key);
    EXPECT_EQ(order, (std::vector<uint32_t>{30, 40, 20, 10})); // null, -2, 3, "15"
    l.SortByRowKey(true);
    // Raised again so that the rows are rebuilt under the new order, here descending by key.
    host.table.valid = 1;
    l.Draw();
    order.clear();
    for (int r = 0; r < l.GetRowCount(); ++r)
        order.push_back(l.GetRow(r).key);
    EXPECT_EQ(order, (std::vector<uint32_t>{40, 30, 20, 10}));
}

TEST_F(List, ClicksSelectThenRunTheClickScript) {
    Fill({{1, u"a", 1, 1}, {2, u"b", 2, 2}});
    VXUIPageScript click, changed;
    list.SetEvent(VX_UI_EVENT_CLICK, new VXUIPageScript());
    list.SetEvent(VX_UI_EVENT_CHANGED, new VXUIPageScript());
    list.Draw();
    // Drops anything recorded during the first Draw, so the counts below start from zero.
    services.scripts.clear();
    // Row 1 starts at y 10 + 14 = 24, so y 29 lies five pixels inside it.
    VXUserEvent up(VX_INPUT_POINTER_UP, 20, 10 + 14 + 5, 0);
    list.HandleMessage(&up);
    EXPECT_EQ(list.selected, 1);
    ASSERT_EQ(services.scripts.size(), 1u);
    // The first click moves the selection, and only the changed script runs. The same click on the
    // row already selected then runs the click script.
    EXPECT_EQ(services.scripts[0], list.GetEvent(VX_UI_EVENT_CHANGED));
    list.HandleMessage(&up);
    ASSERT_EQ(services.scripts.size(), 2u);
    EXPECT_EQ(services.scripts[1], list.GetEvent(VX_UI_EVENT_CLICK));
}

TEST_F(List, GoldenPage) {
    Clear(0x202020);
    list.showHeader = 1;
    list.SetRect({10, 10, 209, 73});
    list.SetCellOffset(14, 0); // layout 1: the rows start below a band as high as the buttons
    list.SetPageCtrlLayout(1);
    Fill({{7, u"Ann", 3, 5}, {9, u"Bob", 12, 6}, {11, u"Cy", 40, 5}});
    list.SelectRow(1);
    list.Draw();
    ExpectGolden("list_page", {0, 0, 220, 80});
}

// The updater fills its server list with AddRow and SetCell on a host that keeps no parameter
// tables: the rows it was given are still drawn.
TEST_F(List, RowsAddedWithoutATableAreDrawn) {
    Clear(0x202020);
    list.dataTable = 7; // no such table
    list.AddRow(0, 0);
    list.SetCell(0, 0, 0, u"Local", nullptr);
    list.AddRow(1, 1);
    list.SetCell(1, 0, 0, u"Far", nullptr);
    list.SelectRow(0);
    list.Draw();
    // Each text is drawn twice: its shadow, then itself.
    ASSERT_EQ(services.fonts.calls.size(), 4u);
    // Entries 0 and 2 are the shadows, so 1 and 3 are the texts themselves.
    const auto& local = services.fonts.calls[1];
    const auto& far = services.fonts.calls[3];
    EXPECT_EQ(local.text, u"Local");
    EXPECT_EQ(local.x, 12); // list left + 2
    EXPECT_EQ(local.y, 10);
    EXPECT_EQ(local.colour, VX_LIST_SELECTED_COLOUR);
    EXPECT_EQ(far.text, u"Far");
    // One row height below the first: 10 + 14.
    EXPECT_EQ(far.y, 24);
    EXPECT_EQ(far.colour, VX_LIST_NORMAL_COLOUR);
    EXPECT_EQ(list.GetRebuildCount(), 0u); // nothing to rebuild from
    ExpectGolden("list_rows_without_table", {0, 0, 220, 80});
}

TEST_F(List, TextCellsFollowTheItemTextAlignment) {
    // Column 0 runs from x 12 to 92 (80 wide); "Ann" is 18 wide.
    struct Case {
        // Centred text starts at 12 + 31 = 43 and right-aligned text at 74. The values 5 and -1
        // are outside the known alignments and fall back to the left edge.
        int32_t alignment, x;
    } cases[] = {{0, 12}, {1, 12 + (80 - 18) / 2}, {2, 92 - 18}, {5, 12}, {-1, 12}};
    for (const Case& c : cases) {
        list.itemTextAlign = c.alignment;
        // The table is cleared and filled again in each round, so the rows are rebuilt with the
        // new alignment.
        host.table.Clear();
        Fill({{7, u"Ann", 3, 5}});
        // Emptied before Draw, so index 1 below belongs to this round.
        services.fonts.calls.clear();
        list.Draw();
        ASSERT_FALSE(services.fonts.calls.empty());
        EXPECT_EQ(services.fonts.calls[1].text, u"Ann");
        EXPECT_EQ(services.fonts.calls[1].x, c.x) << c.alignment;
    }
}
