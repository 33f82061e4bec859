#include "resources/VXClientServices.h"

namespace {
CGfxContext* g_context = nullptr;
VXFontManager* g_fonts = nullptr;
VXSoundService* g_sound = nullptr;

VXString& RootFolder() {
    static VXString folder;
    return folder;
}
} // namespace

CGfxContext* VXClientGetGfxContext() { return g_context; }
void VXClientSetGfxContext(CGfxContext* context) { g_context = context; }

const VXString& VXClientGetRootFolder() { return RootFolder(); }
void VXClientSetRootFolder(const VXChar* folder) {
    RootFolder() = folder;
    // Kept without a trailing backslash; paths below it add their own.
    VXString& root = RootFolder();
    while (root.GetLength() && (root.GetAt(root.GetLength() - 1) == u'\\' || root.GetAt(root.GetLength() - 1) == u'/'))
        root.Delete(root.GetLength() - 1, 1);
}

VXFontManager* VXClientGetFontManager() { return g_fonts; }
void VXClientSetFontManager(VXFontManager* manager) { g_fonts = manager; }

VXSoundService* VXClientGetSoundService() { return g_sound; }
void VXClientSetSoundService(VXSoundService* service) { g_sound = service; }
