// Messages with markup added to a system bulletin of a fuzzed width: the first two bytes give
// the control's width, the rest is UTF-16 text, cut at NULs into messages. The layout always
// ends, keeps at most three messages, puts every cell of a line at the line's y with its x
// following the one before, keeps each line's first cell, and draws without a surface.
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXSystemBulletin.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class FuzzFonts : public VXUIFonts {
public:
    int32_t GetTextWidth(const VXChar* text, int32_t font) override {
        int32_t w = 0;
        for (; *text; ++text)
            w += *text == u'W' ? 30 : *text == u' ' ? 0 : 3 + font % 5;
        return w;
    }
    int32_t GetHeight(int32_t font) override { return font == 3 ? 0 : 10 + font % 7; }
    void Draw(VXSurfaceHolder*, int32_t, int32_t, const VXChar*, int32_t, uint32_t) override {}
};

class FuzzServices : public VXControlServices {
public:
    VXUIFonts* GetFonts(VXUIObject*) override { return &fonts; }
    const VXChar* GetResourceRoot(VXUIManager*) override { return u"/nonexistent"; }
    uint32_t TickCount() override { return 1000; }
    FuzzFonts fonts;
};

void Check(const VXSystemBulletin& b) {
    if (b.GetMessageCount() > VX_BULLETIN_MESSAGES)
        __builtin_trap();
    for (uint32_t m = 0; m < b.GetMessageCount(); ++m) {
        const VXBulletinMessage* message = b.GetMessage(m);
        uint32_t spanned = 0;
        for (const VXBulletinSpan& span : message->spans) {
            if (span.first != spanned || span.count == 0 || span.text.size() != span.count)
                __builtin_trap();
            spanned += span.count;
        }
        if (spanned != message->cells.size())
            __builtin_trap();
        for (size_t i = 1; i < message->cells.size(); ++i) {
            const VXBulletinCell& before = message->cells[i - 1];
            const VXBulletinCell& cell = message->cells[i];
            if (cell.y < before.y || (cell.y == before.y && cell.x != before.x + before.width))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    int32_t width = static_cast<int16_t>(data[0] | (data[1] << 8));
    std::u16string text((size - 2) / 2, u'\0');
    std::memcpy(text.data(), data + 2, text.size() * 2);

    FuzzServices services;
    VXScopedControlServices scope(services);
    VXSystemBulletin bulletin;
    if (bulletin.Init() != VX_OK)
        return 0;
    bulletin.autoResize = 0;
    bulletin.SetRect({10, 10, 10 + width, 300});
    bulletin.upperFirst = width & 1;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != 0)
            continue;
        std::u16string message = text.substr(start, i - start);
        bulletin.AddMessage(message.c_str());
        Check(bulletin);
        start = i + 1;
    }
    bulletin.Draw();
    return 0;
}
