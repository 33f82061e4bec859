// Image codecs against fixtures built here from the file formats (BMP by hand, PNG and JPEG by
// the libraries' own encoders) and expectations computed from the source pixels.
#include "gfx/CGfxImageCodec.h"

#include <png.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

void Le16(Bytes& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
// A signed value passed through uint32_t keeps its two's complement bytes, so a height of -2 is
// stored as FE FF FF FF.
void Le32(Bytes& b, size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); }

// A BMP with a 40-byte (or larger) information header, palette and pixel data as given.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::vector<Rgb>& palette,
              const Bytes& pixels, uint32_t headerSize = 40, uint32_t coloursUsed = 0) {
    // The 14-byte file header comes first, then the information header, the palette at 4 bytes an
    // entry and the pixels. With a 40-byte header and 5 colours the palette is at 54 and the
    // pixels at 74.
    size_t paletteAt = 14 + headerSize;
    size_t pixelsAt = paletteAt + palette.size() * 4;
    Bytes b(pixelsAt + pixels.size(), 0);
    b[0] = 'B', b[1] = 'M';
    Le32(b, 2, uint32_t(b.size()));
    Le32(b, 10, uint32_t(pixelsAt));
    Le32(b, 14, headerSize);
    Le32(b, 18, uint32_t(width));
    Le32(b, 22, uint32_t(height));
    Le16(b, 26, 1);
    Le16(b, 28, bits);
    Le32(b, 30, compression);
    Le32(b, 46, coloursUsed);
    for (size_t i = 0; i < palette.size(); ++i) {
        b[paletteAt + i * 4] = palette[i][2];
        b[paletteAt + i * 4 + 1] = palette[i][1];
        b[paletteAt + i * 4 + 2] = palette[i][0];
    }
    std::copy(pixels.begin(), pixels.end(), b.begin() + ptrdiff_t(pixelsAt));
    return b;
}

Rgb At(const CGfxImage& img, int x, int y) {
    const uint8_t* p = img.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The last colour has three different channels, so any mix-up of channels shows in it. Index 0 is
// black, the same as pixels that a run-length stream skips.
const std::vector<Rgb> kPal = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
// These copies rely on kPal being defined above them, since objects at namespace scope in one file
// are initialised in order of definition.
const Rgb R = kPal[1], G = kPal[2], B = kPal[3], K = kPal[0], C = kPal[4];

// Expected images are written top row first, as the eye reads them.
void ExpectImage(const CGfxImage& img, const std::vector<std::vector<Rgb>>& rows) {
    // The sizes are asserted first because the loops index rows by the image's own size. A failed
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(img.height, int32_t(rows.size()));
    ASSERT_EQ(img.width, int32_t(rows[0].size()));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) EXPECT_EQ(At(img, x, y), rows[y][x]) << "pixel " << x << "," << y;
}

} // namespace

