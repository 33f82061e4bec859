#include "ui/controls/VXChatEditor.h"

#include "core/VXEvent.h"
#include "core/VXMarkup.h"
#include "tests/ui/ControlTestKit.h"
#include "ui/VXUIHost.h"

#include <string>
#include <vector>

using uitest::ControlTest;

namespace {

class Clipboard : public VXUINullHost {
public:
    bool GetClipboardText(std::u16string* text) override {
        if (!full)
            return false;
        *text = content;
        return true;
    }
    bool SetClipboardText(const std::u16string& text) override {
        content = text;
        full = true;
        return true;
    }
    std::u16string content;
    bool full = false;
};

class ChatEditor : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        editor.surface = target.get();
        editor.SetRect({10, 10, 169, 29});
        editor.textColour = 0x00FF00; // 0x00BBGGRR: green
        editor.active = 1;
    }
    void Keys(std::initializer_list<uint32_t> keys) {
        for (uint32_t k : keys) {
            VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, k);
            editor.HandleMessage(&e);
        }
    }
    void Type(const char16_t* text) {
        for (; *text; ++text)
            Keys({uint32_t(*text)});
    }
    std::u16string Text() { return editor.GetText(); }
    VXChatEditor editor;
    Clipboard clipboard;
    VXUIScopedHost scopedHost{clipboard};
};

const char16_t* kLink = u"< C = 0xff0000, LinkText = \"Sword, +3\", ServerScriptID = 7, ObjectID = 99>";

} // namespace

TEST_F(ChatEditor, ExportCases) {
    Type(u"ab");
    EXPECT_EQ(editor.GetCellCount(), 2);
    EXPECT_EQ(editor.GetCell(0).group, editor.GetCell(1).group);
    EXPECT_EQ(Text(), u"< C = 0xff00, F = 0, T = \"ab\">");

    editor.ImportMarkup(kLink);
    Type(u"c");
    EXPECT_NE(editor.GetCell(3).group, editor.GetCell(0).group); // the link splits the runs
    EXPECT_EQ(Text(), std::u16string(u"< C = 0xff00, F = 0, T = \"ab\">") + kLink + u"< C = 0xff00, F = 0, T = \"c\">");
    // A range that ends with a link gets no closing quote after it.
    EXPECT_EQ(editor.ExportMarkup(1, 3), std::u16string(u"< C = 0xff00, F = 0, T = \"b\">") + kLink);

    editor.SetText(u"< LinkImage  = 90001 >");
    EXPECT_EQ(Text(), u"< LinkImage  = 90001 >");
    EXPECT_EQ(editor.GetCell(0).kind, uint32_t(VX_CHAT_LINK_IMAGE));
    EXPECT_GT(editor.GetCell(0).width, 0);
}

TEST_F(ChatEditor, ImportRoundTrips) {
    const char16_t* cases[] = {
        u"< C = 0xff0000, F = 2, T = \"red, big\">plain< LinkImage  = 90001 >",
        kLink,
        u"",
    };
    for (const char16_t* text : cases) {
        editor.SetText(text);
        std::u16string once = Text();
        editor.SetText(once.c_str());
        EXPECT_EQ(Text(), once) << (&text - cases);
    }
    editor.SetText(kLink);
    ASSERT_EQ(editor.GetCellCount(), 1);
    EXPECT_EQ(editor.GetCell(0).linkText, u"Sword, +3"); // the comma inside quotes stays
    EXPECT_EQ(editor.GetCell(0).colour, 0x0000FFu);
    EXPECT_EQ(editor.GetCell(0).serverScriptId, 7u);
    EXPECT_EQ(editor.GetCell(0).objectId, 99u);

    editor.SetText(u"<abc"); // no closing bracket: four characters
    EXPECT_EQ(editor.GetCellCount(), 4);
    editor.SetText(u"<C = 0x10>x"); // a tag with nothing to show adds nothing
    EXPECT_EQ(editor.GetCellCount(), 1);
}

