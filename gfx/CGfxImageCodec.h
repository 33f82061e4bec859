// Image codecs of the graphics library: BMP (read 1, 4, 8 and 24 bits, plain and run-length
// encoded; write 24 bits), PNG through libpng, JPEG through libjpeg. Decoders produce a neutral
// 8-bit RGBA image first, so that a bad file never leaves a half-written surface behind;
// CGfxImageIO.cpp puts those pixels into surfaces and takes surfaces back out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/CGfxResult.h"

// Rows top-down, four bytes a pixel: red, green, blue, alpha.
struct CGfxImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* Pixel(int32_t x, int32_t y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};

// Largest side and area a decoder accepts: surfaces have sides of at most 65534 pixels, and a
// small file must not make us allocate gigabytes.
inline constexpr int32_t GFX_IMAGE_MAX_SIDE = 65534;
inline constexpr uint64_t GFX_IMAGE_MAX_PIXELS = uint64_t(1) << 24;

enum class CGfxImageType { Png, Bmp, Other };

// PNG by its signature (8 bytes), BMP by "BM" (at least 14 bytes), anything else Other.
CGfxImageType DetectImageType(const void* data, size_t size);

// Each gives 0, GFX_E_INVALIDARG (null or empty data), GFX_E_BAD_IMAGE (not decodable)
// or GFX_E_OUTOFMEMORY.
GfxResult DecodeBmpImage(const void* data, size_t size, CGfxImage& out);
GfxResult DecodePngImage(const void* data, size_t size, CGfxImage& out);
GfxResult DecodeJpegImage(const void* data, size_t size, CGfxImage& out);
// Picks the decoder by signature; what is neither PNG nor BMP is tried as JPEG.
GfxResult DecodeImageData(const void* data, size_t size, CGfxImage& out);

// Image files from RGB pixels (alpha ignored): 24-bit bottom-up BMP, 8-bit RGB PNG.
GfxResult EncodeBmpImage(const CGfxImage& image, std::vector<uint8_t>& out);
GfxResult EncodePngImage(const CGfxImage& image, std::vector<uint8_t>& out);

// Writes bytes to a host path through a temporary file and a rename; GFX_E_FILE_WRITE on failure.
GfxResult WriteImageFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);
// Reads a whole file; GFX_E_FILE_OPEN when it cannot be opened or read.
GfxResult ReadImageFile(const std::string& hostPath, std::vector<uint8_t>& bytes);
