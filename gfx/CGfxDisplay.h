// CGfxDisplay: the primary display. It keeps the display state in the library's shared state
// (pixel format, orientation, open parameters) and the back buffer the programs draw into;
// frames reach a screen through a CGfxPresenter, which stands where the window stood.
#pragma once

#include <cstdint>

#include "core/VXTypes.h"
#include "gfx/CGfxSurface.h"

class CGfxBitmapFont;
class CGfxPresenter;

// Open flags.
inline constexpr uint32_t GFX_DISPLAY_FULLSCREEN = 0x10;
inline constexpr uint32_t GFX_DISPLAY_WAITVSYNC = 0x1000;

class CGfxDisplay : public CGfxSurface {
public:
    explicit CGfxDisplay(CGfxContext* context);
    ~CGfxDisplay() override;

    // Opens the display on a presenter (null: GFX_E_INVALIDARG, as a missing window).
    GfxResult OpenDisplay(uint32_t flags, CGfxPresenter* presenter, int32_t width, int32_t height,
                          int32_t zoomWidth, int32_t zoomHeight, uint32_t bitsPerPixel, uint32_t refresh);
    GfxResult Release();
    // The surface frames are drawn into; null when closed or the window is gone.
    CGfxSurface* GetBackBuffer();
    GfxResult Flip();
    GfxResult Suspend();
    GfxResult Resume();
    GfxResult SetDisplayMode(uint32_t mode);
    GfxResult GetDisplayFlags(uint32_t* out);
    GfxResult CheckSurfacesLost();
    GfxResult RestoreSurfaces();
    GfxResult ClientToDisplay(VXPoint* point);
    CGfxBitmapFont* GetSystemFont();
    CGfxBitmapFont* GetSystemFontLarge();
    GfxResult CreateSystemFonts(uint32_t colour);

    CGfxPresenter* GetPresenter() const;
    bool IsOpen() const;

private:
    void ApplyOrientation(uint32_t orientation);

    CGfxSurface* m_backBuffer;
};