TEST_F(ChatEditor, QuotesInCharactersAndLinksRoundTrip) {
    Type(u"say \"hi");
    EXPECT_EQ(Text(), u"< C = 0xff00, F = 0, T = \"say \"\"hi\">");
    std::u16string typed = Text();
    editor.SetText(typed.c_str());
    EXPECT_EQ(editor.GetCellCount(), 7);
    EXPECT_EQ(editor.GetCell(4).character, u'"');
    EXPECT_EQ(Text(), typed);

    editor.SetText(u"< C = 0xff0000, LinkText = \"The \"\"Blade\"\"\", ServerScriptID = 7, ObjectID = 99>\"");
    ASSERT_EQ(editor.GetCellCount(), 2); // the link, and a quote outside the tag as a character
    EXPECT_EQ(editor.GetCell(0).linkText, u"The \"Blade\"");
    EXPECT_EQ(editor.GetCell(1).character, u'"');
    std::u16string once = Text();
    editor.SetText(once.c_str());
    ASSERT_EQ(editor.GetCellCount(), 2);
    EXPECT_EQ(editor.GetCell(0).linkText, u"The \"Blade\"");
    EXPECT_EQ(Text(), once);
    // Stored markup with paired inner quotes reads as it always did.
    editor.SetText(u"< C = 0xff00, F = 0, T = \"a \"b\" c\">");
    EXPECT_EQ(editor.GetCellCount(), 7);
    EXPECT_EQ(editor.GetCell(2).character, u'"');
}

TEST_F(ChatEditor, KeysCaretAndLimit) {
    Type(u"abcd");
    Keys({VX_KEY_LEFT, VX_KEY_BACKSPACE}); // removes c, the cell before the caret
    EXPECT_EQ(Text(), u"< C = 0xff00, F = 0, T = \"abd\">");
    EXPECT_EQ(editor.caret, 2);
    Keys({VX_KEY_DELETE}); // removes d, the cell after it
    EXPECT_EQ(Text(), u"< C = 0xff00, F = 0, T = \"ab\">");
    Keys({VX_KEY_DELETE, VX_KEY_UP, VX_KEY_ACTION, VX_KEY_F2, 9, 0x7F});
    EXPECT_EQ(editor.GetCellCount(), 2);
    Keys({VX_KEY_LEFT, VX_KEY_LEFT, VX_KEY_LEFT, VX_KEY_BACKSPACE});
    EXPECT_EQ(editor.caret, 0);
    EXPECT_EQ(editor.GetCellCount(), 2);

    editor.Clear();
    for (int i = 0; i < 1025; ++i)
        editor.InsertChar(u'x');
    EXPECT_EQ(editor.GetCellCount(), 1024);
    VXUserEvent key(VX_INPUT_KEY_UP, 0, 0, 'y');
    editor.active = 0;
    EXPECT_EQ(editor.HandleMessage(&key), 0); // not active: keys are not taken
}

TEST_F(ChatEditor, BackspaceRemovesTheCellBeforeTheCaretWhereverItStands) {
    struct Case {
        const char16_t* typed;
        int lefts;
        int backspaces;
        const char16_t* then;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"abc", 0, 1, u"d", u"abd"},   // at the end
        {u"abc", 0, 2, u"xy", u"axy"},  // twice at the end
        {u"a", 0, 1, u"b", u"b"},       // the only cell
        {u"abcd", 2, 1, u"X", u"aXcd"}, // in the middle
        {u"ab", 2, 1, u"Z", u"Zab"},    // at the start: nothing goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        editor.Clear();
        Type(c.typed);
        for (int i = 0; i < c.lefts; ++i)
            Keys({VX_KEY_LEFT});
        for (int i = 0; i < c.backspaces; ++i)
            Keys({VX_KEY_BACKSPACE});
        Type(c.then);
        std::u16string cells;
        for (int32_t i = 0; i < editor.GetCellCount(); ++i)
            cells.push_back(editor.GetCell(i).character);
        EXPECT_EQ(cells, c.text);
    }
}

