// UTF-16 <-> UTF-8 conversion, used only where text leaves or enters the program
// (file names, the terminal, the window title, the clipboard).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Malformed sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

} // namespace platform