TEST(BmpDecode, EveryDepthAndCompression) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::vector<Rgb>> want;
    };
    // 1 bit, 9 wide: two bytes of bits and two of padding a row; bottom row first in the file.
    Bytes one = {0b10101010, 0b10000000, 0, 0, 0b01010101, 0b00000000, 0, 0};
    // 4 bits, 3 wide: nibbles 1 2 3, padded to 4 bytes.
    Bytes four = {0x12, 0x30, 0, 0, 0x43, 0x21, 0, 0};
    Bytes eight = {1, 2, 3, 0, 4, 0, 1, 0};
    // 24 bits, 2 wide: 6 bytes of blue-green-red and 2 of padding.
    Bytes rgb24 = {0, 0, 255, 255, 0, 0, 0, 0, 30, 20, 10, 0, 255, 0, 0, 0};
    // Run-length 8: a run, an absolute run of 3 (padded), end of line; delta, end of bitmap.
    Bytes rle8 = {2, 1, 0, 3, 2, 3, 4, 0, 0, 0, /*row 1*/ 0, 2, 3, 0, 1, 2, 0, 1};
    // Run-length 4: run of 2 alternating 1,2; absolute run of 3 nibbles 3,4,1; end; end of bitmap.
    Bytes rle4 = {2, 0x12, 0, 3, 0x34, 0x10, 0, 0, 5, 0x33, 0, 1};
    // The same 24-bit bytes serve both row orders: a negative height swaps the expected rows. In
    // the RLE8 case the delta moves 3 right and 0 up, so the one pixel of colour 2 lands at x = 3
    // and the skipped ones stay black.
    std::vector<Case> cases = {
        {"1 bit", MakeBmp(9, 2, 1, 0, {K, R}, one),
         {{K, R, K, R, K, R, K, R, K}, {R, K, R, K, R, K, R, K, R}}},
        {"4 bits", MakeBmp(3, 2, 4, 0, kPal, four), {{C, B, G}, {R, G, B}}},
        {"8 bits", MakeBmp(3, 2, 8, 0, kPal, eight), {{C, K, R}, {R, G, B}}},
        {"24 bits", MakeBmp(2, 2, 24, 0, {}, rgb24), {{C, G}, {R, B}}},
        {"24 bits top-down", MakeBmp(2, -2, 24, 0, {}, rgb24), {{R, B}, {C, G}}},
        {"RLE8", MakeBmp(5, 2, 8, 1, kPal, rle8), {{K, K, K, G, K}, {R, R, G, B, C}}},
        {"RLE4", MakeBmp(5, 2, 4, 2, kPal, rle4), {{B, B, B, B, B}, {R, G, B, C, R}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGfxImage img;
        ASSERT_EQ(DecodeBmpImage(c.file.data(), c.file.size(), img), 0);
        ExpectImage(img, c.want);
    }
}

TEST(BmpDecode, PaletteFollowsALargerInformationHeader) {
    // A 108-byte header (with colour-space fields) puts the palette at 14 + 108, not at 54.
    Bytes file = MakeBmp(2, 1, 8, 0, kPal, {3, 1, 0, 0}, 108);
    // The header bytes from 54 to 121 are zero here, so a decoder that took the palette from 54
    // would give black for indices 3 and 1 instead of blue and red.
    CGfxImage img;
    ASSERT_EQ(DecodeBmpImage(file.data(), file.size(), img), 0);
    ExpectImage(img, {{B, R}});
}

TEST(BmpDecode, HostileFilesAreRefusedOrCutNeverOverrun) {
    struct Case {
        const char* name;
        Bytes file;
        GfxResult want;
    };
    Bytes rgb = {0, 0, 255, 0};
    // The file is taken by value, so each case damages its own copy and good stays intact for the
    // others.
    auto with = [](Bytes b, size_t at, uint32_t v) { Le32(b, at, v); return b; };
    Bytes good = MakeBmp(1, 1, 24, 0, {}, rgb);
    // The good file is 58 bytes long with its pixels at 54, so an offset of 20 lands in the header
    // and a height of 50 asks for 200 bytes where 4 exist. The height 0x80000000 has no positive
    // counterpart in 32 bits. The overlong palette count is the one case accepted: one entry is
    // stored, and the pixel uses index 0.
    std::vector<Case> cases = {
        {"16 bits", MakeBmp(1, 1, 16, 0, {}, rgb), GFX_E_BAD_IMAGE},
        {"32 bits", MakeBmp(1, 1, 32, 3, {}, rgb), GFX_E_BAD_IMAGE},
        {"pixel offset 0", with(good, 10, 0), GFX_E_BAD_IMAGE},
        {"pixel offset past the data", with(good, 10, 1000), GFX_E_BAD_IMAGE},
        {"pixel offset inside the header", with(good, 10, 20), GFX_E_BAD_IMAGE},
        {"header size past the data", with(good, 14, 0x7FFFFFF0), GFX_E_BAD_IMAGE},
        {"header size too small", with(good, 14, 20), GFX_E_BAD_IMAGE},
        {"zero width", with(good, 18, 0), GFX_E_BAD_IMAGE},
        {"huge width", with(good, 18, 0x7FFFFFFF), GFX_E_BAD_IMAGE},
        {"most negative height", with(good, 22, 0x80000000), GFX_E_BAD_IMAGE},
        {"rows missing", with(good, 22, 50), GFX_E_BAD_IMAGE},
        {"top-down run-length", MakeBmp(2, -1, 8, 1, kPal, {2, 1, 0, 1}), GFX_E_BAD_IMAGE},
        {"RLE8 with 4 bits", MakeBmp(2, 1, 4, 1, kPal, {2, 1, 0, 1}), GFX_E_BAD_IMAGE},
        {"truncated", Bytes(good.begin(), good.begin() + 20), GFX_E_BAD_IMAGE},
        {"palette count past the data", with(MakeBmp(1, 1, 8, 0, {R}, {0, 0, 0, 0}), 46, 0xFFFFFFFF), 0},
    };
    for (const Case& c : cases) {
        CGfxImage img;
        EXPECT_EQ(DecodeBmpImage(c.file.data(), c.file.size(), img), c.want) << c.name;
    }
    CGfxImage img;
    EXPECT_EQ(DecodeBmpImage(nullptr, 10, img), GFX_E_INVALIDARG);
    EXPECT_EQ(DecodeBmpImage(good.data(), 0, img), GFX_E_INVALIDARG);
}

TEST(BmpDecode, RunLengthRunsAndDeltasAreKeptInsideTheImage) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::vector<Rgb>> want;
    };
    // The streams draw into a 3 by 2 image from the bottom row up. In the long absolute run all
    // five indices and the padding byte must be consumed although only three fit, or the leftover
    // 4, 1 would be read as a new run. In the cut absolute run four indices are promised and two
    // are present, and the expected row shows neither of the two.
    std::vector<Case> cases = {
        // A run of 200 in a row of 3 fills the row and nothing more.
        {"long run", {200, 1, 0, 0, 1, 2, 0, 1}, {{G, K, K}, {R, R, R}}},
        // An absolute run longer than the row.
        {"long absolute run", {0, 5, 1, 2, 3, 4, 1, 0, 0, 1}, {{K, K, K}, {R, G, B}}},
        // A delta past the top ends the image; a delta past the right edge writes nothing.
        {"delta past the top", {1, 2, 0, 2, 0, 9, 1, 3}, {{K, K, K}, {G, K, K}}},
        {"delta past the right edge", {0, 2, 7, 0, 2, 1, 0, 0, 1, 3}, {{B, K, K}, {K, K, K}}},
        // Data ending in the middle of an absolute run or a delta keeps what came before.
        {"cut absolute run", {1, 3, 0, 4, 1, 2}, {{K, K, K}, {B, K, K}}},
        {"cut delta", {1, 3, 0, 2, 1}, {{K, K, K}, {B, K, K}}},
        {"index past the palette", {2, 200, 0, 1}, {{K, K, K}, {K, K, K}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = MakeBmp(3, 2, 8, 1, kPal, c.stream);
        CGfxImage img;
        ASSERT_EQ(DecodeBmpImage(file.data(), file.size(), img), 0);
        ExpectImage(img, c.want);
    }
}

TEST(BmpEncode, RowsArePaddedAndReadBack) {
    CGfxImage img;
    img.width = 3;
    img.height = 2;
    // Alpha is 255 throughout because the 24-bit file does not store it: the comparison after
    // reading back needs the decoder to fill in 255.
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    Bytes file;
    ASSERT_EQ(EncodeBmpImage(img, file), 0);
    ASSERT_EQ(file.size(), 54u + 2 * 12); // 9 bytes of pixels and 3 of padding a row
    EXPECT_EQ(file[28], 24);
    // Bottom-up, blue-green-red: the file's first row is the image's last.
    EXPECT_EQ((Bytes{file[54], file[55], file[56]}), (Bytes{3, 2, 1}));
    CGfxImage back;
    ASSERT_EQ(DecodeBmpImage(file.data(), file.size(), back), 0);
    EXPECT_EQ(back.rgba, img.rgba);
    CGfxImage empty;
    EXPECT_EQ(EncodeBmpImage(empty, file), GFX_E_NOT_CREATED);
}

namespace {

// A PNG written by libpng itself from raw sample rows.
struct PngSpec {
    int width = 0, height = 0, bitDepth = 8, colourType = 0;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> trans;
    // Each row holds samples as PNG stores them: packed from the high bits down when below 8 bits
    // a sample, and high byte first at 16.
    std::vector<Bytes> rows;
};

// libpng calls this for each piece of output. The pointer it hands back is the Bytes given to
// png_set_write_fn, so that vector must outlive the writing.
void AppendBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

PngSpec Spec(int width, int height, int bitDepth, int colourType) {
    PngSpec s;
    s.width = width, s.height = height, s.bitDepth = bitDepth, s.colourType = colourType;
    return s;
}

Bytes WritePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // As no error handler was passed in, libpng reports an error by jumping back here, where
    // setjmp then returns non-zero. The structures are freed and an empty file is returned.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the fixture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and transparency must be set before png_write_info, which writes their chunks
    // ahead of the image data.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trans.empty()) png_set_tRNS(png, info, s.trans.data(), int(s.trans.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng takes non-const row pointers, hence the cast. They refer to the rows in s, and
    // png_write_image goes through them once per pass when the image is interlaced.
    for (const Bytes& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

using Rgba = std::array<uint8_t, 4>;

void ExpectRgba(const CGfxImage& img, const std::vector<Rgba>& want) {
    ASSERT_EQ(size_t(img.width) * img.height, want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const uint8_t* p = img.rgba.data() + i * 4;
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), want[i]) << "pixel " << i;
    }
}

} // namespace

