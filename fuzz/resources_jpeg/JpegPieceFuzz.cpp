// Map pieces: JPEG data decoded from memory into a surface.
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Decodes the input as a JPEG into a new surface holder on each call. The context, presenter and
// display are static: the first call opens the display and registers the context, and later calls
// reuse them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CGfxContext context;
    static CGfxNullPresenter presenter(GFX_FORMAT_565);
    static std::unique_ptr<CGfxDisplay> display = [] {
        auto d = std::make_unique<CGfxDisplay>(&context);
        d->OpenDisplay(0, &presenter, 64, 64, 0, 0, 0, 0);
        VXClientSetGfxContext(&context);
        return d;
    }();
    VXSurfaceHolder holder;
    holder.LoadJpeg(data, uint32_t(size));
    return 0;
}
