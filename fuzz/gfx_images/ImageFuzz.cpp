// Image data from files and resource packs: BMP, PNG and JPEG decoding must survive anything.
#include "gfx/CGfxImageCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGfxImage image;
    if (DecodeImageData(data, size, image) == 0 &&
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        __builtin_trap();
    // The BMP reader also sees data whatever its signature says.
    DecodeBmpImage(data, size, image);
    return 0;
}
