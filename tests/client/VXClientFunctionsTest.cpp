// The script-callable client functions over a recording client and a real page holding one
// control of each class: what each leaves in #1-#3, its result, and what it did (focus, events,
// timers, configuration saves, targets). A failing call leaves #1-#3 as they were.
#include "tests/client/ClientFunctionFake.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXQuestForm.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXTriggerButtonControl.h"
#include "world/VXPropertyTable.h"

#include <climits>

namespace {

// Page 1, which SetUp writes and loads, supplies the controls that the tests look up by id, so an
// id, size or attribute changed here can alter expectations far below. Some entries exist for one
// purpose: control 47 is reached as the hex text 0x2F, 112 is the hidden control, and the item
// script of 30031 posts the event checked in the grid test. The ids 30031, 30032 and 30131 matter
// too, because the cooldown test ties script globals to them.
constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tLabel:101;10,10,100,30;Attr:3;\n"
    "\tEditor:102;10,40,200,20;Attr:3;\n"
    "\tAniButton:103;10,70,50,20;Attr:3;\n"
    "\tChatBulletin:105;10,100,299,23;Attr:3;\n"
    "\tImageProgress:106;10,130,100,10;Attr:3;\n"
    "\tAniList:107;300,10,100,52;Attr:3;\n" // two rows a page
    "\t.ColumnsInfo:60,CTText,0,name|40,CTText,0,level\n"
    "\t.AniItemHeight:16\n"
    "\tRadioBox:108;10,150,50,20;Attr:3;\n"
    "\tQuestForm:109;10,200,200,100;Attr:3;\n"
    "\tChatEditor:110;10,320,200,20;Attr:3;\n"
    "\tCheckBox:111;10,350,50,20;Attr:3;\n"
    "\tAnimation:112;10,380,50,20;Attr:1;\n" // hidden
    "\tHideObject:113;0,0,1,1;\n"
    "\tAnimation:47;10,410,50,20;Attr:3;\n"
    "\tGridItem:30031;500,10,32,32;Attr:3;\n"
    "\t.EventOnUsingItem:SendEvt(3,70,1)\n"
    "\tGridItem:30032;540,10,32,32;Attr:3;\n"
    "\tGridItem:30131;500,50,32,32;Attr:3;\n"
    "\tTriggerBtn:114;600,10,50,20;Attr:3;\n";

// Text measured at 6 pixels a character and 12 high, drawn nowhere: enough for controls to
// lay out and page their text.
class FixedFonts : public VXUIFonts {
public:
    // Width depends on length alone: "row3" measures 4 x 6 = 24 pixels whatever its letters are. A
    // null text measures 0, because length() must not be given a null pointer.
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        return text ? 6 * int32_t(std::char_traits<VXChar>::length(text)) : 0;
    }
    int32_t GetHeight(int32_t) override { return 12; }
    void Draw(VXSurfaceHolder*, int32_t, int32_t, const VXChar*, int32_t, uint32_t) override {}
};

// Gives the same fixed-size fonts to whichever object asks, so line breaks and page counts in the
// chat, quest and edit controls do not depend on installed fonts.
class FontServices : public VXControlServices {
public:
    VXUIFonts* GetFonts(VXUIObject*) override { return &fonts; }
    FixedFonts fonts;
};

// How Show prints the marks that MarkResults leaves in #1-#3. The three differ, so a function that
// writes to the wrong global is caught as well as one that writes when it should not.
const std::string kKept1 = "i:-1001", kKept2 = "i:-1002", kKept3 = "i:-1003";

// Joins the page fixture to a recording client and fixed fonts. Member order matters: each scoped
// registration comes after the object it refers to, so it is constructed after that object and
// destroyed before it. Both registrations are in place before SetUp loads the page.
struct Functions : UIPageFixture {
    RecordingClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};
    FontServices services;
    VXScopedControlServices scopedServices{services};

    // The base SetUp runs first, since writing and loading the page rely on the fixture. The two
    // list asserts pin the layout that later page numbers are worked out from; if the page text
    // changes, they stop the test here instead of letting it fail on a puzzling page number.
    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        list = dynamic_cast<VXAniListControl*>(Find(107));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetColumnCount(), 2);
        ASSERT_EQ(list->RowsPerPage(), 2);
        client.MarkResults();
    }

    // Six rows: "row0" / "L0" ... "row5" / "L5".
    void FillList() {
        // With two rows a page, the six rows fill pages 0 to 2. The digit is made by adding r to
        // '0', which holds only up to row 9.
        for (int32_t r = 0; r < 6; ++r) {
            list->AddRow(r, uint32_t(100 + r));
            std::u16string name = u"row" + std::u16string(1, char16_t(u'0' + r));
            std::u16string level = u"L" + std::u16string(1, char16_t(u'0' + r));
            list->SetCell(r, 0, 0, name.c_str(), nullptr);
            list->SetCell(r, 1, 0, level.c_str(), nullptr);
        }
    }

    // Control 107, looked up by SetUp after the page is loaded; null until then.
    VXAniListControl* list = nullptr;
};

// One call and what must follow from it. The defaults do the checking when a row stops early: a
// row that ends after its result demands that #1-#3 all keep their marks, and one that gives only
// r1 demands that #2 and #3 keep theirs.
struct Case {
    const char* what;
    const char16_t* function;
    std::vector<VXMsgParam> args;
    VXResult result;
    std::string r1 = kKept1, r2 = kKept2, r3 = kKept3;
};

// Results are marked afresh before each row, so no row can pass on a value left by the one before.
// Everything else carries over from row to row: focus, images, configuration and control contents.
// The order of a table can therefore matter. Expectations do not stop the loop, and the trace
// names the row that failed.
void RunCases(RecordingClient& client, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.MarkResults();
        EXPECT_EQ(CallFunction(c.function, c.args), c.result);
        EXPECT_EQ(client.Show(1), c.r1);
        EXPECT_EQ(client.Show(2), c.r2);
        EXPECT_EQ(client.Show(3), c.r3);
    }
}

} // namespace

