// PNG through libpng. libpng reports errors by a jump back into the function that set it up,
// so each codec keeps all its state in one record owned by that function: the jump skips no
// destructor and the record frees everything on every path.
#include "gfx/CGfxImageCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// libpng requires its error handler not to return, so this jumps to the setjmp armed in the
// decoder or encoder.
void PngError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0, pos = 0;
    CGfxImage image;
    std::vector<png_bytep> rows;
    // Also runs when creation stopped halfway: libpng does nothing for a null png and skips null
    // info records.
    ~PngReader() { png_destroy_read_struct(&png, &info, &endInfo); }
};

// Feeds libpng from memory. pos never passes size, so the subtraction cannot wrap, and comparing
// length with what remains avoids overflowing pos + length. A short stream ends in png_error,
// which does not return, so the copy is never reached.
void ReadCallback(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (!out || length > r->size - r->pos) png_error(png, "Read Error");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

// Everything between setjmp and the end of decoding; holds no object with a destructor.
GfxResult ReadBody(PngReader& r) {
    png_structp png = r.png;
    png_infop info = r.info;
    // Must come before png_read_info, which then rejects an oversized header by the error jump.
    png_set_user_limits(png, GFX_IMAGE_MAX_SIDE, GFX_IMAGE_MAX_SIDE);
    png_set_read_fn(png, &r, ReadCallback);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // The 64-bit product keeps two large 32-bit sides from wrapping below the limit; this runs
    // before any pixel memory is requested.
    if (width == 0 || height == 0 || uint64_t(width) * height > GFX_IMAGE_MAX_PIXELS) return GFX_E_BAD_IMAGE;

    // Every row arrives as red, green, blue, alpha in 8 bits.
    png_set_expand(png);          // palette to RGB, grey below 8 bits to 8, transparency chunk to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque fourth byte where the image has no alpha; existing alpha stays.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png); // interlaced files need every pass over the whole image
    // Applies the transformations requested above, so the row size read next describes the
    // converted output.
    png_read_update_info(png, info);
    // The row pointers below are spaced width * 4 bytes apart; any other row size would make
    // libpng write across row boundaries.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return GFX_E_BAD_IMAGE;

    // Allocation failure is caught here because it arrives as a C++ exception, not as a libpng
    // jump.
    try {
        r.image.width = int32_t(width);
        r.image.height = int32_t(height);
        r.image.rgba.assign(size_t(width) * height * 4, 0);
        r.rows.resize(height);
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    // Rows point straight into the image buffer, which must not be resized afterwards. With width
    // 3, row 2 starts at byte 24.
    for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = r.image.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, r.rows.data());
    // Reads through the end of the stream, so a file cut off after its pixels still fails.
    png_read_end(png, r.endInfo);
    return 0;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t>* out = nullptr;
    std::vector<uint8_t> row;
    bool failed = false;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void WriteCallback(png_structp png, png_bytep data, size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    try {
        w->out->insert(w->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "Write Error");
    }
}

void FlushCallback(png_structp) {}

// Writes 8-bit RGB: the first three bytes of each pixel go into one reused row buffer and the
// alpha byte is dropped.
GfxResult WriteBody(PngWriter& w, const CGfxImage& image) {
    png_structp png = w.png;
    png_set_write_fn(png, &w, WriteCallback, FlushCallback);
    png_set_IHDR(png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, w.info);
    try {
        w.row.resize(size_t(image.width) * 3);
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) std::memcpy(&w.row[size_t(x) * 3], image.Pixel(x, y), 3);
        png_write_row(png, w.row.data());
    }
    png_write_end(png, nullptr);
    return 0;
}

} // namespace

// The image is moved to out only after complete success, so a failed decode leaves the caller's
// image untouched.
GfxResult DecodePngImage(const void* data, size_t size, CGfxImage& out) {
    if (!data || size == 0) return GFX_E_INVALIDARG;
    PngReader r;
    r.data = static_cast<const uint8_t*>(data);
    r.size = size;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!r.png) return GFX_E_OUTOFMEMORY;
    r.info = png_create_info_struct(r.png);
    r.endInfo = png_create_info_struct(r.png);
    if (!r.info || !r.endInfo) return GFX_E_OUTOFMEMORY;
    // Armed before ReadBody, whose libpng calls can jump; such errors all become GFX_E_BAD_IMAGE.
    if (setjmp(png_jmpbuf(r.png))) return GFX_E_BAD_IMAGE;
    GfxResult result = ReadBody(r);
    if (result == 0) out = std::move(r.image);
    return result;
}

// out is emptied once the image passes its check and grows as libpng emits data, so a later
// failure can leave a partial file in it.
GfxResult EncodePngImage(const CGfxImage& image, std::vector<uint8_t>& out) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4)
        return GFX_E_NOT_CREATED;
    out.clear();
    PngWriter w;
    w.out = &out;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!w.png) return GFX_E_OUTOFMEMORY;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return GFX_E_OUTOFMEMORY;
    if (setjmp(png_jmpbuf(w.png))) return GFX_E_FILE_WRITE;
    return WriteBody(w, image);
}
