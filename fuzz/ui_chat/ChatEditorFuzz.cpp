// Markup pasted into the chat editor: import, export, import again. The cells stay within 1024
// and the caret within them; what the editor exports reads back to the same export, quotes in
// characters and link texts included (they are written doubled).
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXControlServices.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class FuzzFonts : public VXUIFonts {
public:
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        int32_t w = 0;
        for (; *text; ++text)
            w += *text == u'W' ? 30 : 7;
        return w;
    }
    int32_t GetHeight(int32_t font) override { return font == 3 ? 0 : 14; }
    void Draw(VXSurfaceHolder*, int32_t, int32_t, const VXChar*, int32_t, uint32_t) override {}
};

class FuzzServices : public VXControlServices {
public:
    VXUIFonts* GetFonts(VXUIObject*) override { return &fonts; }
    const VXChar* GetResourceRoot(VXUIManager*) override { return u"/nonexistent"; }
    FuzzFonts fonts;
};

void Check(const VXChatEditor& editor) {
    if (editor.GetCellCount() > int32_t(VX_CHAT_MAX_CELLS) || editor.caret < 0 || editor.caret > editor.GetCellCount())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    std::u16string terminated(text.c_str());

    FuzzServices services;
    VXScopedControlServices scope(services);
    VXChatEditor editor;
    editor.SetRect({0, 0, 99, 19});
    editor.SetText(terminated.c_str());
    Check(editor);
    std::u16string once = editor.GetText();
    editor.SetText(once.c_str());
    Check(editor);
    if (once != editor.GetText())
        __builtin_trap();
    // Keys over what was read: moving, deleting, typing, drawing without a surface.
    const uint32_t keys[] = {VX_KEY_LEFT, VX_KEY_BACKSPACE, 'x', VX_KEY_RIGHT, VX_KEY_DELETE, VX_KEY_RIGHT};
    editor.active = 1;
    for (uint32_t k : keys) {
        editor.KeyInput(k);
        Check(editor);
    }
    editor.Draw();
    return 0;
}
