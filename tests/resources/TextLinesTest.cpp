#include "resources/TextLines.h"
#include "tests/resources/TextWrapModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fake font: every character is 10 pixels wide, "W" 40.
int32_t FixedWidth(const VXChar* text) {
    int32_t w = 0;
    for (const VXChar* p = text; *p; ++p)
        w += *p == u'W' ? 40 : 10;
    return w;
}

std::vector<std::u16string> Lines(const TextLines& lines) {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i)
        out.emplace_back(lines.GetLine(i));
    return out;
}

} // namespace

TEST(TextLines, WrapTable) {
    struct Case {
        const char16_t* text;
        int32_t width;
        int result;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"one two three", 70, 1, {u"one two", u"three"}},
        {u"one two three", 130, 1, {u"one two three"}},
        {u"abcdefghij", 35, 0, {u"abc", u"def", u"ghi", u"j"}},      // a word wider than the width is cut
        {u"ab abcdefgh", 40, 0, {u"ab", u"abcd", u"efgh"}},          // the cut word after a break
        {u"", 50, 1, {}},                                            // empty: 1 and no lines
        {u"one two", 0, 0, {}},                                      // width 0
        {u"aWb", 30, 0, {u"a", u"W", u"b"}},                         // a character alone too wide stands alone
        {u"a  b", 20, 1, {u"a ", u"b"}},                             // the last blank is the break
    };
    for (const auto& c : cases) {
        TextLines lines;
        EXPECT_EQ(lines.Wrap(c.text, c.width, FixedWidth), c.result) << std::string(c.text, c.text + 3);
        EXPECT_EQ(Lines(lines), c.lines) << std::string(c.text, c.text + 3);
    }
    TextLines lines;
    EXPECT_EQ(lines.Wrap(nullptr, 50, FixedWidth), 0);
    EXPECT_EQ(lines.GetLine(0), nullptr);
}

TEST(TextLines, ClearAndAddLine) {
    TextLines lines;
    lines.Wrap(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
               u"sixteen seventeen eighteen",
               50, FixedWidth);
    EXPECT_GT(lines.GetLineCount(), 16u);
    lines.Clear();
    EXPECT_EQ(lines.GetLineCount(), 0u);
    EXPECT_EQ(lines.GetLine(0), nullptr);
    lines.AddLine(u"");
    lines.AddLine(nullptr);
    lines.AddLine(u"x");
    EXPECT_EQ(lines.GetLineCount(), 1u);
    EXPECT_EQ(std::u16string(lines.GetLine(0)), u"x");
}

namespace {

// Fake fonts whose widths do not simply add up, as kerning and overhanging glyphs make them.
int32_t Kerned(const VXChar* text) {
    int32_t w = 0;
    for (const VXChar* p = text; *p; ++p) {
        w += *p == u'W' ? 40 : *p == u' ' ? 6 : 10;
        if (p != text && p[-1] == u'A' && *p == u'V')
            w -= 4; // a kerned pair
    }
    // The last glyph overhangs its advance.
    if (*text && text[std::char_traits<char16_t>::length(text) - 1] == u'f')
        w += 3;
    return w;
}

// Glyphs that fail to load (code 0x7F here) make the whole text measure 0, as the font manager does.
int32_t Failing(const VXChar* text) {
    for (const VXChar* p = text; *p; ++p)
        if (*p == 0x7F)
            return 0;
    return Kerned(text);
}

} // namespace

TEST(TextLines, BreaksEveryTextAsTheWholeLineRuleDoes) {
    const char16_t* texts[] = {
        u"one two three four five six seven eight nine ten",
        u"AVAVAVAV AV AVf off off fff WWW W W",
        u"   leading and  doubled   blanks   ",
        u"averyveryverylongwordwithoutanyblankatall then short",
        u"W WW WWW WWWW a b c",
        u"x\x7Fyz abc\x7F defgh ijklmnop qrstuv",
        u"ab abcdefgh abcdefghijklmnopqrstuvwxyz ab",
        u"\xFEFFmarked text \xFFFE\x4100 swapped",
        u"f",
        u" ",
        u"",
    };
    for (auto measure : {FixedWidth, Kerned, Failing}) {
        for (const char16_t* text : texts) {
            for (int32_t width : {1, 9, 10, 25, 40, 47, 60, 95, 200, 1000}) {
                WrapModelResult expected =
                    WrapModel(text, width, [&](const std::u16string& t) { return measure(t.c_str()); });
                TextLines lines;
                EXPECT_EQ(lines.Wrap(text, width, measure), expected.result) << width;
                EXPECT_EQ(Lines(lines), expected.lines) << width;
            }
        }
    }
}