// The numeric-argument rule and the control look-up, as every N function applies them.
TEST_F(Functions, ControlIdsAndVisibility) {
    // An id that reads as 0, in whatever form, is a bad argument, while a well-formed id with no
    // control behind it is not found. CheckExistUIVisibleControl is more lenient: it passes over
    // zeros, absent ids and empty texts without failing, and answers 1 as soon as one listed
    // control is visible. In the last row that control is 0x65 = 101, the label.
    RunCases(client, {
        {"hex text names 47", u"GetUIControlVisible", {Text(u"0x2F")}, VX_OK, "i:1"},
        {"decimal text", u"GetUIControlVisible", {Text(u"101")}, VX_OK, "i:1"},
        {"hidden control", u"GetUIControlVisible", {Int(112)}, VX_OK, "i:0"},
        {"number 0", u"GetUIControlVisible", {Int(0)}, VX_E_BAD_ARG},
        {"text reading 0", u"GetUIControlVisible", {Text(u"zero")}, VX_E_BAD_ARG},
        {"text without characters", u"GetUIControlVisible", {BareText()}, VX_E_BAD_ARG},
        {"reference", u"GetUIControlVisible", {Ref(3, 101)}, VX_E_BAD_ARG},
        {"absent control", u"GetUIControlVisible", {Int(999)}, VX_E_NOT_FOUND},
        {"no argument", u"GetUIControlVisible", {}, VX_E_BAD_ARG},
        {"two arguments", u"GetUIControlVisible", {Int(101), Int(102)}, VX_E_BAD_ARG},
        {"none listed", u"CheckExistUIVisibleControl", {}, VX_OK, "i:0"},
        {"only hidden, absent and 0", u"CheckExistUIVisibleControl", {Int(112), Int(999), Int(0), BareText()}, VX_OK,
         "i:0"},
        {"one visible among others", u"CheckExistUIVisibleControl", {Int(0), Int(112), Text(u"0x65")}, VX_OK, "i:1"},
    });
}

TEST_F(Functions, FocusTakesOnlyAnIntegerId) {
    // The text "102" is refused here although the visibility functions accept ids as text. The
    // good call stands last, so the focus checked afterwards can only come from it.
    RunCases(client, {
        {"text id", u"SetUIControlActivate", {Text(u"102")}, VX_E_BAD_ARG},
        {"absent", u"SetUIControlActivate", {Int(999)}, VX_E_NOT_FOUND},
        {"editor", u"SetUIControlActivate", {Int(102)}, VX_OK},
    });
    EXPECT_EQ(ui.focus, Find(102));
}

TEST_F(Functions, ImagesOfControls) {
    auto* button = dynamic_cast<VXAniButtonControl*>(Find(103));
    auto* label = dynamic_cast<VXLabelControl*>(Find(101));
    ASSERT_TRUE(button && label);
    // A label accepts a background but has no front image, so the front call on it succeeds
    // without effect. A missing control still fails.
    RunCases(client, {
        {"background of a label", u"SetUIControlBgImg", {Int(101), Int(90001)}, VX_OK},
        {"background of the page's hidden object", u"SetUIControlBgImg", {Int(113), Int(5)}, VX_E_NOT_FOUND},
        {"background, bad id", u"SetUIControlBgImg", {Int(0), Int(5)}, VX_E_BAD_ARG},
        {"background, one argument", u"SetUIControlBgImg", {Int(101)}, VX_E_BAD_ARG},
        {"front of a button", u"SetUIControlFtImg", {Int(103), Int(90002)}, VX_OK},
        {"front of a label: nothing", u"SetUIControlFtImg", {Int(101), Int(90003)}, VX_OK},
        {"front of an absent control", u"SetUIControlFtImg", {Int(999), Int(90003)}, VX_E_NOT_FOUND},
    });
    // Still 90001 after the later front call with 90003, which shows that the front image did not
    // spill into the label's own image.
    EXPECT_EQ(label->animationId, 90001u);
    EXPECT_EQ(button->pressedId, 90002u);
}

TEST_F(Functions, ChatLineSplit) {
    // The line is cut at the first ":>": #1 gets the message, #2 a number written as text, and #3
    // the sender. For "Ann:>a:>b" that gives "a:>b", "6" and "Ann". Without a mark the whole line
    // is the message, #2 is "0" and the sender is an empty text. Empty parts are written as empty
    // texts, so they print as "s:" and not as the "-" of a cleared global.
    RunCases(client, {
        {"sender and message", u"VXSplitChatContent", {Text(u"Ann:>hello")}, VX_OK, "s:hello", "s:6", "s:Ann"},
        {"second mark stays in the message", u"VXSplitChatContent", {Text(u"Ann:>a:>b")}, VX_OK, "s:a:>b", "s:6",
         "s:Ann"},
        {"no mark", u"VXSplitChatContent", {Text(u"plain line")}, VX_OK, "s:plain line", "s:0", "s:"},
        {"mark at the end", u"VXSplitChatContent", {Text(u"Ann:>")}, VX_OK, "s:", "s:6", "s:Ann"},
        {"not a text", u"VXSplitChatContent", {Int(5)}, VX_E_BAD_ARG},
        {"no argument", u"VXSplitChatContent", {}, VX_E_BAD_ARG},
    });
}

TEST_F(Functions, ListQueries) {
    // These rows must run before FillList. Column 0 of a list without rows yields an empty text,
    // unlike the columns out of range below, which clear #1 altogether.
    RunCases(client, {
        {"name of an empty list", u"VXGetListItemName", {Int(107), Int(0)}, VX_OK, "s:"},
        {"count of an empty list", u"VXGetListItemCounter", {Int(107)}, VX_OK, "i:0"},
    });
    FillList();
    // Row 3 is the second row of page 1, since rows 0-1 are on page 0 and rows 2-3 on page 1.
    // Selecting it sets up both the name and the page queries.
    ASSERT_EQ(list->SelectRow(3), VX_OK); // shows page 1
    RunCases(client, {
        {"first column of the current row", u"VXGetListItemName", {Text(u"107"), Int(0)}, VX_OK, "s:row3"},
        {"second column", u"VXGetListItemName", {Int(107), Int(1)}, VX_OK, "s:L3"},
        {"column past the list: #1 cleared", u"VXGetListItemName", {Int(107), Int(2)}, VX_OK, "-"},
        {"negative column: #1 cleared", u"VXGetListItemName", {Int(107), Int(-1)}, VX_OK, "-"},
        {"name from a label", u"VXGetListItemName", {Int(101), Int(0)}, VX_E_NOT_FOUND},
        {"count", u"VXGetListItemCounter", {Int(107)}, VX_OK, "i:6"},
        {"count of a label", u"VXGetListItemCounter", {Int(101)}, VX_E_NOT_FOUND},
        {"page", u"VXGetListCurrentPage", {Int(107)}, VX_OK, "i:1"},
        {"page of a button", u"VXGetListCurrentPage", {Int(103)}, VX_E_NOT_FOUND},
        {"page, id 0", u"VXGetListCurrentPage", {Int(0)}, VX_E_BAD_ARG},
    });
}

