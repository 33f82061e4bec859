/*
 * Hands out the installed host, or a built-in one when none is installed; the base class keeps its
 * clipboard in a string.
 */
#include "ui/controls/VXControlHost.h"

namespace {

VXControlHost* g_host = nullptr;

} // namespace

bool VXControlHost::GetClipboardText(std::u16string* text) {
    if (!clipboardFull_)
        return false;
    *text = clipboard_;
    return true;
}

bool VXControlHost::SetClipboardText(const std::u16string& text) {
    clipboard_ = text;
    clipboardFull_ = true;
    return true;
}

VXControlHost& VXGetControlHost() {
    static VXControlHost fallback;
    return g_host ? *g_host : fallback;
}

void VXSetControlHost(VXControlHost* host) { g_host = host; }

VXScopedControlHost::VXScopedControlHost(VXControlHost& host) : previous_(g_host) { g_host = &host; }

// Nested scopes must end in reverse order, since each restores the pointer it found.
VXScopedControlHost::~VXScopedControlHost() { g_host = previous_; }
