#include "ui/VXUIText.h"

#include "core/VXText.h"

bool VXUIHasNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        return HexDigitValue(text[i + 2]) >= 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

std::u16string VXUIWiden(std::string_view ascii) {
    std::u16string out;
    out.reserve(ascii.size());
    for (char c : ascii)
        out.push_back(VXChar(static_cast<unsigned char>(c)));
    return out;
}