TEST_F(Functions, ClearListControl) {
    FillList();
    // A table number of its own lets the test see which table the client is told to clear.
    list->dataTable = 5;
    // Selection and page are both moved away from 0 first; otherwise the zeros expected after the
    // clear would hold even if nothing had been reset.
    list->SelectRow(4);
    list->PageEnd();
    // The failing call on a label goes first, so the checks after it can show that neither the
    // client's table nor the six rows were touched.
    EXPECT_EQ(CallFunction(u"VXClearListControl", {Int(101)}), VX_E_NOT_FOUND);
    EXPECT_TRUE(client.clearedTables.empty());
    EXPECT_EQ(list->GetRowCount(), 6);
    EXPECT_EQ(CallFunction(u"VXClearListControl", {Int(107)}), VX_OK);
    // Clearing reaches past the control: the client is asked once to clear table 5, the one the
    // list is bound to, as well as the rows being dropped.
    EXPECT_EQ(client.clearedTables, std::vector<uint32_t>{5});
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->selected, 0);
    EXPECT_EQ(list->currentPage, 0);
}

TEST_F(Functions, PageMovesByClass) {
    FillList();
    auto* chat = dynamic_cast<VXChatBulletin*>(Find(105));
    ASSERT_TRUE(chat);
    // Four lines give the 23-pixel-high bulletin several pages. The last page number is read from
    // the box and not written down, so the test does not depend on how lines are divided into
    // pages.
    for (const VXChar* line : {u"one", u"two", u"three", u"four"})
        chat->AddText(line);
    chat->ScrollToEnd();
    int32_t chatLast = chat->GetBox()->currentPage;
    // With a last page of at least 2, the page before it is still not page 0, so "previous" and
    // "first" lead to different places.
    ASSERT_GT(chatLast, 1);
    struct Move {
        const char16_t* function;
        int32_t listPage, chatPage;
    };
    // The rows form one walk, each starting where the last one ended. The list starts at page 0
    // and goes 1, 2, 2, 1, 0, 0; the chat starts at its last page, stays there for three moves,
    // steps back one and then goes to 0. The repeated values show that neither control runs past
    // its ends.
    for (const Move& m : std::vector<Move>{{u"VXSetControlPageNext", 1, chatLast},
                                           {u"VXSetControlPageLast", 2, chatLast},
                                           {u"VXSetControlPageNext", 2, chatLast},
                                           {u"VXSetControlPagePrev", 1, chatLast - 1},
                                           {u"VXSetControlPageFirst", 0, 0},
                                           {u"VXSetControlPagePrev", 0, 0}}) {
        // Narrows each UTF-16 unit to a char for the trace, which suits function names because
        // they are plain ASCII.
        SCOPED_TRACE(std::string(m.function, m.function + std::char_traits<char16_t>::length(m.function)));
        EXPECT_EQ(CallFunction(m.function, {Int(107)}), VX_OK);
        EXPECT_EQ(list->currentPage, m.listPage);
        EXPECT_EQ(CallFunction(m.function, {Text(u"105")}), VX_OK);
        EXPECT_EQ(chat->GetBox()->currentPage, m.chatPage);
    }
    // Other classes stay as they are; the id rules still hold.
    RunCases(client, {
        {"editor", u"VXSetControlPageNext", {Int(102)}, VX_OK},
        {"quest form", u"VXSetControlPageLast", {Int(109)}, VX_OK},
        {"label", u"VXSetControlPageLast", {Int(101)}, VX_OK},
        {"absent", u"VXSetControlPageFirst", {Int(999)}, VX_E_NOT_FOUND},
        {"id 0", u"VXSetControlPageFirst", {Int(0)}, VX_E_BAD_ARG},
    });
}

// Covers both sort functions and their optional order argument. The order counts as descending
// when absent, any number but 0 becomes 1, and numeric text works like a number, but a reference
// is refused.
TEST_F(Functions, SortOrders) {
    struct Sort {
        const char* what;
        const char16_t* function;
        std::vector<VXMsgParam> args;
        VXResult result;
        uint8_t mode, descending, column;
    };
    // In the row with all three arguments as text, "1" is the column and "0" the order, giving
    // column 1 ascending. Failing rows expect mode none with both fields 0, the state set just
    // before each call, so they also prove that a refused call changes nothing.
    for (const Sort& s : std::vector<Sort>{
             {"column, order absent", u"VXSortListByColumn", {Int(107), Int(1)}, VX_OK, VX_LIST_SORT_COLUMN, 1, 1},
             {"column, order 0", u"VXSortListByColumn", {Int(107), Int(0), Int(0)}, VX_OK, VX_LIST_SORT_COLUMN, 0, 0},
             {"column, order 7 counts as 1", u"VXSortListByColumn", {Int(107), Int(1), Int(7)}, VX_OK,
              VX_LIST_SORT_COLUMN, 1, 1},
             {"column and order as text", u"VXSortListByColumn", {Text(u"107"), Text(u"1"), Text(u"0")}, VX_OK,
              VX_LIST_SORT_COLUMN, 0, 1},
             {"key, order absent", u"VXSortListByID", {Int(107)}, VX_OK, VX_LIST_SORT_KEY, 1, 0},
             {"key, order text 0", u"VXSortListByID", {Int(107), Text(u"0")}, VX_OK, VX_LIST_SORT_KEY, 0, 0},
             {"key, order of another type", u"VXSortListByID", {Int(107), Ref(1, 2)}, VX_E_BAD_ARG, VX_LIST_SORT_NONE, 0,
              0},
             {"a label: nothing", u"VXSortListByID", {Int(101), Int(0)}, VX_OK, VX_LIST_SORT_NONE, 0, 0},
             {"absent list", u"VXSortListByID", {Int(999)}, VX_E_NOT_FOUND, VX_LIST_SORT_NONE, 0, 0},
             {"too many arguments", u"VXSortListByID", {Int(107), Int(1), Int(1)}, VX_E_BAD_ARG, VX_LIST_SORT_NONE, 0,
              0},
             {"one argument", u"VXSortListByColumn", {Int(107)}, VX_E_BAD_ARG, VX_LIST_SORT_NONE, 0, 0},
         }) {
        SCOPED_TRACE(s.what);
        // Sort state is reset for each row; without this, a call that did nothing could pass on
        // the previous row's settings.
        list->sortMode = VX_LIST_SORT_NONE;
        list->sortDescending = 0;
        list->sortColumn = 0;
        EXPECT_EQ(CallFunction(s.function, s.args), s.result);
        EXPECT_EQ(list->sortMode, s.mode);
        EXPECT_EQ(list->sortDescending, s.descending);
        EXPECT_EQ(list->sortColumn, s.column);
    }
}