// Copy takes the words selected, as a person reads them; without a selection the clipboard
// keeps what it held.
TEST_F(ChatEditor, CopyTakesTheSelectedWordsOrNothing) {
    struct Case {
        const char* name;
        int shiftLefts;
        int plainMoves; // left presses after the selection, which drop it
        bool typeAfter; // a letter typed after the selection drops it
        const char16_t* clipboard;
    };
    const Case cases[] = {
        {"a letter and the link", 2, 0, false, u"cSword, +3"},
        {"the link alone", 1, 0, false, u"Sword, +3"},
        {"nothing selected", 0, 0, false, u"kept"},
        {"a selection dropped by a move", 2, 1, false, u"kept"},
        {"a selection dropped by typing", 2, 0, true, u"kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Clear();
        clipboard.content = u"kept";
        Type(u"abc");
        editor.ImportMarkup(kLink);
        services.shift = true;
        for (int i = 0; i < c.shiftLefts; ++i)
            Keys({VX_KEY_LEFT});
        services.shift = false;
        for (int i = 0; i < c.plainMoves; ++i)
            Keys({VX_KEY_LEFT});
        if (c.typeAfter)
            Type(u"x");
        Keys({VX_KEY_COPY});
        EXPECT_EQ(clipboard.content, c.clipboard);
    }
    // A click and then typing select nothing either.
    editor.Clear();
    VXUIRect r = editor.ScreenRect();
    VXUserEvent down(VX_INPUT_POINTER_DOWN, r.left + 1, r.top + 5, 0), up(VX_INPUT_POINTER_UP, r.left + 1, r.top + 5, 0);
    editor.HandleMessage(&down);
    editor.HandleMessage(&up);
    Type(u"bridge");
    Keys({VX_KEY_COPY});
    EXPECT_EQ(clipboard.content, u"kept");
}

// A paste puts the text in as if typed: tags stay text, a tab or a line break is a space, a
// letter outside the first plane is one cell, and an empty clipboard changes nothing.
TEST_F(ChatEditor, PasteInsertsTheTextAsTyped) {
    struct Case {
        const char16_t* clipboard;
        const char16_t* cells;
    };
    const Case cases[] = {
        {u"<b>bold</b>", u"<b>bold</b>"},
        {u"a\tb\r\nc\nd\re", u"a b c d e"},
        {u"x\U0001F600y", u"x\U0001F600y"},
        {u"\u7013\u7011\u7019", u"\u7013\u7011\u7019"},
        {u"lone \xD83D half", u"lone  half"},
        {u"< C = 0xff0000, F = 0, T = \"red\">", u"< C = 0xff0000, F = 0, T = \"red\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cells, c.cells + std::char_traits<char16_t>::length(c.cells)));
        editor.Clear();
        clipboard.content = c.clipboard;
        clipboard.full = true;
        Keys({VX_KEY_PASTE});
        std::u16string cells;
        for (int32_t i = 0; i < editor.GetCellCount(); ++i)
            cells += VXChatEditor::CellText(editor.GetCell(i));
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(editor.caret, editor.GetCellCount());
    }
    clipboard.full = false;
    const std::u16string before = Text();
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), before);
}

TEST_F(ChatEditor, CaretBlinksOnlyWhileActive) {
    Type(u"a");
    editor.active = 0;
    Clear(0);
    editor.Draw();
    EXPECT_EQ(editor.caretShown, 0);
    editor.active = 1;
    clock.Advance(400);
    editor.Draw();
    EXPECT_EQ(editor.caretShown, 1);
    clock.Advance(399);
    editor.Draw();
    EXPECT_EQ(editor.caretShown, 1);
    clock.Advance(1);
    editor.Draw();
    EXPECT_EQ(editor.caretShown, 0);
}

TEST_F(ChatEditor, GoldenLinkAndImage) {
    Clear(0x202020);
    editor.SetText((std::u16string(u"Hi ") + kLink + u"< LinkImage  = 90001 >!").c_str());
    clock.Advance(400);
    editor.Draw();
    ExpectGolden("chat_editor_link_image", {0, 0, 180, 40});
}

namespace {

struct Press {
    uint32_t key;
    bool typed;
};

} // namespace

