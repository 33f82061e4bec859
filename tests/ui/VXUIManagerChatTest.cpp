// Chat lines through the manager's text command: the word list under the installation folder,
// the line kinds the filter leaves alone, and the log that follows its end.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIPageFixture.h"

#include "core/WordFilter.h"
#include "ui/controls/VXChatBulletin.h"

namespace {

// Sends chat lines through the put-text command and reads back what the bulletin shows. A test may
// write a word list first, then calls Open, which loads the list, loads the page and looks up the
// bulletin; Put and LastLine count on that having happened. In lines of a low kind, listed words
// come out as stars, one for each letter.
constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tChatBulletin:40;0,0,299,23;Attr:3;\n"; // a few rows a page

struct ChatTest : UIPageFixture {
    uitest::RecordingServices services;
    VXScopedControlServices scopedServices{services};

    void WriteList(const std::string& words) {
        std::filesystem::create_directories(root / "resource" / "filter");
        // Binary mode keeps the line ends as the test gives them, so both \r\n and \n reach the
        // loader unchanged.
        std::ofstream(root / "resource" / "filter" / "filter.txt", std::ios::binary) << words;
    }
    void Open() {
        std::string narrow = root.string();
        std::u16string wide(narrow.begin(), narrow.end());
        ui.LoadWordFilter(wide.c_str());
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        // Looked up after each load, so the pointer does not stay on a control of the page before.
        chat = dynamic_cast<VXChatBulletin*>(Find(40));
        ASSERT_NE(chat, nullptr);
    }
    void Put(const VXChar* text, int32_t kind) { Command(VX_UI_CMD_PUT_TEXT, {IntCell(40), TextCell(text), IntCell(kind)}); }
    std::u16string LastLine() {
        // Needs at least one line in the box; with a count of 0 the index would be -1.
        const VXRichTextLine* line = chat->GetBox()->GetLine(chat->GetBox()->GetLineCount() - 1);
        std::u16string text;
        for (const VXRichTextRun& run : line->runs)
            text += run.text;
        return text;
    }
    VXChatBulletin* chat = nullptr;
};

} // namespace

TEST_F(ChatTest, ChatLinesBelowKindSevenAreFiltered) {
    WriteList("bad\r\nworse\n123 45\n");
    Open();
    ASSERT_NE(ui.wordFilter, nullptr);
    struct Case {
        const VXChar* text;
        int32_t kind;
        std::u16string shown;
    } cases[] = {
        {u"Bad day", 1, u"*** day"},
        {u"a b-a-d one", 6, u"a *-*-* one"},
        {u"Bad day", 7, u"Bad day"}, // system lines are the caller's
        {u"Bad day", 9, u"Bad day"},
        {u"<C = 0x00ffffff, T = \"so bad\">", 1, u"so ***"}, // the text a tag carries
        {u"\\[C = 0x00ffffff, T = \"worse\"\\]", 1, u"*****"}, // an escaped tag
    };
    for (const Case& c : cases) {
        Put(c.text, c.kind);
        EXPECT_EQ(LastLine(), c.shown) << std::string(c.text, c.text + std::char_traits<VXChar>::length(c.text));
    }
}

TEST_F(ChatTest, WithoutAListChatPassesAsItIs) {
    Open();
    EXPECT_EQ(ui.wordFilter, nullptr);
    Put(u"bad day", 1);
    EXPECT_EQ(LastLine(), u"bad day");
}

TEST_F(ChatTest, LoadingAgainReplacesTheList) {
    WriteList("bad\n");
    Open();
    WriteList("good\n");
    // The second load replaces the first list instead of adding to it, so "bad" passes from here
    // on.
    Open();
    Put(u"bad good", 1);
    EXPECT_EQ(LastLine(), u"bad ****");
}

TEST_F(ChatTest, TheLogFollowsItsEndUnlessScrolledBack) {
    Open();
    for (const VXChar* line : {u"one", u"two", u"three"})
        Put(line, 1);
    VXRichTextBox* box = chat->GetBox();
    // With a single page, first and last would be the same and the checks below would show
    // nothing.
    ASSERT_GT(box->pageCount, 1);
    EXPECT_EQ(box->currentPage, box->pageCount - 1);
    box->FirstPage();
    Put(u"four", 1);
    Put(u"five", 1);
    EXPECT_EQ(box->currentPage, 0);
    box->LastPage();
    Put(u"six", 1);
    EXPECT_EQ(box->currentPage, box->pageCount - 1);
}