TEST_F(Functions, OptionsAndTheirSaves) {
    // Name and password saving get different values, and rotation gets 3, so a getter that reads
    // the wrong option is likely to show up.
    client.config.softKeyboard = 1;
    client.config.screenRotation = 3;
    client.config.saveUserName = 1;
    client.config.savePassword = 0;
    client.config.fullScreenWish = 1;
    RunCases(client, {
        {"keyboard", u"VXGetKeyboradStatus", {}, VX_OK, "i:1"},
        {"rotation", u"VXGetScreenRotation", {}, VX_OK, "i:3"},
        {"remember name", u"VXGetRememberUserName", {}, VX_OK, "i:1"},
        {"remember password", u"VXGetRememberUserPass", {}, VX_OK, "i:0"},
        {"full screen", u"VXGetFullScreenStatus", {}, VX_OK, "i:1"},
        {"empty account and password", u"VXGetRememberUserNamePass", {}, VX_OK, "s:", "s:"},
    });
    client.config.accountName = u"ann";
    client.config.password = u"secret";
    RunCases(client, {{"account and password", u"VXGetRememberUserNamePass", {}, VX_OK, "s:ann", "s:secret"}});
    // Reading options, even the account and password, must not write the configuration.
    EXPECT_EQ(client.saves, 0);

    struct Set {
        const char* what;
        const char16_t* function;
        std::vector<VXMsgParam> args;
        VXResult result;
        int saves;
        // A function and not a value, because the table is built before any call is made: the
        // field has to be read after the row's own call.
        std::function<uint32_t()> field;
        uint32_t value;
    };
    VXClientConfig& config = client.config;
    // Rows build on each other here. "On by 5" stores 1, and the row without an argument then
    // expects that 1 to be still there; in the same way the refused reference leaves the password
    // option at the 1 set before it. Text follows the numeric rule, so 0x10, which is 16, stores
    // 1. Rotation is kept as the number given and is not reduced to 0 or 1.
    for (const Set& s : std::vector<Set>{
             {"keyboard off", u"VXSetKeyboradStatus", {Int(0)}, VX_OK, 1, [&] { return config.softKeyboard; }, 0},
             {"keyboard on by 5", u"VXSetKeyboradStatus", {Int(5)}, VX_OK, 1, [&] { return config.softKeyboard; }, 1},
             {"keyboard, no argument", u"VXSetKeyboradStatus", {}, VX_E_BAD_ARG, 0, [&] { return config.softKeyboard; },
              1},
             {"rotation", u"VXSetScreenRotation", {Int(2)}, VX_OK, 1, [&] { return config.screenRotation; }, 2},
             {"remember name off by text", u"VXSetRememberUserName", {Text(u"0")}, VX_OK, 1,
              [&] { return config.saveUserName; }, 0},
             {"remember name on by hex text", u"VXSetRememberUserName", {Text(u"0x10")}, VX_OK, 1,
              [&] { return config.saveUserName; }, 1},
             {"remember password on", u"VXSetRememberUserPass", {Int(1)}, VX_OK, 1,
              [&] { return config.savePassword; }, 1},
             {"remember password, a reference", u"VXSetRememberUserPass", {Ref(1, 4)}, VX_E_BAD_ARG, 0,
              [&] { return config.savePassword; }, 1},
             {"full screen off, not saved", u"VXSetFullScreenStatus", {Int(0)}, VX_OK, 0,
              [&] { return config.fullScreenWish + 10 * config.fullScreenChangePending; }, 10},
         }) {
        SCOPED_TRACE(s.what);
        // The save counter and the pending flag start from 0 for each row, so what is found
        // afterwards belongs to that call alone. The full-screen row packs two fields into one
        // number: wish 0 plus 10 x pending 1 gives 10, meaning the change is noted for later but
        // no save is made.
        client.saves = 0;
        config.fullScreenChangePending = 0;
        EXPECT_EQ(CallFunction(s.function, s.args), s.result);
        EXPECT_EQ(client.saves, s.saves);
        EXPECT_EQ(s.field(), s.value);
    }
}

TEST_F(Functions, GameStateAndRandom) {
    client.running = true;
    RunCases(client, {{"running", u"VXGetGameStatus", {}, VX_OK, "i:1"}});
    client.running = false;
    RunCases(client, {{"ended", u"VXGetGameStatus", {}, VX_OK, "i:0"}});

    // The UI manager's generator, reseeded alike for each call, gives the same r each time.
    auto next = [&] {
        // Reseeding before the draw makes r the first number after this seed, the same one each
        // scripted call below will draw.
        ui.random->SeedWith(12345);
        return ui.random->Next();
    };
    uint32_t r = next();
    struct Draw {
        const char* what;
        std::vector<VXMsgParam> args;
        VXResult result;
        std::string r1;
    };
    // Expected values are worked out from r, so no generator output is fixed in the test. The
    // limit is taken as unsigned: -1 becomes 4294967295, which leaves r as it is unless r equals
    // that number, and INT_MIN becomes 2147483648. The casts to int32_t match how a script integer
    // is printed, so a large r appears as a negative number.
    for (const Draw& d : std::vector<Draw>{
             {"no argument: raw", {}, VX_OK, "i:" + std::to_string(int32_t(r))},
             {"n = 0: raw", {Int(0)}, VX_OK, "i:" + std::to_string(int32_t(r))},
             {"n = 10", {Int(10)}, VX_OK, "i:" + std::to_string(r % 10)},
             {"n = -1 taken unsigned", {Int(-1)}, VX_OK, "i:" + std::to_string(int32_t(r % 0xFFFFFFFFu))},
             {"n = INT_MIN taken unsigned", {Int(INT_MIN)}, VX_OK, "i:" + std::to_string(int32_t(r % 0x80000000u))},
             {"two arguments", {Int(1), Int(2)}, VX_E_BAD_ARG, kKept1},
         }) {
        SCOPED_TRACE(d.what);
        client.MarkResults();
        // Must come just before the call. The generator moves on with each draw, so without it the
        // second row would already get a different number.
        ui.random->SeedWith(12345);
        EXPECT_EQ(CallFunction(u"VXGetRandomInteger", d.args), d.result);
        EXPECT_EQ(client.Show(1), d.r1);
    }
}

