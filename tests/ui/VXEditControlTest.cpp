#include "ui/controls/VXEditControl.h"

#include "core/VXEvent.h"
#include "tests/ui/ControlTestKit.h"
#include "ui/VXUIHost.h"

#include <functional>
#include <string>
#include <vector>

using uitest::ControlTest;
using uitest::FakeFonts;

namespace {

class FakeClipboard : public VXUINullHost {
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
        ++sets;
        return true;
    }
    std::u16string content;
    bool full = false;
    int sets = 0;
};

class Edit : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        edit.surface = target.get();
        edit.SetRect({10, 10, 129, 29}); // 120 wide: 19 six-pixel characters fit
        edit.highlighted = 1;
        edit.active = 1; // it has the keys: its caret shows
        edit.textColour = 0xFFFFFF;
    }
    void Keys(std::initializer_list<uint32_t> keys) {
        for (uint32_t k : keys) {
            VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, k);
            edit.HandleMessage(&e);
        }
    }
    void Type(const char16_t* text) {
        for (; *text; ++text)
            Keys({uint32_t(*text)});
    }
    std::u16string Text() {
        const VXChar* t = edit.GetText();
        return t ? t : u"";
    }
    VXEditControl edit;
    FakeClipboard clipboard;
    VXUIScopedHost scopedHost{clipboard};
};

} // namespace

TEST_F(Edit, KeyTable) {
    struct Case {
        const char16_t* start;
        int caret;
        std::vector<uint32_t> keys;
        const char16_t* text;
        int caretAfter;
    } cases[] = {
        {u"", 0, {'a', 'b'}, u"ab", 2},
        {u"abc", 3, {VX_KEY_LEFT, VX_KEY_LEFT, 'x'}, u"axbc", 2},
        {u"abc", 0, {VX_KEY_LEFT, VX_KEY_RIGHT, VX_KEY_RIGHT, VX_KEY_RIGHT, VX_KEY_RIGHT}, u"abc", 3},
        {u"abc", 3, {VX_KEY_BACKSPACE}, u"ab", 2},
        {u"abc", 0, {VX_KEY_BACKSPACE}, u"abc", 0},        // nothing before the caret
        {u"abc", 0, {VX_KEY_DELETE}, u"bc", 0},
        {u"abc", 3, {VX_KEY_DELETE}, u"abc", 3},            // nothing after the caret
        {u"ab", 2, {VX_KEY_RETURN}, u"ab", 2},              // single-line: no line break
        // Direction, function keys and control characters are never text.
        {u"", 0, {VX_KEY_UP, VX_KEY_ACTION, VX_KEY_F11, VX_KEY_F2, VX_KEY_F3, 9, 27, 0x7F}, u"", 0},
    };
    for (const Case& c : cases) {
        edit.SetText(c.start);
        edit.caretColumn = int16_t(c.caret);
        for (uint32_t k : c.keys)
            Keys({k});
        EXPECT_EQ(Text(), c.text) << (&c - cases);
        EXPECT_EQ(edit.caretColumn, c.caretAfter) << (&c - cases);
    }
}

TEST_F(Edit, LimitsHoldForTypingAndPaste) {
    edit.maxLength = 5;
    Type(u"abcdefg");
    EXPECT_EQ(Text(), u"abcde");

    edit.ClearText();
    edit.maxLength = 80;
    edit.typedLimit = 3;
    clipboard.content = u"12345";
    clipboard.full = true;
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), u"123");

    edit.ClearText();
    edit.typedLimit = 0;
    edit.digitsOnly = 1;
    clipboard.content = u"1a.2\r\n3";
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), u"1.23"); // what typing would take: no letter, no line break
    EXPECT_EQ(edit.CheckDigits(), VX_OK);
    edit.SetText(u"1x");
    EXPECT_EQ(edit.CheckDigits(), VX_E_BAD_ARG);

    clipboard.full = false; // an empty clipboard changes nothing and is still taken
    edit.SetText(u"kept");
    VXUserEvent paste(VX_INPUT_KEY_UP, 0, 0, VX_KEY_PASTE);
    EXPECT_EQ(edit.HandleMessage(&paste), 1);
    EXPECT_EQ(Text(), u"kept");
}

