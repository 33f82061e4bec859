/*
 * Keeps the one host pointer that VXUIGetHost answers from, and supplies the null host's answers
 * and the base class's defaults. Defaults with output values zero them, so a caller can read them
 * after a false result.
 */
#include "ui/VXUIHost.h"

#include "platform/Clock.h"
#include "platform/Window.h"

namespace {
VXUINullHost g_nullHost;
VXUIHost* g_host = nullptr;
} // namespace

bool VXUINullHost::GetClientString(uint32_t, VXString* text) {
    if (text)
        text->Clear();
    return false;
}

void VXUINullHost::GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) {
    *startTick = 0;
    *durationMs = 0;
}

bool VXUINullHost::IsShiftHeld() { return platform::IsKeyHeld(platform::vk::kShift); }

uint32_t VXUINullHost::TickCount() { return platform::TickCount(); }

bool VXUIHost::GetQuickBarEntry(uint32_t, uint32_t* kind, uint32_t* id) {
    *kind = 0;
    *id = 0;
    return false;
}

void VXUIHost::GetPerformerSlotIcon(uint32_t, uint32_t, uint32_t* icon, uint32_t* value) {
    *icon = 0;
    *value = 0;
}

bool VXUIHost::QueryItemUse(uint32_t, uint32_t* delayMs, int32_t* count) {
    *delayMs = 0;
    *count = 0;
    return false;
}

bool VXUINullHost::GetClipboardText(std::u16string* text) { return platform::GetClipboardText(text); }

bool VXUINullHost::SetClipboardText(const std::u16string& text) { return platform::SetClipboardText(text); }

VXUIHost& VXUIGetHost() { return g_host ? *g_host : g_nullHost; }

// Stores only the pointer, so the host has to outlive its installation.
void VXUISetHost(VXUIHost* host) { g_host = host; }

// The old pointer is saved before the body replaces it. Nested guards have to end in reverse
// order, or an outdated host is put back.
VXUIScopedHost::VXUIScopedHost(VXUIHost& host) : previous_(g_host) { g_host = &host; }

VXUIScopedHost::~VXUIScopedHost() { g_host = previous_; }
