// Surfaces loaded from image data and saved as image files, in both pixel formats.
#include "gfx/CGfxImageCodec.h"
#include "gfx/CGfxPixel.h"

#include "GfxTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

using Bytes = std::vector<uint8_t>;

// Six RGBA pixels of four bytes, top row first, so pixel (x, y) starts at byte 4 * (y * 3 + x).
// The save test at the end indexes the decoded bytes by the same rule.
CGfxImage Sample() {
    // 3 x 2: red, green, blue / white half-transparent, grey, black transparent
    CGfxImage img;
    img.width = 3;
    img.height = 2;
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128, 100, 100, 100, 255, 0, 0, 0, 0};
    return img;
}

// Reads one raw native pixel. Both pitches count bytes, hence the cast to uint8_t before the
// offsets are added. The Unlock matters: a surface that is still locked refuses the next Lock, and
// the tests call this several times on one surface.
uint16_t Pixel(CGfxSurface& s, int x, int y) {
    CGfxLockInfo info;
    EXPECT_EQ(s.Lock(&info), 0);
    uint16_t v = *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(info.bits) + x * info.xPitch + y * info.yPitch);
    s.Unlock();
    return v;
}

// The name is fixed for each caller, so a later run meets the same path; the save test removes its
// file after each pass.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("vx_imageio_") + name)).string();
}

} // namespace

TEST(CGfxImageIO, PngAndBmpDataLoadInEitherFormat) {
    CGfxImage img = Sample();
    Bytes png, bmp;
    ASSERT_EQ(EncodePngImage(img, png), 0);
    ASSERT_EQ(EncodeBmpImage(img, bmp), 0);
    struct Case { uint32_t format; uint16_t red, green, blue, grey; };
    // Expected values drop the low bits of each channel. Grey 100 in 5-6-5 has red and blue 100 >>
    // 3 = 12 and green 100 >> 2 = 25, packed as 0x632C. In 5-5-5 all three channels are 12, packed
    // as 0x318C.
    const Case cases[] = {
        {GFX_FORMAT_565, 0xF800, 0x07E0, 0x001F, uint16_t((96 << 8) | (100 & 0xFC) << 3 | (100 >> 3))},
        {GFX_FORMAT_555, 0x7C00, 0x03E0, 0x001F, uint16_t((96 << 7) | (96 << 2) | (100 >> 3))},
    };
    for (const Case& c : cases) {
        for (const Bytes* file : {&png, &bmp}) {
            SCOPED_TRACE(c.format);
            // The pixel format is chosen on the display and reaches the surface through the
            // context, so each pass opens its own display.
            GfxTestDisplay d(c.format);
            ASSERT_EQ(d.result, 0);
            CGfxSurface s(&d.context);
            ASSERT_EQ(s.CreateSurfaceFromMemory(0, file->data(), uint32_t(file->size())), 0);
            EXPECT_EQ(s.GetWidth(), 3);
            EXPECT_EQ(s.GetHeight(), 2);
            EXPECT_EQ(Pixel(s, 0, 0), c.red);
            EXPECT_EQ(Pixel(s, 1, 0), c.green);
            EXPECT_EQ(Pixel(s, 2, 0), c.blue);
            EXPECT_EQ(Pixel(s, 1, 1), c.grey);
        }
    }
}

TEST(CGfxImageIO, FlagTwoTurnsPngAlphaIntoAGreySurface) {
    // An RGBA PNG written by libpng's own simplified writer.
    CGfxImage img = Sample();
    png_image desc{};
    desc.version = PNG_IMAGE_VERSION;
    desc.width = 3;
    desc.height = 2;
    desc.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer the first call only reports the size needed. The second writes the file and
    // sets size to the bytes written, to which the vector is then cut. A row stride of 0 stands
    // for tightly packed rows, 12 bytes here.
    ASSERT_TRUE(png_image_write_to_memory(&desc, nullptr, &size, 0, img.rgba.data(), 0, nullptr));
    Bytes png(size);
    ASSERT_TRUE(png_image_write_to_memory(&desc, png.data(), &size, 0, img.rgba.data(), 0, nullptr));
    png.resize(size);

    GfxTestDisplay d;
    CGfxSurface alpha(&d.context), colour(&d.context);
    // Flag 2 replaces the colour by the alpha value in all three channels: 128 gives red and blue
    // 128 >> 3 = 16 and green 128 >> 2 = 32, which pack to 0x8410.
    ASSERT_EQ(alpha.CreateSurfaceFromMemory(2, png.data(), uint32_t(png.size())), 0);
    ASSERT_EQ(colour.CreateSurfaceFromMemory(0, png.data(), uint32_t(png.size())), 0);
    EXPECT_EQ(Pixel(alpha, 0, 0), 0xFFFF); // opaque
    EXPECT_EQ(Pixel(alpha, 0, 1), 0x8410); // alpha 128 as grey 128
    EXPECT_EQ(Pixel(alpha, 2, 1), 0x0000); // transparent
    EXPECT_EQ(Pixel(colour, 0, 1), 0xFFFF); // the colour itself without the flag
    EXPECT_EQ(Pixel(colour, 0, 0), 0xF800);
}

