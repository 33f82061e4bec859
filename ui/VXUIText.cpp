/*
 * Widens bytes to UTF-16 one for one, without decoding any multi-byte encoding.
 */
#include "ui/VXUIText.h"

#include "core/VXText.h"

std::u16string VXUIWiden(std::string_view ascii) {
    std::u16string out;
    out.reserve(ascii.size());
    for (char c : ascii)
        out.push_back(VXChar(static_cast<unsigned char>(c)));
    return out;
}
