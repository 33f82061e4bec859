/*
 * Checks a string that holds short text inside the object and longer text in a separate block. The
 * capacity counts the terminator, so the length stays below it. Much of the risk lies in calls
 * whose source is the string's own buffer, and in the moments when a string gives up its block and
 * returns to inline storage; both are tested beside searching, cutting and formatting.
 */
#include "core/VXString.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }
} // namespace

TEST(VXString, CapacityGrowsInSteps_of32) {
    struct Case {
        size_t length;
        // Up to 31 characters and the terminator fit in the inline 32. Beyond that the capacity is
        // ((length + 1) / 32 + 1) * 32, which leaves a spare step on exact multiples: 63 + 1 = 64
        // gives 96, not 64.
        uint32_t capacity;
    } cases[] = {{0, 32}, {31, 32}, {32, 64}, {63, 96}, {95, 128}};
    for (const auto& c : cases) {
        std::u16string text = Repeat(u'a', c.length);
        VXString s(text.c_str());
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.GetBuffer()[c.length], 0);
    }
}

TEST(VXString, AppendKeepsEveryCharacterAcrossGrowth) {
    VXString s;
    std::u16string expected;
    for (int i = 0; i < 100; ++i) {
        char16_t piece[3] = {char16_t(u'A' + i % 26), char16_t(u'0' + i % 10), 0};
        s += piece;
        expected += piece;
        ASSERT_EQ(s.View(), expected);
        ASSERT_LT(s.GetLength(), s.GetCapacity());
        ASSERT_EQ(s.GetCapacity() % 32, 0u);
    }
    VXString c = VXString::Concat(VXString(u"ab"), VXString(u"cd"));
    EXPECT_TRUE(c == u"abcd");
}

TEST(VXString, AppendingAndFormattingItselfAfterGrowth) {
    VXString s(Repeat(u'x', 31).c_str());
    s += s.GetBuffer(); // 62 characters: the source is the block that growth replaces
    EXPECT_EQ(s.View(), Repeat(u'x', 62));
    s += s.GetBuffer();
    EXPECT_EQ(s.View(), Repeat(u'x', 124));

    VXString f(u"abc");
    // Both arguments point into the string being written, so its old text has to last until the
    // second %s has been read.
    f.Format(u"%s-%s", f.GetBuffer(), f.GetBuffer());
    EXPECT_TRUE(f == u"abc-abc");
    VXString self(u"self");
    self = self.GetBuffer() + 1;
    EXPECT_TRUE(self == u"elf");
}

TEST(VXString, EmptyAssignmentReturnsToInline) {
    VXString s(Repeat(u'q', 40).c_str());
    EXPECT_FALSE(s.IsInline());
    s = u"";
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.GetCapacity(), 32u);
    VXString big(Repeat(u'q', 40).c_str());
    big = VXString(); // assignment of a string keeps the block
    EXPECT_EQ(big.GetLength(), 0u);
    EXPECT_EQ(big.GetCapacity(), 64u);
    big.Clear();
    EXPECT_TRUE(big.IsInline());
}

TEST(VXString, FindMidDeleteCompare) {
    VXString s(u"hello");
    EXPECT_EQ(s.Find(u'l', 0), 2);
    EXPECT_EQ(s.Find(u'h', 99), 0); // a start past the end searches from the beginning
    EXPECT_EQ(s.Find(u'z', 0), -1);
    EXPECT_EQ(s.ReverseFind(u'l'), 3);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    EXPECT_EQ(VXString().ReverseFind(u'a'), -1);
    EXPECT_TRUE(s.Mid(2, 3) == u"llo");
    // Mid does not shorten a count that runs past the end: 2 + 10 exceeds the 5 characters, so the
    // result is empty rather than "llo".
    EXPECT_EQ(s.Mid(2, 10).GetLength(), 0u);
    EXPECT_EQ(s.Mid(5, 1).GetLength(), 0u);
    EXPECT_EQ(s.Mid(1, 0).GetLength(), 0u);
    EXPECT_TRUE(s.Right(2) == u"lo");
    EXPECT_EQ(s.Equals(nullptr), 0);
    EXPECT_EQ(s.Equals(u"hell"), 0);
    EXPECT_EQ(s.Differs(u"hello"), 0);

    VXString d(u"abcdef");
    EXPECT_EQ(d.Delete(1, 2), 4u);
    EXPECT_TRUE(d == u"adef");
    // Deleting everything gives up the block as well, unlike assigning an empty VXString.
    VXString h(Repeat(u'z', 50).c_str());
    EXPECT_EQ(h.Delete(0, 50), 0u);
    EXPECT_TRUE(h.IsInline());
}

TEST(VXString, FormatCutsAt255) {
    std::u16string long300 = Repeat(u'w', 300);
    VXString s;
    s.Format(u"%s", long300.c_str());
    EXPECT_EQ(s.View(), Repeat(u'w', 255));
    // 255 characters and the terminator make 256, an exact multiple of 32, so the spare step
    // brings it to 288.
    EXPECT_EQ(s.GetCapacity(), 288u);
    // The sign counts towards a zero-padded width: -3 in %05d becomes -0003, five characters in
    // all.
    s.Format(u"[%5d|%-4d|%05d|%x|%X|%c|%u]", 42, 7, -3, 0xbeef, 0xbeef, u'Q', 4000000000u);
    EXPECT_TRUE(s == u"[   42|7   |-0003|beef|BEEF|Q|4000000000]") << std::string(s.View().begin(), s.View().end());
}

TEST(VXString, ElapsedTicksWraps) {
    // Unsigned subtraction carries across the wrap: 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32.
    EXPECT_EQ(ElapsedTicks(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(ElapsedTicks(100, 250), 150u);
}
