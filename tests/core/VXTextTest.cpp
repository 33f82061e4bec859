/*
 * Checks the free helpers for text and small geometry: number parsing, trimming in place, compass
 * directions, bounded formatting, growing strings, byte packing and blit clipping. The helpers are
 * tested apart from one another, many through tables of input and expected result. Several write
 * into storage the caller provides, so buffers and outputs are filled with markers first; a marker
 * that survives shows where writing stopped, and one that is replaced shows that a result was
 * really stored.
 */
#include "core/VXString.h"
#include "core/VXText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(VXText, ParseNumberTable) {
    struct Case {
        const char16_t* text;
        int32_t value;
        // Fitting covers the signed and the unsigned range, so 4294967295 fits and reads as -1.
        // Values beyond keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1. Text that is
        // no number gives 0 and still counts as fitting. Decimal reading stops at the first
        // non-digit, while one bad character after 0x, even a trailing blank, makes the whole
        // value 0.
        bool fits = true; // within 32 bits
    } cases[] = {
        {u"  0x1F", 31}, {u"0x1G", 0},      {u"0x1F ", 0},   {u"-12abc", -12}, {u"  42", 42},
        {u"+5", 0},      {u"0x", 0},        {u"\t7", 7},     {u"0XfF", 255},   {u"0xFFFFFFFF", -1},
        {u"", 0},        {u"abc", 0},       {u"-", 0},       {u"2147483648", INT32_MIN},
        {u"0x123456789", 0x23456789, false},   {u"0x00000000FF", 255},
        {u"4294967295", -1},                   {u"4294967297", 1, false},
        {u"-2147483648", INT32_MIN},           {u"-2147483649", INT32_MAX, false},
        {u"99999999999999999999", int32_t(0x630fffffu), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::u16string(c.text).size() << " characters, value " << c.value);
        EXPECT_EQ(ParseNumber(c.text), c.value);
        // The marker 7 shows that the value is stored even when the call reports that the number
        // does not fit.
        int32_t value = 7;
        EXPECT_EQ(ParseNumberChecked(c.text, &value), c.fits);
        EXPECT_EQ(value, c.value);
        // A view of the text followed by more characters reads the same: its end is the end.
        std::u16string longer = std::u16string(c.text) + u"G;9";
        // Reading beyond the view would show up in the hexadecimal cases: "0x1F" followed by G
        // would give 0 instead of 31.
        EXPECT_EQ(ParseNumber(std::u16string_view(longer).substr(0, longer.size() - 3)), c.value);
    }
    EXPECT_EQ(ParseNumber(nullptr), 0);
    EXPECT_EQ(ParseDecimal(u"-0"), 0);
}

TEST(VXText, TrimFunctions) {
    char16_t a[] = u" \t\r\n";
    TrimSpace(a);
    EXPECT_EQ(a[0], 0);
    char16_t b[] = u"  mid dle \n";
    TrimSpace(b);
    EXPECT_EQ(std::u16string(b), u"mid dle");
    char16_t c[] = u"  x  ";
    TrimLeft(c);
    EXPECT_EQ(std::u16string(c), u"x  ");
    char16_t d[] = u"  x  ";
    TrimRight(d);
    EXPECT_EQ(std::u16string(d), u"  x");
}