// The typed-character limit holds the characters that stand in the box: whatever a deletion
// or a new text takes out can be typed again, and the limit never lets more stand in it.
TEST_F(Edit, TheTypedLimitGivesBackWhatIsDeleted) {
    struct Case {
        const char* name;
        bool multiLine;
        const char16_t* typed;
        std::function<void()> remove;
        const char16_t* then;
        const char16_t* text;
    };
    const Case cases[] = {
        {"Backspace", false, u"abcd", [&] { Keys({VX_KEY_BACKSPACE, VX_KEY_BACKSPACE}); }, u"xyz", u"abxy"},
        {"Delete", false, u"abcd", [&] { Keys({VX_KEY_LEFT, VX_KEY_LEFT, VX_KEY_LEFT, VX_KEY_DELETE}); }, u"xyz",
         u"axcd"},
        {"a selection and Backspace", false, u"abcd",
         [&] {
             edit.selectionStart = 1;
             edit.selectionEnd = 4;
             Keys({VX_KEY_BACKSPACE});
         },
         u"xyz", u"axyz"},
        {"a selection and Delete", false, u"abcd",
         [&] {
             edit.selectionStart = 0;
             edit.selectionEnd = 4;
             Keys({VX_KEY_DELETE});
         },
         u"vwxyz", u"vwxy"},
        {"the program's empty text", false, u"abcd", [&] { edit.SetText(u""); }, u"vwxyz", u"vwxy"},
        {"the program's shorter text", false, u"abcd", [&] { edit.SetText(u"ab"); }, u"xyz", u"abxy"},
        {"a line end in a multi-line box", true, u"ab\rc", [&] { Keys({VX_KEY_LEFT, VX_KEY_BACKSPACE}); }, u"xyz",
         u"abxc"},
        // Four wrong tries erased with Backspace, then the right one, whole.
        {"tries corrected", false, u"",
         [&] {
             for (int i = 0; i < 4; ++i) {
                 Type(u"wxyz");
                 for (int k = 0; k < 4; ++k)
                     Keys({VX_KEY_BACKSPACE});
             }
         },
         u"abcdef", u"abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.ClearText();
        edit.multiLine = c.multiLine;
        edit.typedLimit = 4;
        for (const char16_t* p = c.typed; *p; ++p)
            Keys({*p == u'\r' ? VX_KEY_RETURN : uint32_t(*p)});
        c.remove();
        Type(c.then);
        EXPECT_EQ(Text(), c.text);
    }
    // Pasting after a correction takes what is free, and no more.
    edit.ClearText();
    edit.multiLine = 0;
    edit.typedLimit = 4;
    Type(u"abcd");
    Keys({VX_KEY_BACKSPACE});
    clipboard.content = u"12345";
    clipboard.full = true;
    Keys({VX_KEY_PASTE});
    EXPECT_EQ(Text(), u"abc1");
}

TEST_F(Edit, CopyTakesTheSelectionAsShownAndNeverAPassword) {
    edit.SetText(u"ab<C = 0x00ff00, T = \"cd\">ef");
    edit.selectionStart = 2;
    edit.selectionEnd = 26;
    Keys({VX_KEY_COPY});
    EXPECT_EQ(clipboard.content, u"<C = 0x00ff00, T = \"cd\">");

    edit.password = 1;
    edit.SetText(u"secret");
    edit.selectionStart = 0;
    edit.selectionEnd = 6;
    Keys({VX_KEY_COPY});
    EXPECT_EQ(clipboard.sets, 1);
    EXPECT_EQ(clipboard.content, u"<C = 0x00ff00, T = \"cd\">");
}

TEST_F(Edit, UpperFirstAndSetText) {
    edit.upperFirst = 1;
    Type(u"ab");
    EXPECT_EQ(Text(), u"Ab");
    edit.SetText(u"xy");
    EXPECT_EQ(Text(), u"Xy");
    EXPECT_EQ(edit.caretColumn, 2);
    edit.SetText(nullptr);
    EXPECT_EQ(edit.GetText(), nullptr);
}

TEST_F(Edit, MultiLineWrapsAndStopsAtEightyLines) {
    edit.multiLine = 1;
    Type(u"abc");
    Keys({VX_KEY_RETURN});
    Type(u"d");
    EXPECT_EQ(Text(), u"abc\rd");
    EXPECT_EQ(edit.caretLine, 1);
    Keys({VX_KEY_LEFT, VX_KEY_BACKSPACE}); // the line end goes: the lines join
    EXPECT_EQ(Text(), u"abcd");
    EXPECT_EQ(edit.GetLineCount(), 1u);

    std::u16string many;
    for (int i = 0; i < 79; ++i)
        many += u"x\r";
    many += u"y";
    edit.SetMultiLineText(many.c_str());
    ASSERT_EQ(edit.GetLineCount(), 80u);
    edit.SetCaretByIndex(int32_t(many.size()));
    EXPECT_EQ(edit.caretLine, 79);
    Keys({VX_KEY_RETURN}); // no 81st line
    EXPECT_EQ(edit.GetLineCount(), 80u);
    EXPECT_EQ(Text(), many);

    many += u"\r";
    edit.SetMultiLineText(many.c_str());
    edit.SetCaretByIndex(1000); // past the end: the caret stays on line 80
    EXPECT_EQ(edit.GetLineCount(), 80u);
    EXPECT_EQ(edit.caretLine, 79);

    // Text wider than the box wraps; rows per page never reach 0.
    services.noFonts = true;
    edit.SetRect({0, 0, 50, 5});
    edit.SetMultiLineText(u"abc");
    EXPECT_EQ(edit.RowsPerPage(), 1);
}

TEST_F(Edit, LogModeKeepsEightyLinesAndTakesNoKeys) {
    edit.logMode = 1;
    for (int i = 1; i <= 81; ++i)
        edit.AppendLine(uitest::Widen(std::to_string(i)).c_str());
    EXPECT_EQ(edit.GetLineCount(), 80u);
    EXPECT_EQ(edit.GetLine(0), u"2");
    EXPECT_EQ(edit.GetLine(79), u"81");
    VXUserEvent key(VX_INPUT_KEY_UP, 0, 0, 'z');
    EXPECT_EQ(edit.HandleMessage(&key), 0);
    EXPECT_EQ(edit.GetLine(79), u"81");

    VXEditControl plain;
    EXPECT_EQ(plain.AppendLine(u"x"), VX_E_NOTHING);
    EXPECT_EQ(plain.GetText(), nullptr);
}

TEST_F(Edit, IdleTimeOutClears) {
    edit.idleTimeout = 2;
    edit.SetText(u"hello");
    clock.Advance(2000);
    edit.Draw();
    EXPECT_EQ(Text(), u"hello");
    clock.Advance(1000);
    edit.Draw();
    EXPECT_EQ(edit.GetText(), nullptr);
}

TEST_F(Edit, PointerSelectsAndPlacesTheCaret) {
    edit.SetText(u"abcdef");
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 12 + 6 + 3, 20, 0), move(VX_INPUT_POINTER_MOVE, 12 + 24 + 3, 20, 0),
        up(VX_INPUT_POINTER_UP, 12 + 24 + 3, 20, 0);
    edit.HandleMessage(&down);
    edit.HandleMessage(&move);
    edit.HandleMessage(&up);
    EXPECT_EQ(edit.selectionStart, 1);
    EXPECT_EQ(edit.selectionEnd, 4);
    EXPECT_EQ(edit.caretColumn, 4);
    EXPECT_EQ(edit.active, 1);
}