TEST_F(Functions, WorldQueries) {
    client.inGame = true;
    client.localPlayerId = 7;
    client.zoneMapId = 12;
    VXActor* me = client.AddPerformer<VXActor>(7);
    VXActor* other = client.AddPerformer<VXActor>(8);
    VXNPC* monster = client.AddPerformer<VXNPC>(9);
    ASSERT_TRUE(me && other && monster);
    // Words 433 and 462 of the actor's record are where the profession and group queries find
    // their answers.
    me->Words()[433] = 4;
    me->Words()[462] = 31;
    RunCases(client, {
        {"zone", u"GetPlayerZoneID", {}, VX_OK, "i:12"},
        {"profession", u"GetPlayerProfessionalID", {}, VX_OK, "i:4"},
        {"group", u"VXGetPlayerGroupID", {}, VX_OK, "i:31"},
        {"no target", u"VXGetLockedPlayerID", {}, VX_OK, "i:0"},
    });
    // The locked id counts only when it belongs to a player. 8 is an actor and is returned; 9 is
    // an NPC and 99 belongs to no performer, so both give 0, and the call still succeeds.
    client.lockedTarget = 8;
    RunCases(client, {{"a player locked", u"VXGetLockedPlayerID", {}, VX_OK, "i:8"}});
    client.lockedTarget = 9;
    RunCases(client, {{"a monster locked", u"VXGetLockedPlayerID", {}, VX_OK, "i:0"}});
    client.lockedTarget = 99;
    RunCases(client, {{"a vanished target", u"VXGetLockedPlayerID", {}, VX_OK, "i:0"}});

    // With the local id at 0 no actor is found, although performers 7 to 9 are still there. The
    // queries answer 0 with VX_OK, so a script sees a plain number and not an error.
    client.zoneMapId = 0;
    client.localPlayerId = 0;
    RunCases(client, {
        {"no zone", u"GetPlayerZoneID", {}, VX_OK, "i:0"},
        {"no actor: profession", u"GetPlayerProfessionalID", {}, VX_OK, "i:0"},
        {"no actor: group", u"VXGetPlayerGroupID", {}, VX_OK, "i:0"},
    });
}

TEST_F(Functions, LockObject) {
    client.localPlayerId = 7;
    RunCases(client, {
        {"an object", u"VXScriptSetLockObject", {Int(44)}, VX_OK},
        {"0 locks the local player", u"VXScriptSetLockObject", {Int(0)}, VX_OK},
        {"no argument locks the local player", u"VXScriptSetLockObject", {}, VX_OK},
        {"two arguments", u"VXScriptSetLockObject", {Int(1), Int(2)}, VX_E_BAD_ARG},
    });
    // Three targets for four calls: the one with too many arguments sets none. An id of 0 and a
    // missing id both turn into the local player's id, 7.
    EXPECT_EQ(client.targets, (std::vector<uint32_t>{44, 7, 7}));
}

TEST_F(Functions, BoundDataThroughReferences) {
    client.localPlayerId = 7;
    VXActor* me = client.AddPerformer<VXActor>(7);
    ASSERT_TRUE(me);
    uint32_t nameWord = 0;
    // The position of the name comes from the property table, so the test follows the record
    // layout if it changes.
    ASSERT_EQ(VXPropertyWord(VXPropertyClass::Actor, VX_PROP_NAME, &nameWord), VX_OK);
    RecordingClient::PutText(me, nameWord, u"Hero");
    // These two globals lie outside #1-#3, which are marked again before each row and would lose
    // their values.
    client.globals[40].SetInteger(77);
    client.globals[41].SetString(u"kept text");
    // A name filling all 32 units without its terminator is read within them.
    std::u16string full(32, u'x');
    // The first argument picks the source, the second the property or global, and the third
    // whether text (1) or an integer (0 or absent) is wanted. A value that cannot be read does not
    // fail the call: it comes back as 0 or as an empty text, whichever kind was asked for. Only a
    // wrong argument count is an error and leaves the marks.
    RunCases(client, {
        {"actor's id", u"VXScriptGetBindData", {Int(VX_DATAREF_ACTOR), Int(VX_PROP_ID)}, VX_OK, "i:7"},
        {"actor's name", u"VXScriptGetBindData", {Int(VX_DATAREF_ACTOR), Int(VX_PROP_NAME), Int(1)}, VX_OK,
         "s:Hero"},
        {"flag 0 reads the integer", u"VXScriptGetBindData", {Int(VX_DATAREF_GLOBAL), Int(40), Int(0)}, VX_OK, "i:77"},
        {"global text", u"VXScriptGetBindData", {Int(VX_DATAREF_GLOBAL), Int(41), Int(1)}, VX_OK, "s:kept text"},
        {"global 256 refused: 0", u"VXScriptGetBindData", {Int(VX_DATAREF_GLOBAL), Int(256)}, VX_OK, "i:0"},
        {"global 256 refused: empty", u"VXScriptGetBindData", {Int(VX_DATAREF_GLOBAL), Int(256), Int(1)}, VX_OK, "s:"},
        {"no target: 0", u"VXScriptGetBindData", {Int(VX_DATAREF_TARGET), Int(VX_PROP_ID)}, VX_OK, "i:0"},
        {"property outside the table", u"VXScriptGetBindData", {Int(VX_DATAREF_ACTOR), Int(999)}, VX_OK, "i:0"},
        {"one argument", u"VXScriptGetBindData", {Int(VX_DATAREF_ACTOR)}, VX_E_BAD_ARG},
    });
    RecordingClient::PutText(me, nameWord, full);
    // Exactly 32 letters must come back; a reader that looked for a terminator would run on into
    // the words after the name.
    RunCases(client, {{"name without terminator", u"VXScriptGetBindData",
                       {Int(VX_DATAREF_ACTOR), Int(VX_PROP_NAME), Int(1)}, VX_OK,
                       "s:" + std::string(32, 'x')}});
}

