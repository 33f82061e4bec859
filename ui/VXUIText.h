// Small text helpers of the page parser: numbers that report where they stopped, blanks,
// case-insensitive compares of UTF-16 against ASCII keys.
#pragma once

#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Blanks and tabs skipped; "0x"/"0X" and hexadecimal digits, else an optional "-" and decimal
// digits; stops at the first other character (no digits give 0). *end (when given) receives the
// index just past what was read. Overlong numbers wrap in 32 bits.
int32_t VXUIReadNumber(std::u16string_view text, size_t* end = nullptr);
// True when the text holds at least one digit where VXUIReadNumber starts reading.
bool VXUIHasNumber(std::u16string_view text);

inline bool VXUIIsSpace(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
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
