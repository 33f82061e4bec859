#include "ui/VXUIPageScript.h"

#include "core/VXText.h"
#include "ui/VXUIText.h"

#include <memory>
#include <new>
#include <string_view>

namespace {

// The head of an event text (a call name such as "SendEvt(") is skipped unread.
constexpr size_t kEventHead = 8;

size_t SkipBlanks(std::u16string_view text, size_t i) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    return i;
}

// End of the argument starting at i: the next comma outside a quoted run. A run opened by a
// quote ends at the same quote; an unclosed run lasts to the end of the text.
size_t ArgumentEnd(std::u16string_view text, size_t i) {
    VXChar quote = 0;
    for (; i < text.size(); ++i) {
        VXChar c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u',') {
            break;
        }
    }
    return i;
}

// A number inside a call text, which goes on after it: the number's own characters (blanks, then
// "0x" and hexadecimal digits, or an optional "-" and decimal digits) are cut out and read by
// ParseNumber; *end receives the index just past them.
int32_t ScanNumber(std::u16string_view text, size_t* end = nullptr) {
    size_t i = SkipBlanks(text, 0);
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        i += 2;
        while (i < text.size() && HexDigitValue(text[i]) >= 0)
            ++i;
    } else {
        if (i < text.size() && text[i] == u'-')
            ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    }
    if (end)
        *end = i;
    return ParseNumber(text.substr(0, i));
}

void AddCell(VXUIPageScript& script, std::u16string_view argument) {
    VXMsgParam cell;
    VXChar first = argument.empty() ? 0 : argument[0];
    if (first >= u'0' && first <= u'9') {
        cell.SetInteger(ScanNumber(argument));
    } else if (first == u'#') {
        cell.SetReference(VX_UI_REF_GLOBAL, uint32_t(ScanNumber(argument.substr(1))));
    } else if (first == u'$') {
        cell.SetReference(VX_UI_REF_CONTROL, uint32_t(ScanNumber(argument.substr(1))));
    } else if (first == u'@' && argument.size() > 1 && (argument[1] == u'U' || argument[1] == u'u')) {
        cell.SetReference(VX_UI_REF_USER, uint32_t(ScanNumber(argument.substr(2))));
    } else {
        cell.SetString(argument.data(), argument.size());
    }
    script.cells.push_back(std::move(cell));
}

} // namespace

VXUIPageScript* VXUICompilePageScript(const VXChar* text) {
    if (!text)
        return nullptr;
    std::u16string_view all = VXUITrim(std::u16string_view(text));
    // A text no longer than its head has no call in it.
    if (all.size() <= kEventHead)
        return nullptr;
    std::u16string_view body = all.substr(kEventHead);

    std::unique_ptr<VXUIPageScript> script(new (std::nothrow) VXUIPageScript());
    if (!script)
        return nullptr;
    size_t i = SkipBlanks(body, 0);
    size_t used = 0;
    script->kind = uint32_t(ScanNumber(body.substr(i), &used));
    i = SkipBlanks(body, i + used);
    if (i >= body.size() || body[i] != u',')
        return nullptr;
    i = SkipBlanks(body, i + 1);
    script->code = uint32_t(ScanNumber(body.substr(i), &used));
    i = SkipBlanks(body, i + used);
    while (i < body.size() && body[i] == u',') {
        size_t start = SkipBlanks(body, i + 1);
        size_t end = ArgumentEnd(body, start);
        std::u16string_view argument = VXUITrimRight(body.substr(start, end - start));
        AddCell(*script, argument);
        i = end;
    }
    return script.release();
}

void VXUIFreePageScript(VXUIPageScript* script) { delete script; }
