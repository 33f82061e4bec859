// SDL2 window system, the one the programs use.
#pragma once

#include "platform/Window.h"

#include <string_view>

namespace platform {

class SdlWindowSystem : public WindowSystem {
public:
    // Without SDL_VIDEODRIVER only a desktop display server (X, or Wayland where WAYLAND_DISPLAY
    // names one) is used; one that does not answer is tried again for about two seconds.
    std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string& error) override;
    bool CheckDisplay(std::string& error) override;
    void GetScreenSize(int& width, int& height) override;
    void GetWorkArea(int& x, int& y, int& width, int& height) override;
    void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) override;
    // xdg-open with the address (http and https only); the opener is not waited for.
    bool OpenUrl(const std::string& url) override;
    // The modifier keys only (shift, control, alt), from SDL's keyboard state.
    bool IsKeyHeld(uint32_t key) override;
    // The desktop's clipboard as UTF-8 once video is up; within the program before.
    bool SetClipboardText(std::u16string_view text) override;
    bool GetClipboardText(std::u16string* text) override;
};

// Key translation, exposed for tests: SDL key code to Windows virtual-key code (0: none),
// and the control character a key press gives (0: none).
uint32_t VirtualKeyFromSdl(int32_t sdlKey);
uint32_t ControlCharacterFromSdl(int32_t sdlKey, uint16_t sdlModifiers);
// Whether an OpenGL renderer string names one of Mesa's rasterisers that run on the processor
// (llvmpipe, softpipe, swrast); frames then go to the window's surface instead of a texture.
bool IsSoftwareGlRenderer(std::string_view glRenderer);

} // namespace platform
