/*
 * Gives the controls one place to reach the UI manager, the UI host and the client's fonts. Most
 * calls forward directly; those that take a manager fall back to null, 0, -1 or no action without
 * one, except that the resource root then comes from the client and a control tree is moved by the
 * local OffsetTree. VXGetControlServices picks the installed object or the default, so a
 * replacement takes effect at the next call that asks for it.
 */
#include "ui/controls/VXControlServices.h"

#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXTTFont.h"
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXAnimationControl.h"

#include <memory>
#include <vector>

int32_t VXUIFontManagerFonts::GetTextWidth(const VXChar* text, int32_t font) {
    return fonts_ && text ? fonts_->GetTextWidth(text, font) : 0;
}

int32_t VXUIFontManagerFonts::GetHeight(int32_t font) { return fonts_ ? fonts_->GetHeight(font) : 0; }

void VXUIFontManagerFonts::Draw(VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text, int32_t font,
                                uint32_t colour) {
    if (fonts_ && text && *text)
        fonts_->Draw(target, x, y, text, font, colour, TTF_STYLE_KEEP);
}

namespace {

VXControlServices g_default;
VXControlServices* g_services = nullptr;

// One adapter per font manager met (there are one or two in a program).
VXUIFonts* AdapterFor(VXFontManager* fonts) {
    // Adapters are found by the manager's address and kept until the program ends. Holding them by
    // unique_ptr keeps the returned pointers valid when the vector grows.
    static std::vector<std::unique_ptr<VXUIFontManagerFonts>> adapters;
    for (auto& adapter : adapters)
        if (adapter->GetFontManager() == fonts)
            return adapter.get();
    adapters.push_back(std::make_unique<VXUIFontManagerFonts>(fonts));
    return adapters.back().get();
}

// Ends the descent if controls contain each other in a ring; the test on child and control catches
// only a control that lists itself.
constexpr int kMaxTreeDepth = 64;

void OffsetTree(VXUIObject* control, int32_t dx, int32_t dy, int depth) {
    // A hidden page object stops the walk, so its children stay where they are too.
    if (!control || depth > kMaxTreeDepth || control->GetClassId() == VX_CLASS_UI_HIDE_OBJECT)
        return;
    // Offset is used where it exists because a control may move more than its own rectangle:
    // VXCheckControl also moves its two picture players.
    if (auto* animated = dynamic_cast<VXAnimationControl*>(control))
        animated->Offset(dx, dy);
    else
        control->SetRect({control->left + dx, control->top + dy, control->right + dx, control->bottom + dy});
    // Children placed against their parent follow it already.
    if (!control->objectMap)
        return;
    // A child placed against its parent is skipped together with everything below it.
    for (uint32_t i = 0; i < control->GetChildCount(); ++i) {
        VXUIObject* child = nullptr;
        if (control->objectMap->Find(control->GetChildId(i), &child) == VX_OK && child && child != control &&
            !child->relativeToParent)
            OffsetTree(child, dx, dy, depth + 1);
    }
}

} // namespace

void VXControlServices::PostEvent(VXEvent* event) { VXUIGetHost().PostEvent(event); }
// The text is emptied first, so the caller's old string does not survive a lookup that writes
// nothing.
bool VXControlServices::GetClientString(uint32_t id, VXString* text) {
    *text = u"";
    return VXUIGetHost().GetClientString(id, text);
}
void VXControlServices::PlaySound(uint32_t soundId, uint32_t* handle) { *handle = VXUIGetHost().StartUISound(soundId); }
void VXControlServices::StopSound(uint32_t handle) {
    // Handle 0 stands for no sound, so a caller may pass what PlaySound gave without a test.
    if (handle)
        VXUIGetHost().StopUISound(handle);
}
bool VXControlServices::IsShiftHeld() { return VXUIGetHost().IsShiftHeld(); }
uint32_t VXControlServices::TickCount() { return VXUIGetHost().TickCount(); }

// A null owner goes straight to the client's fonts.
VXUIFonts* VXControlServices::GetFonts(VXUIObject* owner) {
    VXFontManager* fonts = owner ? owner->fontManager : nullptr;
    if (!fonts && owner && owner->manager)
        fonts = owner->manager->fonts;
    if (!fonts)
        fonts = VXClientGetFontManager();
    return fonts ? AdapterFor(fonts) : nullptr;
}

VXSurfaceHolder* VXControlServices::GetScreenSurface(VXUIManager* manager) {
    return manager ? manager->surface : nullptr;
}
uint16_t VXControlServices::GetScreenFont(VXUIManager* manager) { return manager ? manager->fontIndex : 0; }
const VXChar* VXControlServices::GetResourceRoot(VXUIManager* manager) {
    // An empty root path in the manager counts as none, and the client's folder is used.
    if (manager && manager->rootPath.GetLength())
        return manager->rootPath.GetBuffer();
    return VXClientGetRootFolder().GetBuffer();
}
VXUIAnimResourceManager* VXControlServices::GetImageCache(VXUIManager* manager) {
    return manager ? manager->imageCache : nullptr;
}
VXResult VXControlServices::LendAnimation(VXUIAnimResourceManager* cache, uint32_t id, VXResourceAnimation** animation) {
    *animation = nullptr;
    // The result pointer is already null here, so a caller without a cache gets both an error and
    // no animation.
    if (!cache)
        return VX_E_NOT_FOUND;
    return cache->Load(id, animation);
}
void VXControlServices::SetFocus(VXUIManager* manager, VXUIObject* control) {
    if (manager)
        manager->SetFocus(control);
}
void VXControlServices::GetLastPointer(VXUIManager* manager, int32_t* x, int32_t* y) {
    *x = manager ? manager->lastPenX : -1;
    *y = manager ? manager->lastPenY : -1;
}
void VXControlServices::OffsetControlTree(VXUIManager* manager, VXUIObject* control, int32_t dx, int32_t dy) {
    if (manager)
        manager->OffsetControlTree(control, dx, dy);
    else
        OffsetTree(control, dx, dy, 0);
}
void VXControlServices::ShowControlTip(VXUIManager* manager, VXUIObject* control) {
    if (manager)
        manager->ShowHint(control);
}
VXTipFramePieces* VXControlServices::GetTipPieces(VXUIManager* manager) {
    return manager ? manager->tipPieces.get() : nullptr;
}
void VXControlServices::RunEventScript(VXUIManager* manager, const VXUIPageScript* record) {
    if (manager && record)
        manager->RunEventScript(record);
}

VXControlServices& VXGetControlServices() { return g_services ? *g_services : g_default; }
void VXSetControlServices(VXControlServices* services) { g_services = services; }

// The saved pointer may be null; restoring it brings the default back. Nested scopes must end in
// reverse order.
VXScopedControlServices::VXScopedControlServices(VXControlServices& services) : previous_(g_services) {
    g_services = &services;
}
VXScopedControlServices::~VXScopedControlServices() { g_services = previous_; }

void VXDrawShadowText(VXUIFonts* fonts, VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text,
                      int32_t font, uint32_t colour) {
    // The null test lets callers such as VXCheckControl::Draw pass the result of GetFonts
    // unchecked.
    if (!fonts || !target || !text || !*text)
        return;
    // The shadow goes first; drawn second, it would cover parts of the letters.
    fonts->Draw(target, x + 1, y + 1, text, font, 0);
    fonts->Draw(target, x, y, text, font, colour);
}
