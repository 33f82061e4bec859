#include "resources/VXSurfaceHolder.h"

#include "gfx/CGfxContext.h"
#include "gfx/CGfxPixel.h"
#include "resources/VXClientServices.h"

#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>

VXSurfaceHolder::VXSurfaceHolder() : VXSurfaceHolder(VXClientGetGfxContext()) {}

VXSurfaceHolder::VXSurfaceHolder(CGfxContext* context) : m_surface(new (std::nothrow) CGfxSurface(context)) {}

VXSurfaceHolder::~VXSurfaceHolder() { delete m_surface; }

GfxResult VXSurfaceHolder::CreateFromFile(uint32_t flags, const char* path) {
    return m_surface ? m_surface->CreateSurfaceFromFile(flags, path) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::CreateSurface(uint32_t flags, int32_t width, int32_t height) {
    return m_surface ? m_surface->CreateSurface(flags, width, height) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::CreateFromMemory(uint32_t flags, const void* data, uint32_t size) {
    return m_surface ? m_surface->CreateSurfaceFromMemory(flags, data, size) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::CreateEmpty() { return CreateSurface(0, 0, 0); }
int32_t VXSurfaceHolder::GetWidth() const { return m_surface ? m_surface->GetWidth() : 0; }
int32_t VXSurfaceHolder::GetHeight() const { return m_surface ? m_surface->GetHeight() : 0; }

GfxResult VXSurfaceHolder::SetColorKey(uint32_t colour) {
    // No surface lives in video memory here, so storing the key is all there is to do.
    if (m_surface)
        m_surface->SetColorKey(colour);
    return GFX_OK;
}

GfxResult VXSurfaceHolder::SaveSurface(const char* path, uint32_t flags) {
    return m_surface ? m_surface->SaveSurface(path, flags) : GFX_E_OUTOFMEMORY;
}

namespace {
CGfxSurface* SurfaceOf(VXSurfaceHolder* holder) { return holder ? holder->GetSurface() : nullptr; }
CGfxBltFx OpacityFx(uint32_t opacity) {
    CGfxBltFx fx;
    fx[0] = opacity;
    return fx;
}
} // namespace

GfxResult VXSurfaceHolder::BltFast(int32_t x, int32_t y, VXSurfaceHolder* source, const VXRect* sourceRect,
                                   uint32_t flags, const CGfxBltFx* fx) {
    return m_surface ? m_surface->BltFast(x, y, SurfaceOf(source), sourceRect, flags, fx) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::Blt(const VXRect* destRect, VXSurfaceHolder* source, const VXRect* sourceRect,
                               uint32_t flags, const CGfxBltFx* fx) {
    return m_surface ? m_surface->Blt(destRect, SurfaceOf(source), sourceRect, flags, fx) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::AlphaBlt(int32_t x, int32_t y, VXSurfaceHolder* source, const VXRect* sourceRect,
                                    VXSurfaceHolder* alpha, const VXRect* alphaRect, uint32_t flags,
                                    const CGfxBltFx* fx) {
    return m_surface ? m_surface->AlphaBltFast(x, y, SurfaceOf(source), sourceRect, SurfaceOf(alpha), alphaRect, flags, fx)
                     : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::GetPixel(int32_t x, int32_t y, uint32_t* colour) {
    return m_surface ? m_surface->GetPixel(x, y, colour) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    return m_surface ? m_surface->SetPixel(x, y, colour) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t flags,
                                    uint32_t opacity) {
    CGfxBltFx fx = OpacityFx(opacity);
    return m_surface ? m_surface->DrawLine(x1, y1, x2, y2, colour, flags, &fx) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::DrawRect(const VXRect* rect, uint32_t colour, uint32_t flags, uint32_t opacity) {
    CGfxBltFx fx = OpacityFx(opacity);
    return m_surface ? m_surface->DrawRect(rect, colour, flags, &fx) : GFX_E_OUTOFMEMORY;
}
GfxResult VXSurfaceHolder::FillRect(const VXRect* rect, uint32_t colour, uint32_t flags, uint32_t opacity) {
    CGfxBltFx fx = OpacityFx(opacity);
    return m_surface ? m_surface->FillRect(rect, colour, flags, &fx) : GFX_E_OUTOFMEMORY;
}

namespace {

// The memory source: the whole image at once. When the decoder asks for more than there is,
// it gets an end-of-image marker, so a truncated file ends instead of looping.
struct MemorySource {
    jpeg_source_mgr pub;
    const uint8_t* data;
    uint32_t length;
    bool delivered;
    bool ranOut; // the decoder asked for bytes past the end: the image is truncated
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (!source->delivered && source->length) {
        source->pub.next_input_byte = source->data;
        source->pub.bytes_in_buffer = source->length;
        source->delivered = true;
    } else {
        source->pub.next_input_byte = kEndOfImage;
        source->pub.bytes_in_buffer = sizeof kEndOfImage;
        source->ranOut = true;
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (count <= 0)
        return;
    // Bounded by what is there: a skip past the end lands on the end of the data.
    while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        FillInputBuffer(info);
        if (source->pub.next_input_byte == kEndOfImage)
            return;
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= size_t(count);
}

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Abandons the decode instead of ending the process.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

void OutputMessage(j_common_ptr) {}

} // namespace

void VXSurfaceHolder::SetJpegMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* data, uint32_t length) {
    if (!decompressor->src) {
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(MemorySource)));
    }
    auto* source = reinterpret_cast<MemorySource*>(decompressor->src);
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    source->data = data;
    source->length = length;
    source->delivered = false;
    source->ranOut = false;
}

namespace {

// Channel tables: each channel packs on its own in both 16-bit formats, so a pixel converts
// with three look-ups.
struct NativeTables {
    uint16_t red[256], green[256], blue[256];
    // The display's format decides the packing; false when no display is open.
    bool Build(CGfxSurface* surface) {
        CGfxContext* context = surface->GetContext();
        uint32_t format = context && context->GetHelper() ? context->GetHelper()->PixelFormat() : 0;
        if (format != GFX_FORMAT_555 && format != GFX_FORMAT_565)
            return false;
        for (uint32_t v = 0; v < 256; ++v) {
            bool f565 = format == GFX_FORMAT_565;
            red[v] = f565 ? CGfxDisplay565::FromColor(v) : CGfxDisplay555::FromColor(v);
            green[v] = f565 ? CGfxDisplay565::FromColor(v << 8) : CGfxDisplay555::FromColor(v << 8);
            blue[v] = f565 ? CGfxDisplay565::FromColor(v << 16) : CGfxDisplay555::FromColor(v << 16);
        }
        return true;
    }
};

} // namespace

int VXSurfaceHolder::LoadJpeg(const uint8_t* data, uint32_t length) {
    if (!m_surface || !data || length == 0)
        return 0;
    NativeTables tables;
    if (!tables.Build(m_surface))
        return 0;
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.output_message = OutputMessage;
    // Decoded pixels wait in a buffer of their own (reused between pieces): the surface is only
    // touched once the whole image decoded, so a damaged file leaves it as it was. Nothing that
    // needs a destructor lives in this frame across the jump.
    static thread_local std::vector<uint16_t> pixels;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    SetJpegMemorySource(&info, data, length);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // Map pieces are small; a header claiming a huge picture is refused before any allocation.
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        info.output_width > 8192 || info.output_height > 8192 ||
        uint64_t(info.output_width) * info.output_height > uint64_t(4096) * 4096) {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return 0;
    }
    uint32_t width = info.output_width, height = info.output_height;
    if (pixels.size() < size_t(width) * height)
        pixels.resize(size_t(width) * height);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 3, 1);
    while (info.output_scanline < height) {
        uint32_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            break;
        const JSAMPLE* s = row[0];
        uint16_t* out = pixels.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x, s += 3)
            out[x] = uint16_t(tables.red[s[0]] | tables.green[s[1]] | tables.blue[s[2]]);
    }
    jpeg_finish_decompress(&info);
    bool truncated = reinterpret_cast<MemorySource*>(info.src)->ranOut;
    jpeg_destroy_decompress(&info);
    if (truncated)
        return 0;
    // A surface of the same size keeps its memory; any other is made anew.
    if (m_surface->CreateSurface(0, int32_t(width), int32_t(height)) != GFX_OK)
        return 0;
    CGfxLockInfo lock;
    if (m_surface->Lock(&lock) != GFX_OK)
        return 0;
    auto* bits = reinterpret_cast<uint8_t*>(lock.bits);
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* in = pixels.data() + size_t(y) * width;
        uint8_t* out = bits + ptrdiff_t(y) * lock.yPitch;
        if (lock.xPitch == 2) {
            std::memcpy(out, in, size_t(width) * 2);
        } else {
            for (uint32_t x = 0; x < width; ++x)
                *reinterpret_cast<uint16_t*>(out + ptrdiff_t(x) * lock.xPitch) = in[x];
        }
    }
    m_surface->Unlock();
    return 1;
}
