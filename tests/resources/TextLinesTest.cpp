#include "resources/TextLines.h"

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
