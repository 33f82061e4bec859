// Result codes of the graphics library: 32-bit, negative on failure, like the system's HRESULTs.
#pragma once

#include <cstdint>

using GfxResult = int32_t;

constexpr GfxResult GfxCode(uint32_t value) { return static_cast<GfxResult>(value); }
constexpr bool GfxFailed(GfxResult r) { return r < 0; }
constexpr bool GfxSucceeded(GfxResult r) { return r >= 0; }

inline constexpr GfxResult GFX_OK = 0;
inline constexpr GfxResult GFX_S_FRAME_LATE = GfxCode(0x486600F0);      // success, but the frame was late

inline constexpr GfxResult GFX_E_NOT_LOCKED = GfxCode(0xC8660010);      // not open, or not locked
inline constexpr GfxResult GFX_E_NO_DIB = GfxCode(0xC8660020);          // no DIB section behind the DC
inline constexpr GfxResult GFX_E_DC_OUT = GfxCode(0xC8660030);          // a device context is still out
inline constexpr GfxResult GFX_E_DC_CREATE = GfxCode(0xC8660040);       // device context not created
inline constexpr GfxResult GFX_E_FILE_WRITE = GfxCode(0xC8660050);      // image file not created or written
inline constexpr GfxResult GFX_E_FILE_OPEN = GfxCode(0xC8660060);       // image file not opened for reading
inline constexpr GfxResult GFX_E_BAD_IMAGE = GfxCode(0xC8660070);       // image data not decodable
inline constexpr GfxResult GFX_E_NOT_CREATED = GfxCode(0xC8660080);     // no pixels, or not started
inline constexpr GfxResult GFX_E_DISPLAY_OWNED = GfxCode(0xC8660090);   // not allowed on a display-owned surface
inline constexpr GfxResult GFX_E_NO_DISPLAY = GfxCode(0xC86600A0);      // no open display, or no supported format
inline constexpr GfxResult GFX_E_DISPLAY_OPEN = GfxCode(0xC86600B0);    // the display is already open
inline constexpr GfxResult GFX_E_LOCKED = GfxCode(0xC86600C0);          // the surface is locked
inline constexpr GfxResult GFX_E_INPUT_OPEN = GfxCode(0xC86600D0);      // input is already open
inline constexpr GfxResult GFX_E_OUTSIDE = GfxCode(0xC86600E0);         // outside the surface, or clipped away
inline constexpr GfxResult GFX_E_BAD_MODE = GfxCode(0xC8660100);        // bad display mode (orientation)
inline constexpr GfxResult GFX_E_MODE_UNSUPPORTED = GfxCode(0xC8660110); // the display cannot do the mode
inline constexpr GfxResult GFX_E_BIND = GfxCode(0xC8660120);            // handheld function table not bound
inline constexpr GfxResult GFX_E_NO_VIDEO_MEMORY = GfxCode(0xC8660130); // the display offers no video memory
inline constexpr GfxResult GFX_E_NEEDS_VIDEO_MEMORY = GfxCode(0xC8660140); // needs a video-memory surface
inline constexpr GfxResult GFX_E_SURFACES_LOST = GfxCode(0xC8660150);   // display surfaces were lost
inline constexpr GfxResult GFX_E_DEVICE = GfxCode(0xC8660160);          // a device lock, unlock or blit failed
inline constexpr GfxResult GFX_E_WRONG_KIND = GfxCode(0xC8660170);      // not allowed on the target's kind

// The standard codes the library returns beside its own.
inline constexpr GfxResult GFX_E_INVALIDARG = GfxCode(0x80070057);
inline constexpr GfxResult GFX_E_FAIL = GfxCode(0x80004005);
inline constexpr GfxResult GFX_E_OUTOFMEMORY = GfxCode(0x8007000E);
inline constexpr GfxResult GFX_E_POINTER = GfxCode(0x80004003);
