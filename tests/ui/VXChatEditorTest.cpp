#include "ui/controls/VXChatEditor.h"

#include "core/VXEvent.h"
#include "tests/ui/ControlTestKit.h"
#include "ui/VXUIHost.h"

#include <string>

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

TEST_F(ChatEditor, CopyAndPasteThroughTheClipboard) {
    Type(u"abc");
    editor.ImportMarkup(kLink);
    services.shift = true;
    Keys({VX_KEY_LEFT, VX_KEY_LEFT}); // select c and the link
    services.shift = false;
    Keys({VX_KEY_COPY});
    EXPECT_EQ(clipboard.content, std::u16string(u"< C = 0xff00, F = 0, T = \"c\">") + kLink);
    editor.Clear();
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), clipboard.content);
    clipboard.full = false;
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), clipboard.content);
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
