// Small text helpers of the page parser: numbers that report where they stopped, blanks,
// case-insensitive compares of UTF-16 against ASCII keys.
#pragma once

#include "core/VXText.h"
#include "core/VXTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Blanks and tabs skipped; "0x"/"0X" and hexadecimal digits, else an optional "-" and decimal
// digits; stops at the first other character (no digits give 0). *end (when given) receives the
// index just past what was read. Overlong numbers wrap in 32 bits. Inline: every page line
// reads numbers.
inline int32_t VXUIReadNumber(std::u16string_view text, size_t* end = nullptr) {
    const VXChar* p = text.data();
    size_t n = text.size();
    size_t i = 0;
    while (i < n && (p[i] == u' ' || p[i] == u'\t'))
        ++i;
    uint32_t value = 0;
    if (i + 1 < n && p[i] == u'0' && (p[i + 1] == u'x' || p[i + 1] == u'X')) {
        i += 2;
        for (; i < n; ++i) {
            int digit = HexDigitValue(p[i]);
            if (digit < 0)
                break;
            value = value * 16u + uint32_t(digit);
        }
    } else {
        bool negative = i < n && p[i] == u'-';
        if (negative)
            ++i;
        for (; i < n && uint32_t(p[i] - u'0') <= 9; ++i)
            value = value * 10u + uint32_t(p[i] - u'0');
        if (negative)
            value = 0u - value;
    }
    if (end)
        *end = i;
    return static_cast<int32_t>(value);
}

// Index of the first c at or after `from`, or text.size() when there is none. Eight units a step
// where the processor has the instructions: every page line is searched for its ":" and ";".
inline size_t VXUIFind(std::u16string_view text, VXChar c, size_t from = 0) {
    const VXChar* p = text.data();
    size_t n = text.size();
    size_t i = from;
    if (i >= n)
        return n;
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
        auto match = [&](size_t at) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, needle)));
        };
        for (; i + 8 <= n; i += 8)
            if (unsigned mask = match(i))
                return i + (static_cast<size_t>(std::countr_zero(mask)) >> 1);
        if (i == n)
            return n;
        // The last units through one more step that ends at the end, minus what was searched.
        unsigned mask = match(n - 8) >> (2 * (i - (n - 8)));
        return mask ? i + (static_cast<size_t>(std::countr_zero(mask)) >> 1) : n;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return n;
}
// True when the text holds at least one digit where VXUIReadNumber starts reading.
bool VXUIHasNumber(std::u16string_view text);

// Blank, tab, CR or LF: one test of a bit mask.
inline bool VXUIIsSpace(VXChar c) {
    constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\t' | 1ull << '\r' | 1ull << '\n';
    return c <= u' ' && (kSpaces >> c & 1);
}
// Inline: the page parser trims and compares keys on every line.
inline std::u16string_view VXUITrimLeft(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && VXUIIsSpace(text[i]))
        ++i;
    return text.substr(i);
}
inline std::u16string_view VXUITrimRight(std::u16string_view text) {
    size_t n = text.size();
    while (n > 0 && VXUIIsSpace(text[n - 1]))
        --n;
    return text.substr(0, n);
}
inline std::u16string_view VXUITrim(std::u16string_view text) { return VXUITrimRight(VXUITrimLeft(text)); }
inline VXChar VXUIFoldAscii(VXChar c) { return c >= u'A' && c <= u'Z' ? VXChar(c + 32) : c; }
// ASCII case folding only.
inline bool VXUIEqualsNoCase(std::u16string_view a, std::string_view ascii) {
    if (a.size() != ascii.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (VXUIFoldAscii(a[i]) != VXUIFoldAscii(VXChar(static_cast<unsigned char>(ascii[i]))))
            return false;
    return true;
}
inline bool VXUIEqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (VXUIFoldAscii(a[i]) != VXUIFoldAscii(b[i]))
            return false;
    return true;
}
std::u16string VXUIWiden(std::string_view ascii);
