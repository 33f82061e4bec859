// BMP reading and writing. Every field read from the file is checked against the data and the
// image before use: header and palette sizes, the pixel offset, and each run-length run and
// delta, so that no file can make the reader step outside the data or the image.
#include "gfx/CGfxImageCodec.h"

#include "core/VXByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2;

struct BmpHeader {
    int32_t width = 0, height = 0; // height > 0 after taking the direction out
    bool topDown = false;
    uint32_t bits = 0, compression = 0;
    uint32_t paletteOffset = 0, paletteEntrySize = 4, colours = 0;
    uint32_t pixelOffset = 0;
};

GfxResult ParseHeader(const uint8_t* d, size_t size, BmpHeader& h) {
    if (size < 14 + 12 || d[0] != 'B' || d[1] != 'M') return GFX_E_BAD_IMAGE;
    VXByteReader in(d, size);
    in.Skip(10);
    h.pixelOffset = in.U32();
    uint32_t headerSize = in.U32();
    if (h.pixelOffset == 0) return GFX_E_BAD_IMAGE;
    if (headerSize < 12 || uint64_t(14) + headerSize > size) return GFX_E_BAD_IMAGE;
    int64_t height;
    if (headerSize == 12) { // the old core header: 16-bit sizes, 3-byte palette entries
        h.width = in.U16();
        height = in.U16();
        in.Skip(2); // planes
        h.bits = in.U16();
        h.paletteEntrySize = 3;
    } else {
        if (headerSize < 40) return GFX_E_BAD_IMAGE;
        h.width = in.I32();
        height = in.I32();
        in.Skip(2); // planes
        h.bits = in.U16();
        h.compression = in.U32();
        in.Skip(12); // image size and resolution
        h.colours = in.U32();
    }
    if (!in.Ok()) return GFX_E_BAD_IMAGE;
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (h.width <= 0 || height <= 0 || h.width > GFX_IMAGE_MAX_SIDE || height > GFX_IMAGE_MAX_SIDE ||
        uint64_t(h.width) * uint64_t(height) > GFX_IMAGE_MAX_PIXELS)
        return GFX_E_BAD_IMAGE;
    h.height = int32_t(height);

    switch (h.bits) {
    case 1: case 4: case 8:
        if (h.compression != kRgb && !(h.compression == kRle8 && h.bits == 8) &&
            !(h.compression == kRle4 && h.bits == 4))
            return GFX_E_BAD_IMAGE;
        break;
    case 24:
        if (h.compression != kRgb) return GFX_E_BAD_IMAGE;
        break;
    default: // 16 and 32 bits (and anything else) are not read
        return GFX_E_BAD_IMAGE;
    }
    // Run-length images are bottom-up by definition.
    if (h.topDown && h.compression != kRgb) return GFX_E_BAD_IMAGE;

    // The palette sits right after the information header, whatever that header's size.
    h.paletteOffset = 14 + headerSize;
    if (h.bits <= 8) {
        uint32_t most = 1u << h.bits;
        if (h.colours == 0 || h.colours > most) h.colours = most;
        uint64_t end = uint64_t(h.paletteOffset) + uint64_t(h.colours) * h.paletteEntrySize;
        if (end > size) {
            // A short palette still counts for what is there.
            h.colours = uint32_t((size - h.paletteOffset) / h.paletteEntrySize);
            if (h.colours == 0) return GFX_E_BAD_IMAGE;
        }
    } else {
        h.colours = 0;
    }
    if (h.pixelOffset < h.paletteOffset || h.pixelOffset >= size) return GFX_E_BAD_IMAGE;
    return 0;
}

struct Palette {
    uint8_t rgb[256][3] = {};
    uint32_t count = 0;
};

void ReadPalette(const uint8_t* d, const BmpHeader& h, Palette& pal) {
    pal.count = h.colours;
    for (uint32_t i = 0; i < h.colours; ++i) {
        const uint8_t* e = d + h.paletteOffset + size_t(i) * h.paletteEntrySize;
        pal.rgb[i][0] = e[2];
        pal.rgb[i][1] = e[1];
        pal.rgb[i][2] = e[0];
    }
}

// An index past the palette gives black rather than reading past it.
void PutIndex(CGfxImage& img, int32_t x, int32_t y, uint32_t index, const Palette& pal) {
    uint8_t* p = img.Pixel(x, y);
    if (index < pal.count) {
        p[0] = pal.rgb[index][0], p[1] = pal.rgb[index][1], p[2] = pal.rgb[index][2];
    } else {
        p[0] = p[1] = p[2] = 0;
    }
    p[3] = 255;
}

