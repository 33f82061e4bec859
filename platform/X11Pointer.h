// The pointer's desktop position asked of the X server itself.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform {

// The pointer's position on the desktop now and whether the left button is held, asked of the X
// server the window is on. False when the window is on no X server (or X is not built in): SDL's
// own answer is then all there is.
bool QueryX11Pointer(SDL_Window* window, int& x, int& y, bool& leftHeld);

} // namespace platform
