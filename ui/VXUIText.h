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
std::u16string_view VXUITrim(std::u16string_view text);
std::u16string_view VXUITrimLeft(std::u16string_view text);
std::u16string_view VXUITrimRight(std::u16string_view text);
// ASCII case folding only.
bool VXUIEqualsNoCase(std::u16string_view a, std::string_view ascii);
bool VXUIEqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string VXUIWiden(std::string_view ascii);
