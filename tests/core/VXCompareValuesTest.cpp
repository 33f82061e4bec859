#include "core/VXCompareValues.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

VXMsgParam Int(int32_t v) {
    VXMsgParam p;
    p.SetInteger(v);
    return p;
}

VXMsgParam Str(const char16_t* s) {
    VXMsgParam p;
    p.SetString(s);
    return p;
}

} // namespace

// The cases a list's sort meets: values at the ends of the range do not wrap, numbers in text
// read as numbers (hexadecimal too), code units compare unsigned.
TEST(CompareValues, SortCases) {
    VXMsgParam min = Int(INT_MIN), max = Int(INT_MAX), hex = Str(u"0x10"), i16 = Int(16), hi = Str(u"\xFFFF"),
               lo = Str(u"a"), flag;
    flag.SetFlag(true);
    struct {
        const VXMsgParam* a;
        const VXMsgParam* b;
        int expected;
    } cases[] = {
        {&min, &max, VX_COMPARE_SMALLER}, {&max, &min, VX_COMPARE_GREATER}, {&hex, &i16, VX_COMPARE_EQUAL},
        {&hi, &lo, VX_COMPARE_GREATER},   {&flag, &max, VX_COMPARE_EQUAL},  {&min, &flag, VX_COMPARE_EQUAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareValues(c.a, c.b), c.expected) << (&c - cases);
}

TEST(CompareValues, IsTrue) {
    VXMsgParam null, bare, empty = Str(u""), text = Str(u"0"), zero = Int(0), one = Int(1);
    null.SetNull();
    bare.SetBareString();
    EXPECT_FALSE(IsTrue(null));
    EXPECT_FALSE(IsTrue(bare));
    EXPECT_FALSE(IsTrue(empty));
    EXPECT_TRUE(IsTrue(text));
    EXPECT_FALSE(IsTrue(zero));
    EXPECT_TRUE(IsTrue(one));
}
