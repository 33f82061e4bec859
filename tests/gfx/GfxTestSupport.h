// Shared set-up for the graphics tests: a context with a display opened on a null presenter.
#pragma once

#include <memory>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "gfx/CGfxSurface.h"

struct GfxTestDisplay {
    explicit GfxTestDisplay(uint32_t format = GFX_FORMAT_565, int32_t width = 64, int32_t height = 48)
        : presenter(format) {
        display = std::make_unique<CGfxDisplay>(&context);
        result = display->OpenDisplay(0, &presenter, width, height, 0, 0, 0, 0);
    }
    ~GfxTestDisplay() { display.reset(); }

    CGfxContext context;
    CGfxNullPresenter presenter;
    std::unique_ptr<CGfxDisplay> display;
    GfxResult result = 0;
};

// Native pixel (x, y) of a surface, through its walk.
inline uint16_t& Px(CGfxSurface& s, int32_t x, int32_t y) {
    return s.GetPixels()[s.GetOrigin() + static_cast<ptrdiff_t>(x) * s.GetXStep() +
                         static_cast<ptrdiff_t>(y) * s.GetYStep()];
}

// Fills a surface with a pattern no two pixels share (for the sizes the tests use).
inline void Pattern(CGfxSurface& s, uint16_t seed = 0) {
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) Px(s, x, y) = static_cast<uint16_t>(seed + y * 256 + x + 1);
}