GfxResult DecodeUncompressed(const uint8_t* d, size_t size, const BmpHeader& h, const Palette& pal, CGfxImage& img) {
    uint64_t rowSize = ((uint64_t(h.width) * h.bits + 31) / 32) * 4;
    uint64_t lastRowBytes = (uint64_t(h.width) * h.bits + 7) / 8;
    // The last row may lack its padding; everything else must be there.
    if (uint64_t(h.pixelOffset) + rowSize * uint64_t(h.height - 1) + lastRowBytes > size) return GFX_E_BAD_IMAGE;
    for (int32_t row = 0; row < h.height; ++row) {
        const uint8_t* src = d + h.pixelOffset + size_t(rowSize) * size_t(row);
        int32_t y = h.topDown ? row : h.height - 1 - row;
        for (int32_t x = 0; x < h.width; ++x) {
            switch (h.bits) {
            case 1: PutIndex(img, x, y, (src[x >> 3] >> (7 - (x & 7))) & 1, pal); break;
            case 4: PutIndex(img, x, y, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, pal); break;
            case 8: PutIndex(img, x, y, src[x], pal); break;
            default: {
                uint8_t* p = img.Pixel(x, y);
                const uint8_t* s = src + size_t(x) * 3;
                p[0] = s[2], p[1] = s[1], p[2] = s[0], p[3] = 255;
            }
            }
        }
    }
    return 0;
}

// Run-length data: pixels the stream skips (deltas, early line ends) stay black. Runs that
// pass the row's end are cut there; a delta or line end past the top ends the image; data
// that ends without the end-of-bitmap mark keeps what was decoded.
GfxResult DecodeRle(const uint8_t* d, size_t size, const BmpHeader& h, const Palette& pal, CGfxImage& img) {
    const bool four = h.compression == kRle4;
    size_t pos = h.pixelOffset;
    int64_t x = 0, row = 0; // row counts from the bottom
    auto put = [&](uint32_t index) {
        if (x >= 0 && x < h.width && row < h.height) PutIndex(img, int32_t(x), h.height - 1 - int32_t(row), index, pal);
        ++x;
    };
    while (pos + 2 <= size && row < h.height) {
        uint8_t count = d[pos], value = d[pos + 1];
        pos += 2;
        if (count > 0) {
            int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, h.width - x));
            for (int64_t i = 0; i < n; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            x += count - n; // the rest of the run falls past the row's end
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (pos + 2 > size) break;
            x += d[pos];
            row += d[pos + 1];
            pos += 2;
        } else { // absolute run of value pixels, padded to a 16-bit boundary
            size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (pos + bytes > size) break;
            for (uint32_t i = 0; i < value; ++i) {
                if (x >= h.width) {
                    x += value - i;
                    break;
                }
                uint8_t b = d[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            pos += std::min(padded, size - pos);
        }
    }
    return 0;
}

} // namespace

GfxResult DecodeBmpImage(const void* data, size_t size, CGfxImage& out) {
    if (!data || size == 0) return GFX_E_INVALIDARG;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    BmpHeader h;
    if (GfxResult r = ParseHeader(d, size, h)) return r;
    Palette pal;
    ReadPalette(d, h, pal);
    CGfxImage img;
    try {
        img.width = h.width;
        img.height = h.height;
        img.rgba.assign(size_t(h.width) * size_t(h.height) * 4, 0);
        for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    GfxResult r = h.compression == kRgb ? DecodeUncompressed(d, size, h, pal, img) : DecodeRle(d, size, h, pal, img);
    if (r) return r;
    out = std::move(img);
    return 0;
}

GfxResult EncodeBmpImage(const CGfxImage& image, std::vector<uint8_t>& out) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4)
        return GFX_E_NOT_CREATED;
    size_t rowSize = ((size_t(image.width) * 24 + 31) / 8) & ~size_t(3);
    uint64_t fileSize = uint64_t(rowSize) * uint64_t(image.height) + 54;
    if (fileSize > 0xFFFFFFFFu) return GFX_E_FILE_WRITE;
    try {
        out.assign(size_t(fileSize), 0);
    } catch (const std::bad_alloc&) {
        return GFX_E_OUTOFMEMORY;
    }
    uint8_t* h = out.data();
    h[0] = 'B', h[1] = 'M';
    VXStoreLE32(h + 2, uint32_t(fileSize));
    VXStoreLE32(h + 10, 54);
    VXStoreLE32(h + 14, 40);
    VXStoreLE32(h + 18, uint32_t(image.width));
    VXStoreLE32(h + 22, uint32_t(image.height));
    VXStoreLE16(h + 26, 1);
    VXStoreLE16(h + 28, 24);
    // Rows bottom-up, blue-green-red; the padding stays zero.
    for (int32_t row = 0; row < image.height; ++row) {
        uint8_t* dst = h + 54 + rowSize * size_t(row);
        int32_t y = image.height - 1 - row;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.Pixel(x, y);
            dst[x * 3] = p[2], dst[x * 3 + 1] = p[1], dst[x * 3 + 2] = p[0];
        }
    }
    return 0;
}