TEST(VXText, DirectionToSectors) {
    // Codes 0 to 3 lie along the axes and 4 to 7 on the diagonals, with y growing downwards for a
    // screen. The border lies where one difference is about 2.415 times the other, 22.5 degrees
    // off the axis: (10, -3) has ratio 3.3 and stays on the axis as 3, while (10, -5) has ratio 2
    // and becomes the diagonal 4. No movement at all gives 5.
    struct Case {
        int x1, y1, code;
    } cases[] = {
        {10, 0, 3},  {0, 10, 1},  {-10, -10, 6}, {0, 0, 5},     {0, -10, 0}, {-10, 0, 2},
        {10, -10, 4}, {-10, 10, 5}, {10, 10, 7}, {10, -3, 3},   {10, -5, 4}, {3, -10, 0},
        {2000000000, 0, 3}, {-2000000000, 2000000000, 5},
        // |A| == |B| exactly: the tie goes to the B side of each half.
        {669, 277, 3}, {-277, 669, 5}, {-669, -277, 2}, {277, -669, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectionTo(0, 0, c.x1, c.y1), c.code) << c.x1 << "," << c.y1;
    EXPECT_EQ(DirectionTo(-2000000000, 0, 2000000000, 0), 3); // difference beyond 32 bits
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(OppositeDirection(OppositeDirection(d)), d);
    // Opposite headings have neighbouring codes, such as 4 and 5; a code outside 0 to 7 gives 0.
    EXPECT_EQ(OppositeDirection(4), 5);
    EXPECT_EQ(OppositeDirection(8), 0);
    EXPECT_EQ(OppositeDirection(-1), 0);
}

TEST(VXText, FormatWideTruncatesToTheBuffer) {
    char16_t guard[12];
    for (auto& c : guard)
        c = u'#';
    // The size includes the terminator, so 8 leaves room for 7 characters, and the return value
    // counts what was stored, not the full length of 12.
    int n = FormatWide(guard, 8, u"%s=%d", u"abcdef", 12345);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::u16string(guard), u"abcdef=");
    EXPECT_EQ(guard[8], u'#'); // nothing past the size
    char16_t one[1] = {u'#'};
    EXPECT_EQ(FormatWide(one, 1, u"abc"), 0);
    EXPECT_EQ(one[0], 0);
    char16_t buf[64];
    // %hs reads a narrow string, %.2s stops after two characters, and %*d takes two arguments: 4
    // is the width and 9 the number.
    FormatWide(buf, 64, u"%03d-%02d-%hs|%-3s|%%|%.2s|%*d", 7, 5, "x", u"a", u"xyz", 4, 9);
    EXPECT_EQ(std::u16string(buf), u"007-05-x|a  |%|xy|   9");
    FormatWide(buf, 64, u"%d %u %lld", INT32_MIN, 0u, -5ll);
    EXPECT_EQ(std::u16string(buf), u"-2147483648 0 -5");
}

TEST(VXText, FormatWideFixedPointAndPercent) {
    struct Case {
        const char16_t* format;
        double value;
        const char16_t* expected;
    };
    // The width covers sign, point and decimals: -2.5 in %08.2f needs five characters, so three
    // zeros go in after the sign.
    const Case cases[] = {
        {u"%0.02f KB/S", 12.3456, u"12.35 KB/S"},
        {u"%0.02f", 0.0, u"0.00"},
        {u"%0.02f", 0.005, u"0.01"},          // 0.005 is stored just above: rounds up
        {u"%0.02f", -1.5, u"-1.50"},
        {u"%f", 2.0, u"2.000000"},             // no precision: six places
        {u"%8.1f|", 3.14159, u"     3.1|"},
        {u"%-8.1f|", 3.14159, u"3.1     |"},
        {u"%08.2f", -2.5, u"-0002.50"},
        {u"%+.0f", 2.5, u"+2"},                // the runtime's rounding, to even
        {u"%.3F", std::numeric_limits<double>::infinity(), u"INF"},
    };
    for (const Case& c : cases) {
        char16_t buf[64];
        FormatWide(buf, 64, c.format, c.value);
        EXPECT_EQ(std::u16string(buf), c.expected) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
    }
    char16_t buf[64];
    FormatWide(buf, 64, u"%d%% of total", 42);
    EXPECT_EQ(std::u16string(buf), u"42% of total");
    FormatWide(buf, 64, u"Unpacking %s ( 0%%)...", u"v1");
    EXPECT_EQ(std::u16string(buf), u"Unpacking v1 ( 0%)...");
    FormatWide(buf, 64, u"%s rate: %0.02f KB/S, %d", u"Download", 2048.0 / 1024, 7);
    EXPECT_EQ(std::u16string(buf), u"Download rate: 2.00 KB/S, 7"); // arguments after a double stay in step
    // A huge width or number is cut at the buffer, never past it.
    char16_t small[8];
    // 1e300 has 301 digits before the point; the first 7 are kept and the terminator takes the
    // eighth place.
    EXPECT_EQ(FormatWide(small, 8, u"%.2f", 1e300), 7);
    EXPECT_EQ(std::u16string(small), u"1000000");
}

