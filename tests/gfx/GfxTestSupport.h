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
