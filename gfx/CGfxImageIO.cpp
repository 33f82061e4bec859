// Surfaces from image data and images from surfaces: the image side of CGfxSurface. Data is
// decoded whole into a neutral image first; only a good image replaces the surface.
#include <string>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxImageCodec.h"
#include "gfx/CGfxPixel.h"
#include "gfx/CGfxSurface.h"
#include "platform/Files.h"

namespace {

// Surface flag 2: a PNG's alpha becomes a grey surface that serves as an alpha surface.
constexpr uint32_t kAlphaAsGrey = 0x2;

// Drops the low bits of each channel, and treats any format other than 555 as 565. Red 255, green
// 128, blue 0 gives 0xFC00 in 565 and 0x7E00 in 555.
uint16_t ToNative(uint32_t format, uint8_t r, uint8_t g, uint8_t b) {
    if (format == GFX_FORMAT_555) return uint16_t(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// The dropped low bits come back as zero, not stretched to the full range: 0xFFFF in 565 reads as
// 248, 252, 248. Passing that through ToNative with the same format gives the same pixel again.
void FromNative(uint32_t format, uint16_t p, uint8_t* rgb) {
    if (format == GFX_FORMAT_555) {
        rgb[0] = uint8_t((p >> 7) & 0xF8);
        rgb[1] = uint8_t((p >> 2) & 0xF8);
    } else {
        rgb[0] = uint8_t((p >> 8) & 0xF8);
        rgb[1] = uint8_t((p >> 3) & 0xFC);
    }
    rgb[2] = uint8_t((p & 0x1F) << 3);
}

} // namespace

// The state checks are repeated in CreateSurfaceFromMemory; making them here as well refuses a
// locked or display-owned surface before the file is read.
GfxResult CGfxSurface::CreateSurfaceFromFile(uint32_t flags, const char* path) {
    if (!path) return GFX_E_INVALIDARG;
    if (!DisplayOpen()) return GFX_E_NO_DISPLAY;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (m_ownership & GFX_OWN_DISPLAY) return GFX_E_DISPLAY_OWNED;
    std::vector<uint8_t> bytes;
    if (GfxResult r = ReadImageFile(platform::HostPath(std::string_view(path)), bytes); r != 0) return r;
    if (bytes.empty()) return GFX_E_BAD_IMAGE;
    return CreateSurfaceFromMemory(flags, bytes.data(), uint32_t(bytes.size()));
}

GfxResult CGfxSurface::CreateSurfaceFromMemory(uint32_t flags, const void* data, uint32_t size) {
    if (!data || size == 0) return GFX_E_INVALIDARG;
    if (!DisplayOpen()) return GFX_E_NO_DISPLAY;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (m_ownership & GFX_OWN_DISPLAY) return GFX_E_DISPLAY_OWNED;

    // The type is kept because it decides two things after decoding: whether the surface is
    // created cleared, and whether alpha may be used as grey.
    const CGfxImageType type = DetectImageType(data, size);
    CGfxImage image;
    if (GfxResult r = DecodeImageData(data, size, image); r != 0) return r;
    // The BMP and PNG readers create the surface cleared; the picture path takes the flags as given.
    const uint32_t createFlags = type == CGfxImageType::Other ? flags : (flags | GFX_SURF_CLEAR);
    if (GfxResult r = CreateSurface(createFlags, image.width, image.height); r != 0) return r;

    const uint32_t format = DisplayFormat();
    // The flag has an effect for PNG data only. An alpha of 128 is then written to all three
    // channels, giving 0x8410 in 565, and the picture's colours are dropped.
    const bool alphaAsGrey = type == CGfxImageType::Png && (flags & kAlphaAsGrey);
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = image.Pixel(x, y);
            *PixelAddress(x, y) = alphaAsGrey ? ToNative(format, p[3], p[3], p[3]) : ToNative(format, p[0], p[1], p[2]);
        }
    }
    return 0;
}

GfxResult CGfxSurface::SaveSurface(const char* path, uint32_t flags) {
    if (!path) return GFX_E_INVALIDARG;
    if (!m_pixels || m_width <= 0 || m_height <= 0) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    // The flags choose the file type: 1, or 0 as the default, writes a BMP and 2 writes a PNG.
    if (flags == 0) flags = 1;
    if (flags != 1 && flags != 2) return GFX_E_INVALIDARG;

    uint32_t format = DisplayFormat();
    // A display format of 0 is read as 565, so saving does not depend on a known format.
    if (format == 0) format = GFX_FORMAT_565;
    CGfxImage image;
    try {
        image.width = m_width;
        image.height = m_height;
        // Filling with 255 makes the alpha opaque, since FromNative writes only the first three
        // bytes of each pixel.
        image.rgba.assign(size_t(m_width) * size_t(m_height) * 4, 255);
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) FromNative(format, *PixelAddress(x, y), image.Pixel(x, y));

    std::vector<uint8_t> bytes;
    // Encoding finishes in memory before the path is touched, so an encoder error leaves an
    // existing file as it was.
    GfxResult r = flags == 1 ? EncodeBmpImage(image, bytes) : EncodePngImage(image, bytes);
    if (r != 0) return r;
    return WriteImageFile(platform::HostPath(std::string_view(path)), bytes);
}
