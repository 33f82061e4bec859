/*
 * Reads the desktop pointer position and left button straight from the X server, or compiles to a
 * plain failure when X11 is not built in.
 */
#include "platform/X11Pointer.h"

#if VX_HAVE_X11
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace platform {

bool QueryX11Pointer(SDL_Window* window, int& x, int& y, bool& leftHeld) {
#if VX_HAVE_X11
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return false;
    // Written only after the query succeeds; on failure the caller's values stay as they were.
    x = rootX;
    y = rootY;
    leftHeld = (mask & Button1Mask) != 0;
    return true;
#else
    (void)window, (void)x, (void)y, (void)leftHeld;
    return false;
#endif
}

} // namespace platform
