#include "resources/VXSurfaceHolder.h"

#include "gfx/CGfxContext.h"
#include "resources/VXClientServices.h"

#include <algorithm>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

VXSurfaceHolder::VXSurfaceHolder() : VXSurfaceHolder(VXClientGetGfxContext()) {}

VXSurfaceHolder::VXSurfaceHolder(CGfxContext* context) : m_surface(new (std::nothrow) CGfxSurface(context)) {}

VXSurfaceHolder::~VXSurfaceHolder() {
    if (!m_borrowed)
        delete m_surface;
}

void VXSurfaceHolder::WrapSurface(CGfxSurface* surface) {
    if (surface == m_surface)
        return;
    if (!m_borrowed)
        delete m_surface;
    m_surface = surface;
    m_borrowed = true;
}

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

// Packs decoded R, G, B, X bytes into the display's 16-bit format, each channel cut to its top
// bits as the library's colour conversion does (red >> 3, green >> 2 or >> 3, blue >> 3).
template <bool k565>
inline uint16_t PackPixel(uint32_t v) {
    if constexpr (k565)
        return uint16_t(((v << 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 19) & 0x001F));
    else
        return uint16_t(((v << 7) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 19) & 0x001F));
}

template <bool k565>
void PackRow(uint16_t* out, const uint8_t* in, uint32_t count) {
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i red = _mm_set1_epi32(k565 ? 0xF800 : 0x7C00), green = _mm_set1_epi32(k565 ? 0x07E0 : 0x03E0),
                  blue = _mm_set1_epi32(0x001F);
    auto pack4 = [&](__m128i v) {
        __m128i p = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, k565 ? 8 : 7), red),
                         _mm_and_si128(_mm_srli_epi32(v, k565 ? 5 : 6), green)),
            _mm_and_si128(_mm_srli_epi32(v, 19), blue));
        // Sign-extend the low halves so the saturating pack keeps every 16-bit value.
        return _mm_srai_epi32(_mm_slli_epi32(p, 16), 16);
    };
    for (; x + 8 <= count; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4 + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(pack4(a), pack4(b)));
    }
#endif
    for (; x < count; ++x) {
        uint32_t v;
        std::memcpy(&v, in + size_t(x) * 4, 4);
        out[x] = PackPixel<k565>(v);
    }
}

} // namespace

int VXSurfaceHolder::LoadJpeg(const uint8_t* data, uint32_t length) {
    if (!m_surface || !data || length == 0)
        return 0;
    CGfxContext* context = m_surface->GetContext();
    const uint32_t format = context && context->GetHelper() ? context->GetHelper()->PixelFormat() : 0;
    if (format != GFX_FORMAT_555 && format != GFX_FORMAT_565)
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
    static thread_local std::vector<uint8_t> rows;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    SetJpegMemorySource(&info, data, length);
    jpeg_read_header(&info, TRUE);
    // Colour pictures come out as R, G, B and a pad byte, which the decoder's own vector code
    // writes and which packs four pixels a step; grey and other pictures keep their colour
    // space and are refused below.
    const bool colour = info.out_color_space == JCS_RGB;
    if (colour)
        info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    // Map pieces are small; a header claiming a huge picture is refused before any allocation.
    if (!colour || info.output_components != 4 || info.output_width == 0 || info.output_height == 0 ||
        info.output_width > 8192 || info.output_height > 8192 ||
        uint64_t(info.output_width) * info.output_height > uint64_t(4096) * 4096) {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return 0;
    }
    uint32_t width = info.output_width, height = info.output_height;
    if (pixels.size() < size_t(width) * height)
        pixels.resize(size_t(width) * height);
    // A few rows at a time, small enough to stay in the cache until packed. The rows start off
    // the vector alignment on purpose: aligned rows are written around the cache, and reading
    // them back would then come from memory.
    constexpr uint32_t kBatch = 8;
    const size_t pitch = (size_t(width) * 4 + 63) / 64 * 64;
    if (rows.size() < pitch * kBatch + 64)
        rows.resize(pitch * kBatch + 64);
    uint8_t* base = rows.data() + (64 - reinterpret_cast<uintptr_t>(rows.data()) % 64) % 64 + 4;
    JSAMPROW batch[kBatch];
    for (uint32_t i = 0; i < kBatch; ++i)
        batch[i] = base + pitch * i;
    while (info.output_scanline < height) {
        const uint32_t y = info.output_scanline;
        const JDIMENSION got = jpeg_read_scanlines(&info, batch, std::min(kBatch, height - y));
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i) {
            uint16_t* out = pixels.data() + size_t(y + i) * width;
            if (format == GFX_FORMAT_565)
                PackRow<true>(out, batch[i], width);
            else
                PackRow<false>(out, batch[i], width);
        }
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
