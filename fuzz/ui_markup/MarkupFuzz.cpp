// Marked-up text from chat lines and pages: the rich-text layout (SetText, AddLine with a small
// maximum height and pages), stripping, escaping and unescaping into tight buffers, and the run
// writer over what the parser read.
#include "core/VXMarkup.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXRichTextBox.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every character 7 pixels wide, "W" 30, lines 14 high.
class FuzzFonts : public VXUIFonts {
public:
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        int32_t w = 0;
        for (; *text; ++text)
            w += *text == u'W' ? 30 : 7;
        return w;
    }
    int32_t GetHeight(int32_t font) override { return font == 3 ? 1 : 14; }
    void Draw(VXSurfaceHolder*, int32_t, int32_t, const VXChar*, int32_t, uint32_t) override {}
};

class FuzzServices : public VXControlServices {
public:
    VXUIFonts* GetFonts(VXUIObject*) override { return &fonts; }
    FuzzFonts fonts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    std::u16string terminated(text.c_str()); // up to the first NUL, as callers hand it

    FuzzServices services;
    VXScopedControlServices scope(services);
    VXUIObject owner;
    VXRichTextBox box;
    box.owner = &owner;
    box.SetPosition(3, 5, 120);
    box.maxHeight = 60;
    box.pageHeight = 20;
    box.SetText(terminated.c_str());
    box.AddLine(terminated.c_str());
    box.LastPage();
    for (const VXRichTextLine& line : box.lines)
        if (line.runs.empty() || line.runs.size() > VX_RICH_TEXT_MAX_RUNS)
            __builtin_trap();
    if (box.pageCount < 1 || box.currentPage >= box.pageCount)
        __builtin_trap();
    CountRichTextCharacters(terminated.c_str(), &owner);

    std::u16string strip = terminated;
    StripMarkup(strip.data());
    if (std::char_traits<VXChar>::length(strip.c_str()) > terminated.size())
        __builtin_trap();

    // Tight destinations, each with a guard after it.
    size_t room = terminated.size() / 2 + 1;
    std::vector<VXChar> out(room + 1, u'#');
    EscapeMarkup(terminated.c_str(), out.data(), room);
    UnescapeMarkup(terminated.c_str(), out.data(), room);
    if (out[room] != u'#')
        __builtin_trap();

    std::vector<VXMarkupPiece> pieces;
    if (VXSplitMarkup(terminated, &pieces)) {
        for (const VXMarkupPiece& piece : pieces) {
            if (!piece.tag)
                continue;
            VXMarkupTag tag;
            VXParseMarkupTag(piece.text, &tag);
            std::u16string rebuilt = VXMarkupRunText(tag);
            VXMarkupTag back;
            VXParseMarkupTag(std::u16string_view(rebuilt).substr(1, rebuilt.size() - 2), &back);
            // Fields without quotes in their text survive the round trip.
            if (tag.text.find(u'"') == std::u16string::npos && tag.sender.find(u'"') == std::u16string::npos &&
                (back.colour != tag.colour || back.font != tag.font))
                __builtin_trap();
        }
    }
    return 0;
}