TEST(PngDecode, PaletteWithTransparencyBecomesAlpha) {
    PngSpec s = Spec(3, 1, 8, PNG_COLOR_TYPE_PALETTE);
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.trans = {0, 128}; // the third entry has none: opaque
    s.rows = {{0, 1, 2}};
    Bytes file = WritePng(s);
    CGfxImage img;
    ASSERT_EQ(DecodePngImage(file.data(), file.size(), img), 0);
    ExpectRgba(img, {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}});
}

TEST(PngDecode, GreyAlphaSixteenBitAndLowDepthGrey) {
    PngSpec ga = Spec(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA);
    ga.rows = {{10, 200, 250, 7}};
    PngSpec rgb16 = Spec(1, 2, 16, PNG_COLOR_TYPE_RGB);
    // The sample 0x00FF tells two ways of reducing 16 bits apart: keeping the high byte gives 0,
    // while rounding 255 / 257 gives 1.
    rgb16.rows = {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01}, {0x00, 0xFF, 0x80, 0x00, 0x7F, 0xFF}};
    PngSpec grey2 = Spec(4, 1, 2, PNG_COLOR_TYPE_GRAY);
    grey2.rows = {{0b00011011}}; // levels 0, 1, 2, 3 scale to 0, 85, 170, 255
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<Rgba> want;
    };
    const Case cases[] = {
        {"grey with alpha", ga, {{10, 10, 10, 200}, {250, 250, 250, 7}}},
        {"16-bit RGB keeps the high bytes", rgb16, {{0x12, 0xAB, 0xFF, 255}, {0x00, 0x80, 0x7F, 255}}},
        {"2-bit grey", grey2, {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = WritePng(c.spec);
        CGfxImage img;
        ASSERT_EQ(DecodePngImage(file.data(), file.size(), img), 0);
        ExpectRgba(img, c.want);
    }
}

TEST(PngDecode, InterlacedMatchesTheSamePixelsWrittenPlain) {
    // Neither side is a multiple of the 8-pixel Adam7 tile, so the passes meet partial tiles at
    // the right and bottom edges.
    PngSpec s = Spec(13, 11, 8, PNG_COLOR_TYPE_RGB);
    std::vector<Rgba> want;
    for (int y = 0; y < s.height; ++y) {
        Bytes row;
        for (int x = 0; x < s.width; ++x) {
            // Red reaches 12 * 19 + 10 = 238 and green 230, so neither wraps. Green identifies the
            // row and red then the column, so a pixel put in the wrong place by a pass is noticed.
            uint8_t r = uint8_t(x * 19 + y), g = uint8_t(y * 23), b = uint8_t(x ^ (y * 7));
            row.insert(row.end(), {r, g, b});
            want.push_back({r, g, b, 255});
        }
        s.rows.push_back(row);
    }
    s.interlaced = true;
    Bytes file = WritePng(s);
    CGfxImage img;
    ASSERT_EQ(DecodePngImage(file.data(), file.size(), img), 0);
    ExpectRgba(img, want);
}

TEST(PngDecode, DamagedDataIsRefused) {
    PngSpec s = Spec(4, 4, 8, PNG_COLOR_TYPE_GRAY);
    s.rows.assign(4, Bytes{1, 2, 3, 4});
    Bytes file = WritePng(s);
    // One image serves every failed decode, so the width check at the end covers all of them.
    CGfxImage img;
    // The first cut leaves the 8-byte signature alone, and the second ends inside the header
    // chunk, which runs from 8 to 33. The closing chunk takes 12 bytes, so dropping 13 also
    // removes the last checksum byte of the chunk before it.
    for (size_t cut : {size_t(8), size_t(20), file.size() - 13}) {
        EXPECT_EQ(DecodePngImage(file.data(), cut, img), GFX_E_BAD_IMAGE) << "cut at " << cut;
    }
    Bytes flipped = file;
    flipped[40] ^= 0xFF; // inside the image data chunk: its checksum fails
    EXPECT_EQ(DecodePngImage(flipped.data(), flipped.size(), img), GFX_E_BAD_IMAGE);
    EXPECT_EQ(img.width, 0); // the output is untouched by a failed decode
}

TEST(PngEncode, WrittenFilesReadBackAsRgb) {
    CGfxImage img;
    img.width = 5;
    img.height = 3;
    for (int i = 0; i < 15; ++i) img.rgba.insert(img.rgba.end(), {uint8_t(i * 17), uint8_t(255 - i), uint8_t(i), 255});
    Bytes file;
    ASSERT_EQ(EncodePngImage(img, file), 0);
    ASSERT_EQ(DetectImageType(file.data(), file.size()), CGfxImageType::Png);
    CGfxImage back;
    ASSERT_EQ(DecodeImageData(file.data(), file.size(), back), 0);
    EXPECT_EQ(back.rgba, img.rgba);
}

namespace {

Bytes WriteJpeg(int width, int height, int components, const Bytes& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no failure path follows.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // Starting from null makes jpeg_mem_dest allocate the buffer and enlarge it as needed. It
    // belongs to the caller, and jpeg_destroy_compress does not release it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so it is set first. The quality and sampling factors
    // come after, because this call would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) // no chroma subsampling: sharp colour edges survive
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress, and the copy must be made before
    // the free.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

} // namespace

TEST(JpegDecode, ColourAndGreyDataDecodeCloseToTheSource) {
    const int w = 16, h = 8;
    Bytes rgb, grey;
    // Red stops at 240, green at 224 and grey at 15 * 8 + 7 * 4 = 148, so nothing wraps and the
    // gradients stay smooth, which JPEG keeps closely.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb.insert(rgb.end(), {uint8_t(x * 16), uint8_t(y * 32), 128});
            grey.push_back(uint8_t(x * 8 + y * 4));
        }
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        Bytes file = WriteJpeg(w, h, components, components == 3 ? rgb : grey);
        CGfxImage img;
        // JPEG data is detected as Other, so that value does not mean undecodable: DecodeImageData
        // still reads it.
        ASSERT_EQ(DetectImageType(file.data(), file.size()), CGfxImageType::Other);
        ASSERT_EQ(DecodeImageData(file.data(), file.size(), img), 0);
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 3; ++c) {
                int source = components == 3 ? rgb[i * 3 + c] : grey[i];
                EXPECT_NEAR(img.rgba[i * 4 + c], source, 8) << "pixel " << i << " channel " << c;
            }
    }
}

TEST(JpegDecode, DataOfNoKnownKindIsRefused) {
    const char text[] = "GIF89a is not read here, nor is plain text";
    CGfxImage img;
    EXPECT_EQ(DecodeImageData(text, sizeof text, img), GFX_E_BAD_IMAGE);
    // A JPEG start marker and the first byte of the next marker, with nothing after.
    const Bytes cut = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(DecodeImageData(cut.data(), cut.size(), img), GFX_E_BAD_IMAGE);
}