TEST(VXText, AppendWideString) {
    // Starting from null creates the string. Each call returns the pointer to go on with, so the
    // result has to be assigned back; FreeWideString releases it at the end.
    VXChar* s = AppendWideString(nullptr, u"ab");
    s = AppendWideString(s, u"");
    s = AppendWideString(s, nullptr);
    s = AppendWideString(s, u"cd");
    EXPECT_EQ(std::u16string(s), u"abcd");
    FreeWideString(s);
}

TEST(VXText, PackingAndByteSwap) {
    // The first argument becomes the high half, and SplitDWord hands the halves back in the same
    // order.
    EXPECT_EQ(MakeDWord(0x1234, 0xABCD), 0x1234ABCDu);
    uint16_t hi, lo;
    SplitDWord(0x1234ABCDu, &hi, &lo);
    EXPECT_EQ(hi, 0x1234);
    EXPECT_EQ(lo, 0xABCD);
    uint8_t bytes[4] = {1, 2, 3, 4};
    ByteSwap32(bytes);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(CompareNoCase(u"Name", u"nAME"), 0);
    EXPECT_NE(CompareNoCase(u"Name", u"Names"), 0);
}

TEST(VXText, ClipBlitRectCases) {
    // The rectangle is in source coordinates and x, y is its place on the target; both are changed
    // in place. Cutting at the target's left or top moves the source edge too: x = -4 becomes 0
    // while left goes from 0 to 4. At the right, 190 + 20 passes 200 by 10, so right drops from 20
    // to 10. Limiting to the source leaves x and y where they were.
    VXSize src{100, 50}, dst{200, 100};
    struct Case {
        VXRect in;
        int x, y;
        int result;
        VXRect out;
        int outX, outY;
    } cases[] = {
        {{0, 0, 10, 10}, 5, 5, 1, {0, 0, 10, 10}, 5, 5},
        {{0, 0, 10, 10}, -20, 0, 0, {0, 0, 10, 10}, -20, 0},   // wholly left of the target
        {{0, 0, 10, 10}, -4, -3, 1, {4, 3, 10, 10}, 0, 0},     // straddles the top-left corner
        {{0, 0, 20, 10}, 190, 0, 1, {0, 0, 10, 10}, 190, 0},   // straddles the right edge
        {{-5, -5, 500, 500}, 0, 0, 1, {0, 0, 100, 50}, 0, 0},  // limited to the source
        {{0, 0, 10, 10}, 201, 0, 0, {0, 0, 10, 10}, 201, 0},   // past the right edge
        {{0, 0, 10, 10}, 200, 0, 0, {0, 0, 0, 10}, 200, 0},    // at the edge: nothing left
        {{5, 5, 5, 9}, 0, 0, 0, {5, 5, 5, 9}, 0, 0},           // empty
    };
    // A result of 0 does not mean that the rectangle is unchanged: at x = 200 it has been cut to
    // zero width, while at 201 it is left as it was.
    for (const auto& c : cases) {
        VXRect r = c.in;
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(ClipBlitRect(&src, &dst, &r, &x, &y), c.result);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.x;
        EXPECT_EQ(x, c.outX);
        EXPECT_EQ(y, c.outY);
    }
    VXRect r{0, 0, 10, 10};
    int32_t x = 0, y = 0;
    EXPECT_EQ(ClipBlitRect(&src, nullptr, &r, &x, &y), 0);
    uint32_t level = 9;
    QueryMemoryPressure(&level);
    EXPECT_EQ(level, 0u);
}
