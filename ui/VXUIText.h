// Small text helpers of the page parser: searches, blanks, case-insensitive compares of UTF-16
// against ASCII keys.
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
