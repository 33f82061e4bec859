// JPEG data through libjpeg: decoded from memory into RGB. Grey images come out as RGB; CMYK
// and other colour spaces that libjpeg cannot turn into RGB are refused.
#include "gfx/CGfxImageCodec.h"

#include <cstdio>
#include <csetjmp>
#include <new>

#include <jpeglib.h>

namespace {

// The base must stay the first member: libjpeg only knows a pointer to it, and ErrorExit casts
// that pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg expects this handler not to return, so it jumps back to the setjmp in DecodeJpegImage.
void ErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void OutputMessage(j_common_ptr) {} // warnings about damaged data are not shown

// Holds everything that needs releasing. It lives in DecodeJpegImage's frame, outside ReadBody,
// because a longjmp out of ReadBody runs no destructors there; keep new buffers here too.
struct JpegReader {
    jpeg_decompress_struct info{};
    JpegError error{};
    bool created = false;
    CGfxImage image;
    std::vector<uint8_t> row;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

GfxResult ReadBody(JpegReader& r, const uint8_t* data, size_t size) {
    jpeg_decompress_struct* info = &r.info;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return GFX_E_BAD_IMAGE;
    // The limits are checked on the header, before decompression starts and the image is
    // allocated. 5000 x 4000 is refused although both sides fit, as 20,000,000 pixels exceed
    // 16,777,216.
    if (info->image_width == 0 || info->image_height == 0 || info->image_width > uint32_t(GFX_IMAGE_MAX_SIDE) ||
        info->image_height > uint32_t(GFX_IMAGE_MAX_SIDE) ||
        uint64_t(info->image_width) * info->image_height > GFX_IMAGE_MAX_PIXELS)
        return GFX_E_BAD_IMAGE;
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3) return GFX_E_BAD_IMAGE;
    uint32_t width = info->output_width, height = info->output_height;
    try {
        r.image.width = int32_t(width);
        r.image.height = int32_t(height);
        r.image.rgba.assign(size_t(width) * height * 4, 255);
        r.row.resize(size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    while (info->output_scanline < height) {
        // Reading a row advances output_scanline, so the row number has to be taken first.
        uint32_t y = info->output_scanline;
        JSAMPROW rowPointer = r.row.data();
        if (jpeg_read_scanlines(info, &rowPointer, 1) != 1) return GFX_E_BAD_IMAGE;
        uint8_t* dst = r.image.Pixel(0, int32_t(y));
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            dst[0] = r.row[x * 3];
            dst[1] = r.row[x * 3 + 1];
            dst[2] = r.row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(info);
    return 0;
}

} // namespace

GfxResult DecodeJpegImage(const void* data, size_t size, CGfxImage& out) {
    if (!data || size == 0) return GFX_E_INVALIDARG;
    JpegReader r;
    r.info.err = jpeg_std_error(&r.error.base);
    r.error.base.error_exit = ErrorExit;
    r.error.base.output_message = OutputMessage;
    // A libjpeg error raised in any call below lands here a second time with a nonzero value, so
    // setjmp must come before jpeg_create_decompress.
    if (setjmp(r.error.jump)) return GFX_E_BAD_IMAGE;
    jpeg_create_decompress(&r.info);
    r.created = true;
    GfxResult result = ReadBody(r, static_cast<const uint8_t*>(data), size);
    // The caller's image is replaced only after a complete decode.
    if (result == 0) out = std::move(r.image);
    return result;
}
