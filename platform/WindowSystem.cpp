/*
 * Keeps the window system in force and passes the free functions for keys, web addresses,
 * clipboard and message boxes on to it. While no system is installed, calls reach an SDL one built
 * at first use. The installed pointer is not owned, so its object must outlive its time in force.
 * PumpOne and PumpFor build message loops from a window's polling and waiting.
 */
#include "platform/SdlWindow.h"
#include "platform/Window.h"

#include "platform/Clock.h"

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

// Nested scopes must end in reverse order, or an older pointer is put back too early.
ScopedWindowSystem::~ScopedWindowSystem() { g_current = previous_; }

bool IsKeyHeld(uint32_t key) { return GetWindowSystem().IsKeyHeld(key); }

bool OpenUrl(const std::string& url) { return GetWindowSystem().OpenUrl(url); }

bool SetClipboardText(std::u16string_view text) { return GetWindowSystem().SetClipboardText(text); }

bool GetClipboardText(std::u16string* text) { return GetWindowSystem().GetClipboardText(text); }

bool PumpOne(Window& window, const std::function<void(const Event&)>& handler) {
    Event event;
    if (!window.PollEvent(event))
        return false;
    if (handler)
        handler(event);
    return true;
}

bool PumpFor(Window& window, uint32_t ms, const std::function<void(const Event&)>& handler,
             const std::function<bool()>& stopEarly) {
    const uint32_t start = TickCount();
    for (;;) {
        while (PumpOne(window, handler)) {
            // Checked after each event, so a steady stream cannot keep the pass running past ms.
            if (TickCount() - start >= ms)
                return false;
        }
        const uint32_t passed = TickCount() - start;
        if (passed >= ms)
            return false;
        if (stopEarly && stopEarly())
            return true;
        uint32_t wait = ms - passed;
        if (stopEarly && wait > 1)
            wait = 1;
        window.WaitEvent(wait);
    }
}

void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) {
    GetWindowSystem().ShowMessageBox(owner, caption, text);
}

} // namespace platform
