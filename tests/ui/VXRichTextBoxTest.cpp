#include "ui/controls/VXRichTextBox.h"

#include "resources/VXFontManager.h"

#include "tests/ui/ControlTestKit.h"

#include <string>
#include <vector>

using uitest::Cells;
using uitest::ControlTest;

namespace {

class RichText : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        box.owner = &owner;
        box.SetPosition(10, 20, 120);
        box.surface = target.get();
        box.defaultColour = 0xC0C0C0;
    }

    // Each line's runs as "text@left,top".
    std::vector<std::vector<std::string>> Layout() const {
        std::vector<std::vector<std::string>> out;
        for (const VXRichTextLine& line : box.lines) {
            std::vector<std::string> runs;
            for (const VXRichTextRun& run : line.runs)
                runs.push_back(std::string(run.text.begin(), run.text.end()) + "@" + std::to_string(run.left) + "," +
                               std::to_string(run.top));
            out.push_back(runs);
        }
        return out;
    }

    VXUIObject owner;
    VXRichTextBox box;
};

} // namespace

TEST_F(RichText, LinesAndRuns) {
    using Lines = std::vector<std::vector<std::string>>;
    struct Case {
        const char16_t* text;
        Lines lines;
    } cases[] = {
        // CR LF gives a blank line between; a separator at the end adds nothing.
        {u"a\r\nb", {{"a@10,20"}, {"@10,34"}, {"b@10,46"}}},
        {u"a\n", {{"a@10,20"}}},
        {u"a\\nb", {{"a@10,20"}, {"b@10,32"}}},
        // A tag without text shows nothing and does not break the line.
        {u"x<C=0x00ff0000>y", {{"x@10,20", "y@16,20"}}},
        // Escaped brackets show as brackets.
        {u"\\[b\\]", {{"<b>@10,20"}}},
        // Unclosed tags and open quotes drop the line; the others stay.
        {u"ok\r<T=\"never>\rsay \"hi", {{"ok@10,20"}}},
        // Words wrap to the width; the rest of the piece starts at the box's left.
        {u"aaaa bbbb cccc dddd eeee ffff", {{"aaaa bbbb cccc dddd@10,20", "eeee ffff@10,31"}}},
        // Free width of 16 or less continues on the next row.
        {u"aaaaaaaaaaaaaaaaaa<T=zz>", {{"aaaaaaaaaaaaaaaaaa@10,20", "zz@10,31"}}},
    };
    for (const Case& c : cases) {
        box.SetText(c.text);
        EXPECT_EQ(Layout(), c.lines) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST_F(RichText, TagStyleAndColours) {
    box.SetText(u"<C = 0x00ff0000, F = 2, U = TRUE, T = \"red\">plain<C=0, T=dflt>");
    ASSERT_EQ(box.lines.size(), 1u);
    const auto& runs = box.lines[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].colour, 0x0000ffu); // markup 0x00RRGGBB, kept 0x00BBGGRR
    EXPECT_EQ(runs[0].font, 2);
    EXPECT_EQ(runs[0].underline, 1);
    EXPECT_EQ(runs[0].height, 15);
    EXPECT_EQ(runs[1].colour, 0xC0C0C0u);
    EXPECT_EQ(runs[2].colour, 0xC0C0C0u); // colour 0 takes the default
}

TEST_F(RichText, SetTextLeavesTheCallersTextAlone) {
    std::u16string text = u"one\\ntwo\r\nthree";
    std::u16string copy = text;
    box.SetText(text.c_str());
    EXPECT_EQ(text, copy);
    EXPECT_EQ(box.lines.size(), 4u);
}

TEST_F(RichText, MaximumHeightDropsOldLines) {
    // Lines 11 + 1 high; a maximum of 60 keeps five of them.
    box.maxHeight = 60;
    for (int i = 0; i < 5; ++i)
        box.AddLine(u"line");
    ASSERT_EQ(box.lines.size(), 5u);
    EXPECT_EQ(box.lines[4].top, 20 + 48);
    box.AddLine(u"sixth");
    ASSERT_EQ(box.lines.size(), 5u);
    EXPECT_EQ(box.lines[0].top, 20);
    EXPECT_EQ(box.lines[4].top, 20 + 48);
    EXPECT_EQ(box.lines[4].runs[0].text, u"sixth");
    EXPECT_EQ(box.top, 20);
}

TEST_F(RichText, RunsPastOneHundredTwentyEightAreDropped) {
    std::u16string line;
    for (int i = 0; i < 200; ++i)
        line += u"<T=x>";
    box.SetPosition(0, 0, 100000);
    box.AddLine(line.c_str());
    ASSERT_EQ(box.lines.size(), 1u);
    EXPECT_EQ(box.lines[0].runs.size(), VX_RICH_TEXT_MAX_RUNS);
}

TEST_F(RichText, NoFontsOrNoWidthLayNothingOut) {
    services.noFonts = true;
    box.SetText(u"hello");
    EXPECT_TRUE(box.lines.empty());
    services.noFonts = false;
    box.width = 0;
    box.SetText(u"hello");
    EXPECT_TRUE(box.lines.empty());
    EXPECT_EQ(box.pageCount, 1);
}

TEST_F(RichText, PagesAndClamp) {
    box.pageHeight = 24;
    box.SetText(u"1\r2\r3\r4\r5");
    EXPECT_EQ(box.contentHeight, 60);
    EXPECT_EQ(box.pageCount, 3);
    box.LastPage();
    EXPECT_EQ(box.currentPage, 2);
    box.PageDown();
    EXPECT_EQ(box.currentPage, 2);
    box.FirstPage();
    box.PageUp();
    EXPECT_EQ(box.currentPage, 0);

    // A page beyond the last draws as the last.
    services.fonts.calls.clear();
    box.Draw(7);
    ASSERT_EQ(services.fonts.calls.size(), 1u);
    EXPECT_EQ(services.fonts.calls[0].text, u"5");
    EXPECT_EQ(services.fonts.calls[0].y, 20);
}

// Pages whose height is no multiple of the rows': a page shows the rows that fit in it whole,
// and the row cut off at its bottom opens the next page at the box top, so nothing is drawn
// below the box and every row shows whole once. Rows are 12 high (16 in font 2), the box top 20.
TEST_F(RichText, PagesHoldWholeRowsAndTheCutRowOpensTheNext) {
    struct Case {
        const char* name;
        int32_t pageHeight;
        uint8_t shadow;
        const char16_t* text;
        std::vector<std::vector<std::pair<std::u16string, int32_t>>> pages; // text and y, a page each
    };
    const Case cases[] = {
        {"rows of 12 in pages of 30", 30, 0, u"1\r2\r3\r4\r5",
         {{{u"1", 20}, {u"2", 32}}, {{u"3", 20}, {u"4", 32}}, {{u"5", 20}}}},
        {"the shadow's extra row counts", 24, 1, u"1\r2\r3",
         {{{u"1", 20}}, {{u"2", 20}}, {{u"3", 20}}}},
        {"a taller font's row moves on whole", 30, 0, u"1\r<F=2,T=big>\r3",
         {{{u"1", 20}, {u"big", 32}}, {{u"3", 20}}}},
        {"a row taller than a page shows nowhere", 10, 0, u"1",
         {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shadow = c.shadow;
        box.pageHeight = c.pageHeight;
        box.SetText(c.text);
        EXPECT_EQ(box.pageCount, int32_t(c.pages.size()));
        for (size_t page = 0; page < c.pages.size(); ++page) {
            services.fonts.calls.clear();
            box.Draw(int32_t(page));
            std::vector<std::pair<std::u16string, int32_t>> drawn;
            for (const auto& call : services.fonts.calls)
                if (call.colour != 0 || !c.shadow) // the shadow pass is drawn in black
                    drawn.emplace_back(call.text, call.y);
            EXPECT_EQ(drawn, c.pages[page]) << "page " << page;
        }
    }
}

TEST_F(RichText, LinksTakePointerAndPostOnUp) {
    box.SetText(u"go <S = 77, O = 5, V = 6, N = 7, E = \"Ann\", T = link> <S=78,T=bare>");
    ASSERT_EQ(box.lines.size(), 1u);
    const VXRichTextRun& link = box.lines[0].runs[1];
    int32_t x = link.left + 3, y = link.top + 3;

    VXUserEvent down(VX_INPUT_POINTER_DOWN, x, y, 0);
    EXPECT_EQ(box.HandleMessage(&down), 1);
    EXPECT_TRUE(services.posted.empty());

    VXUserEvent up(VX_INPUT_POINTER_UP, x, y, 0);
    EXPECT_EQ(box.HandleMessage(&up), 1);
    ASSERT_EQ(services.posted.size(), 1u);
    EXPECT_EQ(services.posted[0]->Kind(), VX_EVENT_CLIENT);
    EXPECT_EQ(services.posted[0]->Id(), 77u);
    EXPECT_EQ(Cells(*services.posted[0]), (std::vector<std::string>{"6", "7", "5", "'Ann'"}));

    const VXRichTextRun& bare = box.lines[0].runs[3];
    VXUserEvent up2(VX_INPUT_POINTER_UP, bare.left + 2, bare.top + 2, 0);
    EXPECT_EQ(box.HandleMessage(&up2), 1);
    EXPECT_EQ(Cells(*services.posted[1]), (std::vector<std::string>{"0", "0", "0", "-"}));

    // Plain text, moves and points outside the content are not taken.
    VXUserEvent plain(VX_INPUT_POINTER_UP, box.lines[0].runs[0].left + 2, y, 0);
    VXUserEvent move(VX_INPUT_POINTER_MOVE, x, y, 0);
    VXUserEvent below(VX_INPUT_POINTER_UP, x, box.top + box.contentHeight + 5, 0);
    EXPECT_EQ(box.HandleMessage(&plain), 0);
    EXPECT_EQ(box.HandleMessage(&move), 0);
    EXPECT_EQ(box.HandleMessage(&below), 0);
    EXPECT_EQ(services.posted.size(), 2u);
}

TEST_F(RichText, CountsShownCharacters) {
    EXPECT_EQ(CountRichTextCharacters(u"ab<C=5,T=cde><F=1>", &owner), 5);
    EXPECT_EQ(CountRichTextCharacters(u"", &owner), 0);
    EXPECT_EQ(CountRichTextCharacters(u"<T=\"open", &owner), 0);
}

TEST_F(RichText, DrawsAPage) {
    Clear();
    box.shadow = 1;
    box.pageHeight = 60;
    box.SetText(u"Hello <C=0x00ffff00,T=\"[Info]\"> world\r\n<U=1,S=5,C=0x0000ff00,T=a link> and more words that wrap");
    box.Draw();
    ExpectGolden("richtext_page", {0, 0, 160, 100});
}

TEST_F(RichText, DrawsAPageOnDejaVu) {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    std::filesystem::path root = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "ui-dejavu";
    std::filesystem::create_directories(root / "resource" / "font");
    std::filesystem::copy_file(font, root / "resource" / "font" / "00001.fnt",
                               std::filesystem::copy_options::overwrite_existing);
    VXFontManager fonts;
    ASSERT_EQ(fonts.LoadFonts(uitest::Widen(root.string()).c_str()), 1);
    uitest::DejaVuServices dejavu(&fonts);
    VXScopedControlServices scoped(dejavu);

    Clear(0x202020);
    box.SetPosition(8, 6, 220);
    box.shadow = 1;
    box.pageHeight = 80;
    box.SetText(u"<C=0x00ffff00,T=\"[Info]:\"> Welcome to the realm.\r\n"
                u"Ann: selling <S=55,O=7,E=\"Ann\",U=1,C=0x0080ff80,T=\"Iron Sword\"> cheap, whisper me\\n"
                u"last line");
    box.Draw();
    ExpectGolden("richtext_dejavu", {0, 0, 240, 90});
}
