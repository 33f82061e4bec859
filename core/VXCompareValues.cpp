/*
 * Settles null values first, so the later steps can use both pointers freely, then picks a rule
 * from the pair of types and turns a signed difference or a text comparison into a result code.
 * Flags are handled before anything else typed, then pairs of equal type, then text against
 * integer, and a pair that matches no rule is incomparable. The truth test is also what the flag
 * rule compares.
 */
#include "core/VXCompareValues.h"

#include "core/VXText.h"

#include <cstdint>
#include <string_view>

namespace {

std::u16string_view StringOf(const VXMsgParam& v) {
    const VXChar* t = v.GetText();
    return t ? std::u16string_view(t) : std::u16string_view();
}

// The difference is 64-bit because two int32 values can lie further apart than int32 holds:
// 2147483647 - (-1) is 2147483648, which would wrap to a negative.
int Sign(int64_t d) {
    return d == 0 ? VX_COMPARE_EQUAL : (d > 0 ? VX_COMPARE_GREATER : VX_COMPARE_SMALLER);
}

int32_t IntegerOf(const VXMsgParam* v) {
    return v->GetType() == VX_PARAM_NONE ? 0 : v->GetWordInt();
}

// Called after type 0 has been mapped to integer, so that type needs no entry here.
bool Comparable(uint32_t type) {
    return type == VX_PARAM_FLAG || type == VX_PARAM_INTEGER || type == VX_PARAM_STRING;
}

} // namespace

bool IsTrue(const VXMsgParam& value) {
    if (value.IsNull())
        return false;
    switch (value.GetType()) {
    case VX_PARAM_FLAG:
    case VX_PARAM_INTEGER:
        return static_cast<uint32_t>(value.GetWord()) != 0;
    case VX_PARAM_STRING: {
        const VXChar* t = value.GetText();
        return t && t[0] != 0;
    }
    default:
        return false;
    }
}

int CompareValues(const VXMsgParam* a, const VXMsgParam* b) {
    bool nullA = !a || a->IsNull();
    bool nullB = !b || b->IsNull();
    if (nullA)
        return nullB ? VX_COMPARE_EQUAL : VX_COMPARE_SMALLER;
    if (nullB)
        return VX_COMPARE_GREATER;
    uint32_t ta = a->GetType() == VX_PARAM_NONE ? VX_PARAM_INTEGER : a->GetType();
    uint32_t tb = b->GetType() == VX_PARAM_NONE ? VX_PARAM_INTEGER : b->GetType();
    if (ta == VX_PARAM_FLAG || tb == VX_PARAM_FLAG) {
        if (!Comparable(ta) || !Comparable(tb))
            return VX_COMPARE_INCOMPARABLE;
        // IsTrue sees the original type, so type 0 counts as false, as integer 0 does. Flag 1
        // against integer 5 gives 1 - 1: equal.
        return Sign(int64_t(IsTrue(*a)) - int64_t(IsTrue(*b)));
    }
    if (ta == VX_PARAM_INTEGER && tb == VX_PARAM_INTEGER)
        return Sign(int64_t(IntegerOf(a)) - int64_t(IntegerOf(b)));
    if (ta == VX_PARAM_STRING && tb == VX_PARAM_STRING) {
        // Compares UTF-16 units, so case matters: "B" (0x42) is smaller than "a" (0x61).
        int c = StringOf(*a).compare(StringOf(*b));
        return c == 0 ? VX_COMPARE_EQUAL : (c > 0 ? VX_COMPARE_GREATER : VX_COMPARE_SMALLER);
    }
    if (ta == VX_PARAM_STRING && tb == VX_PARAM_INTEGER) {
        const VXChar* t = a->GetText();
        return Sign(int64_t(t ? ParseNumber(t) : 0) - int64_t(IntegerOf(b)));
    }
    if (ta == VX_PARAM_INTEGER && tb == VX_PARAM_STRING) {
        const VXChar* t = b->GetText();
        return Sign(int64_t(IntegerOf(a)) - int64_t(t ? ParseNumber(t) : 0));
    }
    return VX_COMPARE_INCOMPARABLE;
}
