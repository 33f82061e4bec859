#include "platform/SdlWindow.h"
#include "platform/Window.h"

namespace platform {
namespace {

WindowSystem* g_current = nullptr;

WindowSystem& DefaultSystem() {
    static SdlWindowSystem system;
    return system;
}

} // namespace

WindowSystem& GetWindowSystem() { return g_current ? *g_current : DefaultSystem(); }

void SetWindowSystem(WindowSystem* system) { g_current = system; }

ScopedWindowSystem::ScopedWindowSystem(WindowSystem& system) : previous_(g_current) { g_current = &system; }

ScopedWindowSystem::~ScopedWindowSystem() { g_current = previous_; }

bool IsKeyHeld(uint32_t key) { return GetWindowSystem().IsKeyHeld(key); }

void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) {
    GetWindowSystem().ShowMessageBox(owner, caption, text);
}

} // namespace platform