TEST_F(Functions, ProgressTips) {
    auto* bar = dynamic_cast<VXAniProgressControl*>(Find(106));
    ASSERT_TRUE(bar);
    struct Tip {
        int32_t value, maximum;
        std::vector<VXMsgParam> args;
        VXResult result;
        std::string r1;
    };
    // After the control's id come the font and the colours for a high, middle and low bar, here 1,
    // 2 and 3. The pairs of rows below fix the limits: 80% and up is high, 40% up to 79% is
    // middle, and anything less is low, negative values included. When only the id is given, the
    // colour is 16777215 (0xFFFFFF) and the font 0.
    const std::vector<VXMsgParam> colours = {Int(106), Int(2), Int(1), Int(2), Int(3)};
    for (const Tip& t : std::vector<Tip>{
             {79, 100, colours, VX_OK, "s:<C = 2, F = 2, T = \"79/100\">"},
             {80, 100, colours, VX_OK, "s:<C = 1, F = 2, T = \"80/100\">"},
             {39, 100, colours, VX_OK, "s:<C = 3, F = 2, T = \"39/100\">"},
             {40, 100, colours, VX_OK, "s:<C = 2, F = 2, T = \"40/100\">"},
             {-5, 100, colours, VX_OK, "s:<C = 3, F = 2, T = \"-5/100\">"},
             // c x 100 passes 32 bits: 90% of two thousand million is still high.
             {1800000000, 2000000000, colours, VX_OK, "s:<C = 1, F = 2, T = \"1800000000/2000000000\">"},
             {5, 0, colours, VX_OK, "s:<C = 1, F = 2, T = \"0/0\">"},
             {50, 100, {Int(106)}, VX_OK, "s:<C = 16777215, F = 0, T = \"50/100\">"},
             {50, 100, {Int(101)}, VX_E_NOT_FOUND, kKept1},
             {50, 100, {Int(999)}, VX_E_NOT_FOUND, kKept1},
             {50, 100, {Int(106), Int(1), Int(1), Int(1), Int(1), Int(1)}, VX_E_BAD_ARG, kKept1},
             {50, 100, {}, VX_E_BAD_ARG, kKept1},
         }) {
        SCOPED_TRACE(std::to_string(t.value) + "/" + std::to_string(t.maximum));
        // The fields are set directly so that odd pairs reach the function as they stand. A value
        // of -5 is shown as it is, while 5 of 0 is shown as "0/0" in the high colour, so a maximum
        // of 0 must not lead to a division.
        bar->value = t.value;
        bar->maximum = t.maximum;
        client.MarkResults();
        EXPECT_EQ(CallFunction(u"VXBuildProgressTips", t.args), t.result);
        EXPECT_EQ(client.Show(1), t.r1);
    }
}

// A command is a text that starts with "/" and ends with ":". Blanks next to either mark are
// dropped and those inside are kept, so "/trade all :" posts "trade all". With nothing in between,
// an event with an empty text is still posted. If either mark is missing, the call is refused and
// the player's text stays in the editor.
TEST_F(Functions, SlashCommands) {
    auto* editor = dynamic_cast<VXEditControl*>(Find(102));
    ASSERT_TRUE(editor);
    struct Slash {
        const VXChar* typed;
        VXResult result;
        const char16_t* posted; // null: nothing posted and the text stays
    };
    for (const Slash& s : std::vector<Slash>{
             {u"/ \t who:", VX_OK, u"who"},
             {u"/trade all :", VX_OK, u"trade all"},
             {u"/:", VX_OK, u""},
             {u"/  :", VX_OK, u""},
             {u"who:", VX_E_NOT_FOUND, nullptr},
             {u"/who", VX_E_NOT_FOUND, nullptr},
             {u"/", VX_E_NOT_FOUND, nullptr},
             {u":", VX_E_NOT_FOUND, nullptr},
         }) {
        SCOPED_TRACE(std::string(s.typed, s.typed + std::char_traits<VXChar>::length(s.typed)));
        client.posted.clear();
        editor->SetText(s.typed);
        EXPECT_EQ(CallFunction(u"VXEditorExtendFunction", {Int(102)}), s.result);
        if (!s.posted) {
            EXPECT_TRUE(client.posted.empty());
            EXPECT_EQ(std::u16string(editor->GetText()), s.typed);
            continue;
        }
        // Both size checks are asserts because the lines after them index into the vectors.
        ASSERT_EQ(client.posted.size(), 1u);
        const RecordedEvent& e = client.posted[0];
        EXPECT_EQ(e.kind, VX_EVENT_CLIENT);
        EXPECT_EQ(e.id, 117u);
        ASSERT_EQ(e.params.size(), 4u);
        // A null text reads as "?" here, so the first three parameters must really hold empty
        // texts and not merely lack one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::u16string(e.params[i].GetText() ? e.params[i].GetText() : u"?"), u"");
        // Here a null counts as empty, so the rows that post an empty command accept either form.
        EXPECT_EQ(std::u16string(e.params[3].GetText() ? e.params[3].GetText() : u""), s.posted);
        EXPECT_EQ(editor->GetText(), nullptr); // cleared
    }
    client.posted.clear();
    RunCases(client, {
        {"a label", u"VXEditorExtendFunction", {Int(101)}, VX_E_NOT_FOUND},
        {"absent", u"VXEditorExtendFunction", {Int(999)}, VX_E_NOT_FOUND},
        {"no argument", u"VXEditorExtendFunction", {}, VX_E_BAD_ARG},
    });
    EXPECT_TRUE(client.posted.empty());
}

