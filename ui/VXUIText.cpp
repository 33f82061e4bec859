#include "ui/VXUIText.h"

#include "core/VXText.h"

int32_t VXUIReadNumber(std::u16string_view text, size_t* end) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    uint32_t value = 0;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        i += 2;
        for (; i < text.size(); ++i) {
            int digit = HexDigitValue(text[i]);
            if (digit < 0)
                break;
            value = value * 16u + digit;
        }
    } else {
        bool negative = false;
        if (i < text.size() && text[i] == u'-') {
            negative = true;
            ++i;
        }
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10u + uint32_t(text[i] - u'0');
        if (negative)
            value = 0u - value;
    }
    if (end)
        *end = i;
    return static_cast<int32_t>(value);
}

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