// A typed character is text even where its code is a key's (U+7011 to U+7019 share the arrows',
// F4's, F11's, F2's, F3's and Delete's), and a letter outside the first plane is one cell: the
// caret, Backspace and Delete step over it whole, and half of one never stands in the line.
TEST_F(ChatEditor, TypedCharactersAreTextAndLettersStayWhole) {
    const uint32_t kLeft = VX_KEY_LEFT, kBack = VX_KEY_BACKSPACE, kDel = VX_KEY_DELETE;
    auto typed = [](const char16_t* text) {
        std::vector<Press> out;
        for (; *text; ++text)
            out.push_back({uint32_t(*text), true});
        return out;
    };
    auto keys = [](std::initializer_list<uint32_t> k) {
        std::vector<Press> out;
        for (uint32_t key : k)
            out.push_back({key, false});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Press>> steps;
        const char16_t* cells;
        int caret;
    };
    const Case cases[] = {
        {"a character that shares left's code", {typed(u"ab\u7013cd")}, u"ab\u7013cd", 5},
        {"one that shares F4's", {typed(u"\u6211\u4eec\u53bb\u770b\u7011\u5e03\u5427")},
         u"\u6211\u4eec\u53bb\u770b\u7011\u5e03\u5427", 7},
        {"every shared code", {typed(u"\u7011\u7012\u7013\u7014\u7015\u7016\u7017\u7018\u7019")},
         u"\u7011\u7012\u7013\u7014\u7015\u7016\u7017\u7018\u7019", 9},
        {"the keys still act", {typed(u"ab\u7019"), keys({kLeft, kLeft, kDel})}, u"a\u7019", 1},
        {"backspace after an emoji", {typed(u"a\U0001F600\U0001F600"), keys({kBack})}, u"a\U0001F600", 2},
        {"delete before an emoji", {typed(u"\U0001F600b"), keys({kLeft, kLeft, kDel})}, u"b", 0},
        {"the caret steps over it", {typed(u"a\U0001F600b"), keys({kLeft, kLeft, kBack})}, u"\U0001F600b", 0},
        {"a first half then a letter", {typed(u"\xD83Dx")}, u"x", 1},
        {"a second half alone", {typed(u"\xDE00y")}, u"y", 1},
        {"a key between the halves", {typed(u"\xD83D"), keys({kLeft}), typed(u"\xDE00z")}, u"z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Clear();
        for (const std::vector<Press>& step : c.steps)
            for (const Press& p : step) {
                VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, p.key);
                e.typed = p.typed;
                editor.HandleMessage(&e);
            }
        std::u16string cells;
        for (int32_t i = 0; i < editor.GetCellCount(); ++i)
            cells += VXChatEditor::CellText(editor.GetCell(i));
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(editor.caret, c.caret);
        // What goes out holds whole letters only.
        const std::u16string text = Text();
        auto isHigh = [&](size_t i) { return i < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF; };
        auto isLow = [&](size_t i) { return i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF; };
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_FALSE(isHigh(i) && !isLow(i + 1)) << i;
            EXPECT_FALSE(isLow(i) && !(i > 0 && isHigh(i - 1))) << i;
        }
    }
}

// A typed line reads back as typed: through the editor's markup, through its own import, and
// through the escape the line takes on the wire and the unescape that reads it back, whatever
// brackets and backslashes it holds.
TEST_F(ChatEditor, ATypedLineReadsBackAsTyped) {
    const char16_t* cases[] = {
        u"\\[ok\\]", u"<y>", u"<b>x</b> 1<2", u"C:\\temp\\new", u"a\\\\b", u"end\\", u"say \"hi\"", u"\\n", u"\U0001F600",
    };
    for (const char16_t* typed : cases) {
        SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
        editor.Clear();
        Type(typed);
        const std::u16string markup = Text();
        EXPECT_EQ(VXMarkupPlainText(markup), typed);
        std::vector<VXChar> wire(2 * markup.size() + 1);
        ASSERT_GE(EscapeMarkup(markup.c_str(), wire.data(), wire.size()), 0);
        EXPECT_EQ(VXMarkupPlainText(VXUnescapeMarkup(wire.data())), typed);
        editor.SetText(markup.c_str());
        EXPECT_EQ(Text(), markup);
    }
}

// After Backspace or Delete shortens a long line, the line shows from as early as it can: from its
// start once it fits.
TEST_F(ChatEditor, AShortenedLineScrollsBackIntoView) {
    struct Case {
        const char* name;
        int lefts;
        uint32_t key;
        int presses;
    };
    const Case cases[] = {
        {"backspace at the end", 0, VX_KEY_BACKSPACE, 40},
        {"delete in the middle", 30, VX_KEY_DELETE, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Clear();
        for (int i = 0; i < 50; ++i)
            Type(u"a");
        ASSERT_GT(editor.firstVisible, 0); // 160 pixels hold about 24 letters
        for (int i = 0; i < c.lefts; ++i)
            Keys({VX_KEY_LEFT});
        for (int i = 0; i < c.presses; ++i)
            Keys({c.key});
        EXPECT_EQ(editor.GetCellCount(), 50 - c.presses);
        EXPECT_EQ(editor.firstVisible, 0);
    }
}