TEST(CGfxImageIO, BadCallsAndBadDataLeaveTheSurfaceAlone) {
    GfxTestDisplay d;
    CGfxSurface s(&d.context);
    ASSERT_EQ(s.CreateSurface(GFX_SURF_SYSTEM, 5, 4), 0);
    const char junk[] = "not an image at all";
    EXPECT_EQ(s.CreateSurfaceFromMemory(0, nullptr, 10), GFX_E_INVALIDARG);
    EXPECT_EQ(s.CreateSurfaceFromMemory(0, junk, 0), GFX_E_INVALIDARG);
    // sizeof counts the terminating zero, so 20 bytes go in; they are readable but match no image
    // type.
    EXPECT_EQ(s.CreateSurfaceFromMemory(0, junk, sizeof junk), GFX_E_BAD_IMAGE);
    EXPECT_EQ(s.GetWidth(), 5);
    EXPECT_EQ(s.CreateSurfaceFromFile(0, nullptr), GFX_E_INVALIDARG);
    EXPECT_EQ(s.CreateSurfaceFromFile(0, "no/such/file.png"), GFX_E_FILE_OPEN);
    CGfxLockInfo info;
    ASSERT_EQ(s.Lock(&info), 0);
    // The same bytes gave GFX_E_BAD_IMAGE above. Now the lock decides the answer, so the surface's
    // state takes precedence over the data.
    EXPECT_EQ(s.CreateSurfaceFromMemory(0, junk, sizeof junk), GFX_E_LOCKED);
    s.Unlock();
    EXPECT_EQ(d.display->CreateSurfaceFromMemory(0, junk, sizeof junk), GFX_E_DISPLAY_OWNED);

    // A context on which no display was opened has no pixel format to convert to, and that is
    // reported rather than the bad data.
    CGfxContext closed;
    CGfxSurface noDisplay(&closed);
    EXPECT_EQ(noDisplay.CreateSurfaceFromMemory(0, junk, sizeof junk), GFX_E_NO_DISPLAY);
}

TEST(CGfxImageIO, SavedFilesReadBackThroughTheDecoders) {
    GfxTestDisplay d;
    CGfxImage img = Sample();
    Bytes png;
    ASSERT_EQ(EncodePngImage(img, png), 0);
    CGfxSurface s(&d.context);
    ASSERT_EQ(s.CreateSurfaceFromMemory(0, png.data(), uint32_t(png.size())), 0);
    // Flags 0 and 1 both produce a BMP and flag 2 a PNG; the pixels read back must be the same for
    // all three.
    for (uint32_t flags : {0u, 1u, 2u}) {
        SCOPED_TRACE(flags);
        std::string path = TempPath(flags == 2 ? "saved.png" : "saved.bmp");
        ASSERT_EQ(s.SaveSurface(path.c_str(), flags), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ReadImageFile(path, bytes), 0);
        EXPECT_EQ(DetectImageType(bytes.data(), bytes.size()), flags == 2 ? CGfxImageType::Png : CGfxImageType::Bmp);
        CGfxImage back;
        ASSERT_EQ(DecodeImageData(bytes.data(), bytes.size(), back), 0);
        // 5-6-5 keeps the top bits of each channel.
        EXPECT_EQ(back.rgba[0], 0xF8);
        // Byte 5 is the green of pixel (1, 0), byte 10 the blue of (2, 0) and byte 16 the red of
        // (1, 1). That last one went in as 100, was stored as 100 >> 3 = 12 and comes back as 12
        // << 3 = 96, with the low bits zero.
        EXPECT_EQ(back.rgba[5], 0xFC);
        EXPECT_EQ(back.rgba[10], 0xF8);
        EXPECT_EQ(back.rgba[16], 96);
        std::remove(path.c_str());
    }
    std::string path = TempPath("x.bmp");
    EXPECT_EQ(s.SaveSurface(path.c_str(), 3), GFX_E_INVALIDARG);
    EXPECT_EQ(s.SaveSurface(nullptr, 1), GFX_E_INVALIDARG);
    EXPECT_EQ(s.SaveSurface("/no/such/folder/x.bmp", 1), GFX_E_FILE_WRITE);
    // The path is the valid one from above, so the missing pixels are what fails the call.
    CGfxSurface empty(&d.context);
    EXPECT_EQ(empty.SaveSurface(path.c_str(), 1), GFX_E_NOT_CREATED);
}