TEST_F(Functions, TextsIntoControls) {
    auto* radio = dynamic_cast<VXRadioControl*>(Find(108));
    auto* editor = dynamic_cast<VXChatEditor*>(Find(110));
    ASSERT_TRUE(radio && editor);
    // The radio function is strict about class: the check box is refused even though it is a
    // similar control. Refused calls come both before and after the good ones, and the caption
    // check below shows that the later non-text call left "Fast" in place.
    RunCases(client, {
        {"radio caption", u"VXSetRadioBoxText", {Int(108), Text(u"Fast")}, VX_OK},
        {"radio caption on a check box", u"VXSetRadioBoxText", {Int(111), Text(u"No")}, VX_E_NOT_FOUND},
        {"radio caption, not a text", u"VXSetRadioBoxText", {Int(108), Int(3)}, VX_E_BAD_ARG},
        {"linkage into a label", u"VXAppendLinkage", {Int(101), Text(u"x")}, VX_E_NOT_FOUND},
        {"linkage, not a text", u"VXAppendLinkage", {Int(110), Int(3)}, VX_E_BAD_ARG},
        {"linkage", u"VXAppendLinkage", {Int(110), Text(u"<C = 0x00ff00, T = \"Sword\">")}, VX_OK},
    });
    EXPECT_EQ(std::u16string(radio->caption.GetBuffer()), u"Fast");
    // Only asks that the markup produced some content, since the number of cells depends on how
    // the editor breaks it up.
    EXPECT_GT(editor->GetCellCount(), 0);
}

TEST_F(Functions, QuestForm) {
    auto* quest = dynamic_cast<VXQuestForm*>(Find(109));
    ASSERT_TRUE(quest);
    // The accepted row places item 501 with a count of 3 into the slot later read as (0, 0). The
    // rows after it either fail or address another control, so they must leave that slot alone. A
    // label is accepted and ignored, whereas an absent id is an error.
    RunCases(client, {
        {"five values", u"VXSetQuestItem", {Int(109), Int(1), Int(0), Int(501), Int(90001), Int(3)}, VX_OK},
        {"four values", u"VXSetQuestItem", {Int(109), Int(0), Int(0), Int(501), Int(90001)}, VX_E_BAD_ARG},
        {"a label: nothing", u"VXSetQuestItem", {Int(101), Int(0), Int(0), Int(501), Int(90001), Int(3)}, VX_OK},
        {"absent", u"VXSetQuestItem", {Int(999), Int(0), Int(0), Int(501), Int(90001), Int(3)}, VX_E_NOT_FOUND},
    });
    auto* slot = dynamic_cast<VXGridItemControl*>(quest->GetSlot(0, 0));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->itemId, 501u);
    EXPECT_EQ(slot->count, 3);
    quest->SetText(u"a quest text");
    // Makes sure the form holds text before the reset; without this, the zero lines expected at
    // the end could be true from the start.
    ASSERT_GT(quest->GetBox()->GetLineCount(), 0u);
    RunCases(client, {
        {"a label: nothing", u"VXClearQuestControl", {Int(101)}, VX_OK},
        {"absent", u"VXClearQuestControl", {Int(999)}, VX_E_NOT_FOUND},
        {"reset", u"VXClearQuestControl", {Int(109)}, VX_OK},
    });
    EXPECT_EQ(quest->GetBox()->GetLineCount(), 0u);
}

TEST_F(Functions, GridUseRunsTheSlotsScript) {
    // Using the slot runs the script given to 30031 in the page text, SendEvt(3,70,1). That event
    // arrives at the fixture's host and not in the client's own list, and the refused label posts
    // nothing, so exactly one is expected.
    RunCases(client, {
        {"a label", u"UseGridItemContent", {Int(101)}, VX_E_NOT_FOUND},
        {"slot", u"UseGridItemContent", {Text(u"30031")}, VX_OK},
    });
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].kind, 3u);
    EXPECT_EQ(host.posted[0].id, 70u);
}

TEST_F(Functions, TimerEvents) {
    dynamic_cast<VXLabelControl*>(Find(101))->SetText(u"label text");
    // Moves the clock off its starting value, so the start tick checked below has to be read at
    // the time of the call.
    clock.Advance(5);
    uint32_t now = clock.TickCount();
    // The first three arguments are the delay, event kind and event id, and all three are
    // required. Any that follow become the event's cells.
    RunCases(client, {
        {"two arguments", u"VXAddUITimerEvent", {Int(10), Int(1)}, VX_E_BAD_ARG},
        {"with parameters", u"VXAddUITimerEvent",
         {Int(250), Int(3), Int(61), Int(5), Text(u"abc"), BareText(), Ref(3, 101), Ref(3, 999), Ref(1, 101)}, VX_OK},
        {"without parameters", u"VXAddUITimerEvent", {Int(0), Int(1), Int(62)}, VX_OK},
    });
    ASSERT_EQ(ui.timers.size(), 2u);
    const VXUITimerRecord& t = ui.timers[0];
    EXPECT_EQ(t.startTick, now);
    EXPECT_EQ(t.delay, 250u);
    EXPECT_EQ(t.kind, 3u);
    EXPECT_EQ(t.id, 61u);
    // Prints one cell for comparison. Integers are turned into a single digit, so this serves only
    // values from 0 to 9.
    auto show = [](const VXMsgParam& p) {
        int32_t v = 0;
        const VXChar* s = nullptr;
        if (p.GetInteger(&v))
            return std::u16string(u"i") + char16_t(u'0' + v);
        if (p.GetString(&s))
            return u"s:" + std::u16string(s);
        return std::u16string(u"-");
    };
    std::vector<std::u16string> cells;
    for (const VXMsgParam& p : t.cells)
        cells.push_back(show(p));
    // References are resolved when the timer is added: the one to label 101 is stored as the
    // label's text. A reference to a missing control, one of another type and a text without
    // characters all become empty texts, so later parameters keep their positions.
    EXPECT_EQ(cells, (std::vector<std::u16string>{u"i5", u"s:abc", u"s:", u"s:label text", u"s:", u"s:"}));
    EXPECT_TRUE(ui.timers[1].cells.empty());
}

