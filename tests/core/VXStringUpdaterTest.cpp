/*
 * Checks substring search, trimming by a set of characters, and the cutting of paths and prefixes.
 */
#include "core/VXString.h"

#include <gtest/gtest.h>

TEST(VXStringUpdater, FindStringTable) {
    // A start equal to the length already counts as past the end: 6 in "abcabc" searches from 0
    // and finds 1. An empty pattern is never found.
    struct Case {
        const VXChar* text;
        const VXChar* find;
        uint32_t start;
        int32_t expected;
    } cases[] = {
        {u"abcabc", u"bc", 0, 1}, {u"abcabc", u"bc", 2, 4},  {u"abcabc", u"bc", 6, 1}, // past the end: from 0
        {u"abcabc", u"bc", 99, 1}, {u"abcabc", u"x", 0, -1}, {u"ab", u"abc", 0, -1},
        {u"abc", u"", 0, -1},      {u"", u"a", 0, -1},       {u"abc", u"c", 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXString(c.text).FindString(c.find, c.start), c.expected) << c.start;
}

TEST(VXStringUpdater, TrimBySetLeftAndBackslash) {
    VXString s(u" \t1.2.3.4\r\n ");
    s.TrimLeft(u" \t\r\n");
    s.TrimRight(u" \t\r\n");
    EXPECT_TRUE(s == u"1.2.3.4");
    VXString only(u" \t ");
    only.TrimLeft(u" \t");
    EXPECT_EQ(only.GetLength(), 0u);
    VXString tail(u"xx  ");
    tail.TrimRight(u" ");
    EXPECT_TRUE(tail == u"xx");
    EXPECT_TRUE(VXString(u"abcdef").Left(3) == u"abc");
    // Left shortens a count that is too large to the whole text, where Mid would return an empty
    // string.
    EXPECT_TRUE(VXString(u"abc").Left(10) == u"abc");
    EXPECT_EQ(VXString(u"abc").Left(0).GetLength(), 0u);
    // The result is an index from the start: the backslashes sit at 2 and 4, and the last one
    // wins.
    EXPECT_EQ(VXString(u"C:\\a\\b.exe").ReverseFindBackslash(), 4);
    EXPECT_EQ(VXString(u"plain").ReverseFindBackslash(), -1);
}
