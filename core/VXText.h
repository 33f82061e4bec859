// Text and number helpers shared across the program.
#pragma once

#include "core/VXTypes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Wide formatted print into a caller's buffer of `size` characters (terminator included).
// Output is cut to size - 1 characters and always terminated; returns the characters written.
// Conversions: %d %i %u %x %X %o %c %s (UTF-16 text) %hs and %S (8-bit text) %p %f %F %%, with the flags
// "-", "0", "+", " ", "#", a width and a precision (either may be "*"), and the size prefixes
// h, hh, l, ll, z, j for integers.
int FormatWide(VXChar* buffer, size_t size, const VXChar* format, ...);
int FormatWideV(VXChar* buffer, size_t size, const VXChar* format, va_list args);

// Blanks, tabs, CR and LF removed in place at both ends, the start or the end.
void TrimSpace(VXChar* text);
void TrimLeft(VXChar* text);
void TrimRight(VXChar* text);

// ParseNumber's value, and false when the number does not fit in 32 bits (above 0xFFFFFFFF, or
// a negative one below -2147483648); the value then is what ParseNumber gives.
bool ParseNumberChecked(const VXChar* text, int32_t* value);
// The value of one hexadecimal digit (either case), or -1.
inline int HexDigitValue(VXChar c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
namespace vxtext_detail {

// The one number reader behind ParseDecimal, ParseNumber and ParseNumberChecked. Digits past 32
// bits wrap; with Check, *fits is cleared when the number does not fit (above 0xFFFFFFFF, or a
// negative one below -2147483648). Inline: page files read a number on nearly every line.
template <bool Check> inline int32_t ReadDecimal(std::u16string_view text, bool* fits) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative)
        ++i;
    [[maybe_unused]] const uint64_t most = negative ? 0x80000000ull : 0xFFFFFFFFull;
    [[maybe_unused]] uint64_t wide = 0;
    uint32_t value = 0;
    for (; i < text.size() && uint32_t(text[i] - u'0') <= 9; ++i) {
        const uint32_t digit = uint32_t(text[i] - u'0');
        value = value * 10u + digit;
        if constexpr (Check) {
            if (wide <= most)
                wide = wide * 10u + digit;
            if (wide > most)
                *fits = false;
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

template <bool Check> inline int32_t ReadNumber(std::u16string_view text, bool* fits) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    text.remove_prefix(i);
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        uint32_t value = 0;
        [[maybe_unused]] bool over = false;
        for (size_t k = 2; k < text.size(); ++k) {
            int digit = HexDigitValue(text[k]);
            if (digit < 0)
                return 0; // not a number at all: 0, which fits
            if constexpr (Check)
                over = over || value > 0x0FFFFFFFu;
            value = value * 16u + uint32_t(digit);
        }
        if constexpr (Check) {
            if (over)
                *fits = false;
        }
        return static_cast<int32_t>(value);
    }
    return ReadDecimal<Check>(text, fits);
}

} // namespace vxtext_detail

// Optional "-", then decimal digits up to the first other character. The view's end stands for
// the terminator.
inline int32_t ParseDecimal(std::u16string_view text) { return vxtext_detail::ReadDecimal<false>(text, nullptr); }
int32_t ParseDecimal(const VXChar* text);
// Leading blanks and tabs skipped; "0x"/"0X" then hexadecimal digits to the end (any other
// character gives 0), else ParseDecimal. The view's end stands for the terminator, so a value
// cut from a longer line is read as the whole text it is.
inline int32_t ParseNumber(std::u16string_view text) { return vxtext_detail::ReadNumber<false>(text, nullptr); }
// 0 for a null text.
int32_t ParseNumber(const VXChar* text);

// A new heap block holding a followed by b; a is freed. When b is null or empty, a is returned
// unchanged. Blocks are released with FreeWideString.
VXChar* AppendWideString(VXChar* a, const VXChar* b);
void FreeWideString(VXChar* text);

// Direction codes: 0 up, 1 down, 2 left, 3 right, 4 up-right, 5 down-left, 6 up-left, 7 down-right.
int32_t DirectionTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t OppositeDirection(int32_t direction);

inline uint32_t MakeDWord(uint16_t high, uint16_t low) { return (uint32_t(high) << 16) | low; }
inline void SplitDWord(uint32_t value, uint16_t* high, uint16_t* low) {
    *high = static_cast<uint16_t>(value >> 16);
    *low = static_cast<uint16_t>(value & 0xFFFF);
}
void ByteSwap32(void* fourBytes);

// Clips a blit of rect (of a source of size `source`) to position (x, y) of a target of size
// `target`. A null size stands for a missing surface. Returns 1 when something remains to draw.
int ClipBlitRect(const VXSize* source, const VXSize* target, VXRect* rect, int32_t* x, int32_t* y);

// The platform reports no memory pressure.
void QueryMemoryPressure(uint32_t* level);

// ASCII-only case folding compare of two terminated texts (0 when equal).
int CompareNoCase(const VXChar* a, const VXChar* b);

// The two halves of a letter outside the first plane in UTF-16.
inline bool VXIsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool VXIsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool VXIsSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
inline uint32_t VXJoinSurrogates(uint32_t high, uint32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }
// A code point as UTF-16: *low is 0 for a letter of the first plane.
inline void VXSplitLetter(uint32_t letter, VXChar* high, VXChar* low) {
    *high = static_cast<VXChar>(letter > 0xFFFF ? 0xD800 + ((letter - 0x10000) >> 10) : letter);
    *low = static_cast<VXChar>(letter > 0xFFFF ? 0xDC00 + ((letter - 0x10000) & 0x3FF) : 0);
}

// Typed UTF-16 units, which come one at a time, back into letters: a first half waits for its
// second, and a half without its partner is dropped, so no half letter is ever typed.
class VXTypedUnits {
public:
    // The letter (a code point) the unit completes, or 0 when it completes none.
    uint32_t Take(VXChar unit) {
        if (VXIsHighSurrogate(unit)) {
            pendingHigh_ = unit;
            return 0;
        }
        const VXChar high = pendingHigh_;
        pendingHigh_ = 0;
        if (!VXIsLowSurrogate(unit))
            return unit;
        return high ? VXJoinSurrogates(high, unit) : 0;
    }
    // A key between the two halves: the first half goes.
    void Reset() { pendingHigh_ = 0; }

private:
    VXChar pendingHigh_ = 0;
};