TEST_F(Edit, GoldenSelectionAndCaret) {
    Clear(0x303030);
    edit.SetText(u"Hello World");
    edit.selectionStart = 2;
    edit.selectionEnd = 5;
    edit.caretColumn = 5;
    clock.Advance(500);
    edit.Draw();
    ExpectGolden("edit_selection_caret", {0, 0, 140, 40});
}

TEST_F(Edit, SelectionSpansLinesForDrawCopyAndDelete) {
    edit.SetRect({10, 10, 129, 69}); // rows at 12, 24, 36, ...
    edit.multiLine = 1;
    edit.SetMultiLineText(u"abc\rdefg\rhi");
    ASSERT_EQ(edit.GetLineCount(), 3u);
    // From before "b" on the first line to before "i" on the third.
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 12 + 6 + 3, 12 + 5, 0), move(VX_INPUT_POINTER_MOVE, 12 + 6 + 3, 36 + 5, 0),
        up(VX_INPUT_POINTER_UP, 12 + 6 + 3, 36 + 5, 0);
    edit.HandleMessage(&down);
    edit.HandleMessage(&move);
    edit.HandleMessage(&up);
    EXPECT_EQ(edit.selectionStartLine, 0);
    EXPECT_EQ(edit.selectionStart, 1);
    EXPECT_EQ(edit.selectionEndLine, 2);
    EXPECT_EQ(edit.selectionEnd, 1);
    EXPECT_EQ(edit.caretLine, 2);

    Clear(0);
    edit.active = 0; // no caret in the way
    edit.Draw();
    // The underlay's top row (glyphs start two pixels lower): each row's selected part only.
    uint32_t selected = Pixel(12 + 6 + 1, 12);
    EXPECT_NE(selected, 0u);
    struct Spot {
        int32_t column, row;
        bool underlaid;
    } spots[] = {{0, 0, false}, {1, 0, true}, {2, 0, true}, {0, 1, true}, {3, 1, true},
                 {0, 2, true},  {1, 2, false}};
    for (const Spot& s : spots)
        EXPECT_EQ(Pixel(12 + 6 * s.column + 1, 12 + 12 * s.row), s.underlaid ? selected : 0u)
            << s.column << "," << s.row;

    edit.active = 1;
    Keys({VX_KEY_COPY});
    EXPECT_EQ(clipboard.content, u"bc\rdefg\rh");
    Keys({VX_KEY_DELETE});
    EXPECT_EQ(Text(), u"ai");
    EXPECT_EQ(edit.caretLine, 0);
    EXPECT_EQ(edit.caretColumn, 1);
    EXPECT_FALSE(edit.HasSelection());

    // Backspace takes a selection whole too, in a single line.
    edit.multiLine = 0;
    edit.SetText(u"abcdef");
    edit.selectionStart = 4;
    edit.selectionEnd = 1;
    Keys({VX_KEY_BACKSPACE});
    EXPECT_EQ(Text(), u"aef");
    EXPECT_EQ(edit.caretColumn, 1);
}