TEST_F(Functions, SharedItemCooldownReachesMarkedSlots) {
    auto* a = dynamic_cast<VXGridItemControl*>(Find(30031));
    auto* b = dynamic_cast<VXGridItemControl*>(Find(30032));
    auto* c = dynamic_cast<VXGridItemControl*>(Find(30131));
    ASSERT_TRUE(a && b && c);
    uint32_t now = clock.TickCount();
    // Each of these globals describes one slot: 170 to 172 go with 30031 to 30033, and 179 with
    // 30131. A value of 1 or 2 marks the slot as sharing the cooldown, and 3 does not. Global 172
    // marks a slot that has no control, which the update has to pass over without failing.
    client.globals[170].SetInteger(1); // slot 30031
    client.globals[171].SetInteger(3); // 30032: not a marked slot
    client.globals[179].SetInteger(2); // slot 30131
    client.globals[172].SetInteger(2); // slot 30033 is not on the page
    struct Cool {
        const char* what;
        uint32_t start, duration;
        bool cools;
    };
    // Elapsed time is now minus start in unsigned arithmetic, which stays right when the tick
    // counter wraps. "Running" has used 400 of 1000 and cools; "ends now" has used exactly 1000
    // and no longer does. The last row is 2147483648 ticks old, which would turn negative in a
    // signed comparison and wrongly look unfinished.
    for (const Cool& k : std::vector<Cool>{
             {"none", 0, 0, false},
             {"no duration", now - 10, 0, false},
             {"run out", now - 2000, 1000, false},
             {"ends now", now - 1000, 1000, false},
             {"running", now - 400, 1000, true},
             {"across the tick's wrap", now - 0x80000000u, 1000, false},
         }) {
        SCOPED_TRACE(k.what);
        // Cooldowns are removed first, so a slot still cooling from an earlier row cannot pass for
        // one started by this call.
        for (VXGridItemControl* g : {a, b, c})
            g->ClearCooldown();
        client.cooldownStart = k.start;
        client.cooldownMs = k.duration;
        EXPECT_EQ(CallFunction(u"VXUpdateHPMPCooldown", {}), VX_OK);
        EXPECT_EQ(a->IsCooling(), k.cools);
        EXPECT_EQ(c->IsCooling(), k.cools);
        EXPECT_FALSE(b->IsCooling());
        if (k.cools) {
            // The slot takes the shared start and the whole duration, not the remaining 600
            // counted from now, so its display agrees with time already spent. The cooldown is
            // read only in rows that cool.
            EXPECT_EQ(a->cooldown->start, k.start);
            EXPECT_EQ(a->cooldown->total, k.duration);
        }
    }
}

TEST_F(Functions, InformationTexts) {
    client.localPlayerId = 7;
    VXActor* me = client.AddPerformer<VXActor>(7);
    VXNPC* monster = client.AddPerformer<VXNPC>(9);
    ASSERT_TRUE(me && monster);
    // The keys follow from the record words by a different offset for each line: camp 1 looks up
    // 200 + 1, race 1 looks up 9 + 1, and gender 1 looks up 100 + 1. The title uses its word
    // unchanged, 55. The monster's race 3 therefore finds 12, "Beast".
    client.strings = {{201, u"North"}, {10, u"Elf"}, {101, u"Female"}, {55, u"Hero"}, {12, u"Beast"}};
    me->Words()[35] = 1;
    me->Words()[37] = 1;
    me->Words()[50] = 1;
    me->Words()[433] = 55;
    // An empty guild name leaves out the guild line, so the first text has only four lines. Lines
    // are joined by a newline, with none after the last.
    me->Words()[18] = 0;
    monster->Words()[35] = 7; // no string 207: no camp line
    monster->Words()[37] = 3;
    RunCases(client, {{"player", u"VXBuildPlayerHitInfo", {}, VX_OK,
                       "s:<C = 0x00ffffff, T = \"Camp: North\">\n<C = 0x00ffffff, T = \"Race: Elf\">\n"
                       "<C = 0x00ffffff, T = \"Gender: Female\">\n<C = 0x00ffffff, T = \"Title: Hero\">"}});
    // The guild's name comes from the server: markup inside it stays text.
    RecordingClient::PutText(me, 18, u"\"A\"<B>");
    me->Words()[50] = 2; // no gender line
    me->Words()[433] = 56; // a missing title is empty
    // In the guild's name, double quotes become single ones and angle brackets become escaped
    // square ones, so a name cannot close the T value or open a tag of its own. The expected
    // string contains one backslash before each bracket; C++ needs two to write it.
    RunCases(client, {{"player with guild", u"VXBuildPlayerHitInfo", {}, VX_OK,
                       "s:<C = 0x00ffffff, T = \"Camp: North\">\n<C = 0x00ffffff, T = \"Race: Elf\">\n"
                       "<C = 0x00ffffff, T = \"Guild: 'A'\\[B\\]\">\n<C = 0x00ffffff, T = \"Title: \">"}});
    client.lockedTarget = 9;
    RunCases(client, {{"monster", u"VXBuildLockedItemHitInfo", {}, VX_OK,
                       "s:<C = 0x00ffffff, T = \"Race: Beast\">"}});
    // With no target, or no local actor further down, the call succeeds and #1 becomes an empty
    // text. It does not keep its old value, so a script will not show the previous hint again.
    client.lockedTarget = 0;
    RunCases(client, {{"no target", u"VXBuildLockedItemHitInfo", {}, VX_OK, "s:"}});
    client.localPlayerId = 0;
    RunCases(client, {{"no actor", u"VXBuildPlayerHitInfo", {}, VX_OK, "s:"}});
}

TEST_F(Functions, TriggerButtonArmsAndDisarms) {
    auto* trigger = dynamic_cast<VXTriggerButtonControl*>(Find(114));
    ASSERT_TRUE(trigger);
    // The page text sets no trigger type, so it is given here before arming.
    trigger->triggerType = VX_TRIGGER_TIMED;
    // Puts the clock at a later tick, so the arm time compared below cannot match just by being
    // left at its initial value.
    clock.Advance(40);
    RunCases(client, {
        {"a button is no trigger", u"VXBeginTriggerButton", {Int(103)}, VX_E_NOT_FOUND},
        {"absent", u"VXBeginTriggerButton", {Int(999)}, VX_E_NOT_FOUND},
        {"id 0", u"VXBeginTriggerButton", {Int(0)}, VX_E_BAD_ARG},
        {"arm", u"VXBeginTriggerButton", {Text(u"114")}, VX_OK},
    });
    // The three refused calls came before the good one, so the armed state is the work of the last
    // row, which also shows that the id may be given as text.
    EXPECT_TRUE(trigger->IsArmed());
    EXPECT_EQ(trigger->armTick, clock.TickCount());
    RunCases(client, {
        {"disarm a button", u"VXStopTriggerButton", {Int(103)}, VX_E_NOT_FOUND},
        {"disarm", u"VXStopTriggerButton", {Int(114)}, VX_OK},
    });
    // The refused call on the plain button comes first; it is the second call, on the trigger
    // itself, that disarms it.
    EXPECT_FALSE(trigger->IsArmed());
}
