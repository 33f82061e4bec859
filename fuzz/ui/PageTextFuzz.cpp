// The page text parser over arbitrary lines (one byte a character, as plain page files are
// read), then every event text of the result compiled as the page builder will.
#include "ui/VXUIPageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Compile(const std::u16string& text) { VXUIFreePageScript(VXUICompilePageScript(text.c_str())); }
void Compile(const VXUIRecordText& text) { VXUIFreePageScript(VXUICompilePageScript(text.c_str())); }

void CompileEvents(const TItemBase* root) {
    std::vector<const TItemBase*> pending{root};
    while (!pending.empty()) {
        const TItemBase* r = pending.back();
        pending.pop_back();
        if (!r)
            continue;
        for (const VXUIRecordText* text :
             {&r->EventOnClick, &r->EventOnEnter, &r->EventOnChanged, &r->EventOnUsingItem, &r->EventOnPenMoving,
              &r->EventOnMovingItem, &r->EventOnHotLink, &r->EventOnTrigger, &r->EventOnShiftClick, &r->OnHitEvent,
              &r->EKeyLeftScript, &r->EKeyRightScript, &r->EKeyUpScript, &r->EKeyDownScript})
            Compile(*text);
        pending.push_back(r->firstChild);
        pending.push_back(r->next);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(data, data + size);
    Compile(text);
    VXUIPageRecord* chain = VXUIParsePageText(text);
    for (VXUIPageRecord* page = chain; page; page = page->next) {
        Compile(page->PageInitScript);
        Compile(page->PageShortCutScript);
        CompileEvents(page->controls);
        for (const VXUIPageMenu& menu : page->menus)
            for (const VXUIPageMenuItem& item : menu.items)
                Compile(item.event);
        // Whatever the text said, the page must write as a binary page and read back equal.
        VXByteWriter out;
        if (VXUIWritePageRecord(*page, out) == VX_OK) {
            VXByteReader in(out.Bytes());
            VXUIPageRecord* back = VXUIReadPageRecord(in);
            if (!back)
                __builtin_trap();
            VXByteWriter again;
            VXUIWritePageRecord(*back, again);
            if (again.Bytes() != out.Bytes())
                __builtin_trap();
            VXUIFreePageRecords(back);
        }
        VXUIFreeMenuData(page);
    }
    VXUIFreePageRecords(chain);
    return 0;
}