TEST_F(Edit, AlignmentPlacesTextCaretAndPointer) {
    // "abc" is 18 wide in a box whose text room is 120 - 4.
    struct Case {
        uint16_t alignment;
        int32_t x;
    } cases[] = {{0, 12}, {1, 12 + (116 - 18) / 2}, {2, 12 + 116 - 18}};
    for (const Case& c : cases) {
        edit.alignment = c.alignment;
        edit.SetText(u"abc");
        services.fonts.calls.clear();
        edit.Draw();
        ASSERT_GE(services.fonts.calls.size(), 2u);
        EXPECT_EQ(services.fonts.calls[1].x, c.x) << c.alignment;
        // A click just right of the first character's middle puts the caret after it.
        VXUserEvent down(VX_INPUT_POINTER_DOWN, c.x + 6 + 3, 20, 0);
        edit.HandleMessage(&down);
        EXPECT_EQ(edit.caretColumn, 1) << c.alignment;
    }
}

// A typed character is text even where its code is a key's, and a letter outside the first plane
// goes in, moves and goes out whole: never half of one in the box, also at the length limit.
TEST_F(Edit, TypedCharactersAreTextAndLettersStayWhole) {
    struct Press {
        uint32_t key;
        bool typed;
    };
    const uint32_t kLeft = VX_KEY_LEFT, kRight = VX_KEY_RIGHT, kBack = VX_KEY_BACKSPACE, kDel = VX_KEY_DELETE;
    struct Case {
        const char* name;
        std::vector<Press> presses;
        uint16_t maxLength;
        const char16_t* text;
        int caret;
    };
    auto t = [](uint32_t k) { return Press{k, true}; };
    auto k = [](uint32_t key) { return Press{key, false}; };
    const Case cases[] = {
        {"codes of the keys", {t('a'), t(0x7013), t(0x7019), t(0x7016), t('b')}, 80, u"a\u7013\u7019\u7016b", 5},
        {"the keys still act", {t('a'), t('b'), k(kLeft), k(kDel)}, 80, u"a", 1},
        {"an emoji", {t('a'), t(0xD83D), t(0xDE00), t('b')}, 80, u"a\U0001F600b", 4},
        {"left over it", {t('a'), t(0xD83D), t(0xDE00), k(kLeft), t('x')}, 80, u"ax\U0001F600", 2},
        {"right over it", {t(0xD83D), t(0xDE00), k(kLeft), k(kLeft), k(kRight), t('x')}, 80, u"\U0001F600x", 3},
        {"backspace takes it whole", {t('a'), t(0xD83D), t(0xDE00), k(kBack)}, 80, u"a", 1},
        {"delete takes it whole", {t(0xD83D), t(0xDE00), t('b'), k(kLeft), k(kLeft), k(kDel)}, 80, u"b", 0},
        {"no room for both halves", {t('a'), t('b'), t(0xD83D), t(0xDE00), t('c')}, 3, u"abc", 3},
        {"a first half then a letter", {t(0xD83D), t('x')}, 80, u"x", 1},
        {"a second half alone", {t(0xDE00), t('y')}, 80, u"y", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.ClearText();
        edit.maxLength = c.maxLength;
        for (const Press& p : c.presses) {
            VXUserEvent e(VX_INPUT_KEY_UP, 0, 0, p.key);
            e.typed = p.typed;
            edit.HandleMessage(&e);
        }
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(edit.caretColumn, c.caret);
    }
}

// A box shows what it holds: typed tags and brackets are drawn as they stand, with the caret at
// the end of what is drawn.
TEST_F(Edit, TheBoxShowsWhatItHolds) {
    const char16_t* typed = u"\u00c4rger <b>x</b> 1<2 ok";
    edit.SetRect({10, 10, 209, 29});
    Type(typed);
    ASSERT_EQ(Text(), typed);
    Clear(0x303030);
    const uint32_t ground = Pixel(5, 5);
    services.fonts.calls.clear();
    clock.Advance(500);
    edit.Draw();
    ASSERT_FALSE(services.fonts.calls.empty());
    const FakeFonts::Call drawn = services.fonts.calls.back();
    EXPECT_EQ(drawn.text, typed);
    // The last character's ink (each draws a full bottom row) ends where the caret stands.
    const int32_t end = drawn.x + services.fonts.GetTextWidth(typed, 0);
    EXPECT_NE(Pixel(end - 3, drawn.y + 9), ground);
    EXPECT_NE(Pixel(end, drawn.y + 5), ground);
    EXPECT_EQ(Pixel(end + 8, drawn.y + 5), ground);
}
