#include "resources/VXTTFont.h"

#include "gfx/CGfxContext.h"
#include "gfx/CGfxPixel.h"
#include "gfx/CGfxSurface.h"
#include "resources/VXDataStream.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

FT_Library g_library = nullptr;
int g_users = 0;

constexpr float kItalicShear = 0.207f;

inline int32_t Floor26(FT_Pos v) { return static_cast<int32_t>((v & -64) / 64); }
inline int32_t Ceil26(FT_Pos v) { return static_cast<int32_t>(((v + 63) & -64) / 64); }

enum : uint32_t { kStoredBitmap = 0x01, kStoredPixmap = 0x02, kStoredMetrics = 0x10 };
// The style bits that change a glyph's images and metrics (underline is drawn across the line).
constexpr uint32_t kGlyphStyle = TTF_STYLE_BOLD | TTF_STYLE_ITALIC;

// One rendered glyph image: 1 byte a pixel (0/1 for the bitmap, coverage for the pixmap).
struct GlyphImage {
    int32_t rows = 0, width = 0, pitch = 0;
    std::vector<uint8_t> buffer;
};

} // namespace

struct VXGlyphSlot {
    uint32_t stored = 0;
    uint32_t index = 0;
    GlyphImage bitmap, pixmap;
    int32_t minx = 0, maxx = 0, miny = 0, maxy = 0, yoffset = 0, advance = 0;
    uint16_t cached = 0;
    uint32_t style = 0; // the style the images were made in

    void Flush() {
        stored = 0;
        bitmap = GlyphImage();
        pixmap = GlyphImage();
    }
};

// Glyphs of codes from 256 up, by code and glyph style, the most recently used first.
class VXWideGlyphCache {
public:
    // The slot of a code in a style; a new one (counted in *loads) is empty.
    VXGlyphSlot& Slot(VXChar code, uint32_t style, uint32_t* loads) {
        const uint32_t key = Key(code, style);
        auto found = index_.find(key);
        if (found != index_.end()) {
            order_.splice(order_.begin(), order_, found->second);
            return order_.front();
        }
        if (order_.size() >= VXTTFont::kWideGlyphCapacity) {
            // The slot used longest ago is emptied and reused.
            auto last = std::prev(order_.end());
            index_.erase(Key(last->cached, last->style));
            last->Flush();
            order_.splice(order_.begin(), order_, last);
        } else {
            order_.emplace_front();
        }
        VXGlyphSlot& slot = order_.front();
        slot.cached = code;
        slot.style = style & kGlyphStyle;
        index_.emplace(key, order_.begin());
        ++*loads;
        return slot;
    }
    uint32_t Count() const { return static_cast<uint32_t>(order_.size()); }

private:
    static uint32_t Key(VXChar code, uint32_t style) { return uint32_t(code) | (style & kGlyphStyle) << 16; }
    std::list<VXGlyphSlot> order_;
    std::unordered_map<uint32_t, std::list<VXGlyphSlot>::iterator> index_;
};

struct VXFontRecord {
    FT_Face face = nullptr;
    int32_t height = 0, ascent = 0, descent = 0, lineskip = 0;
    uint32_t style = 0;
    int32_t glyphOverhang = 0;
    float glyphItalics = 0;
    int32_t underlineOffset = 0, underlineHeight = 1;
    VXGlyphSlot* current = nullptr;
    VXGlyphSlot cache[256];
    VXWideGlyphCache wide;
    DataStream* stream = nullptr;
    uint32_t streamOwned = 0;
    FT_StreamRec ftStream{};
    uint32_t wideLoads = 0;
    // Work surfaces of blended drawing, kept between calls and grown when a text needs more.
    std::unique_ptr<CGfxSurface> workColour, workAlpha;
    CGfxContext* workContext = nullptr;
    // Coverage 0 to 255 as grey pixels of the display's format, and the blit weight each grey
    // pixel gives (kSkipPixel: the target pixel stays).
    uint16_t grey[256] = {};
    uint8_t weight[256] = {};
    uint32_t greyFormat = 0;
    // The blit weight of each pixel of the text box being drawn, row after row.
    std::vector<uint8_t> weights;
    // The glyphs of the texts last measured or drawn, with their pen positions: text is usually
    // measured and then drawn as it stands (a bubble measures all its lines, then draws them),
    // and drawing reuses the places instead of walking the text, kerning and all, again. An
    // entry holds while no glyph slot was emptied (generation) or made (wide loads) since.
    struct Placed {
        const VXGlyphSlot* glyph;
        int32_t at;
    };
    struct PlacedText {
        std::u16string text;
        uint32_t style = 0, loads = 0, generation = 0; // generation 0: never valid
        int32_t width = 0;
        std::vector<Placed> glyphs;
    };
    static constexpr uint32_t kPlacedTexts = 8;
    PlacedText placedTexts[kPlacedTexts];
    uint32_t placedNext = 0;
    uint32_t placeGeneration = 1;

    void ForgetPlaces() {
        if (++placeGeneration == 0)
            placeGeneration = 1;
    }

    int32_t ItalicWidening() const { return static_cast<int32_t>(std::ceil(glyphItalics)); }
};

uint32_t TTFontInit() {
    if (g_users == 0) {
        if (FT_Init_FreeType(&g_library) != 0) {
            g_library = nullptr;
            return TTF_E_INIT;
        }
    }
    ++g_users;
    return TTF_OK;
}

void TTFontQuit() {
    if (g_users > 0 && --g_users == 0) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

namespace {

// FreeType's stream callback: a count of 0 asks for a seek only (0 means it worked); any
// other count is a read that answers the bytes delivered.
unsigned long StreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* source = static_cast<DataStream*>(stream->descriptor.pointer);
    if (offset > 0x7FFFFFFFul)
        return count ? 0 : 1;
    if (source->Seek(static_cast<int32_t>(offset), 0) < 0)
        return count ? 0 : 1;
    if (count == 0)
        return 0;
    return source->Read(buffer, 1, static_cast<uint32_t>(count));
}

// Copies FreeType's rendered bitmap into an image widened by `extra` columns; mono images
// become 0/1, grey ones keep their coverage.
bool CopyBitmap(const FT_Bitmap& src, bool wantMono, int32_t extra, GlyphImage& out) {
    out.rows = static_cast<int32_t>(src.rows);
    out.width = static_cast<int32_t>(src.width) + extra;
    out.pitch = out.width;
    out.buffer.assign(size_t(out.rows) * size_t(out.pitch), 0);
    for (int32_t r = 0; r < out.rows; ++r) {
        const uint8_t* row = src.buffer + ptrdiff_t(r) * src.pitch;
        uint8_t* dst = out.buffer.data() + size_t(r) * size_t(out.pitch);
        for (uint32_t c = 0; c < src.width; ++c) {
            uint8_t v;
            if (src.pixel_mode == FT_PIXEL_MODE_MONO)
                v = ((row[c >> 3] >> (7 - (c & 7))) & 1) ? (wantMono ? 1 : 255) : 0;
            else if (src.pixel_mode == FT_PIXEL_MODE_GRAY)
                v = wantMono ? (row[c] >= 128 ? 1 : 0) : row[c];
            else
                return false;
            dst[c] = v;
        }
    }
    return true;
}

// Synthetic bold: each pixel is smeared to the right over the overhang.
void Embolden(GlyphImage& image, int32_t overhang) {
    if (overhang <= 0)
        return;
    for (int32_t r = 0; r < image.rows; ++r) {
        uint8_t* row = image.buffer.data() + size_t(r) * size_t(image.pitch);
        for (int32_t c = image.width - 1; c >= 0; --c)
            for (int32_t k = 1; k <= overhang && c - k >= 0; ++k)
                row[c] = std::max(row[c], row[c - k]);
    }
}

uint32_t LoadGlyph(VXFontRecord& font, VXGlyphSlot& slot, VXChar code, uint32_t want) {
    FT_Face face = font.face;
    if (!(slot.stored & (kStoredMetrics | kStoredBitmap | kStoredPixmap)))
        slot.index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, slot.index, FT_LOAD_DEFAULT) != 0)
        return TTF_E_GLYPH;
    FT_GlyphSlot glyph = face->glyph;
    const FT_Glyph_Metrics& m = glyph->metrics;
    if ((want & kStoredMetrics) && !(slot.stored & kStoredMetrics)) {
        if (FT_IS_SCALABLE(face)) {
            slot.minx = Floor26(m.horiBearingX);
            slot.maxx = slot.minx + Ceil26(m.width);
            slot.maxy = Floor26(m.horiBearingY);
            slot.miny = slot.maxy - Ceil26(m.height);
            slot.yoffset = font.ascent - slot.maxy;
            slot.advance = Ceil26(m.horiAdvance);
        } else {
            slot.minx = Floor26(m.horiBearingX);
            slot.maxx = slot.minx + Ceil26(m.horiAdvance);
            slot.maxy = Floor26(m.horiBearingY);
            slot.miny = slot.maxy - Ceil26(m.height);
            slot.yoffset = 0;
            slot.advance = Ceil26(m.horiAdvance);
        }
        if (font.style & TTF_STYLE_BOLD)
            slot.maxx += font.glyphOverhang;
        if (font.style & TTF_STYLE_ITALIC)
            slot.maxx += font.ItalicWidening();
        slot.stored |= kStoredMetrics;
    }
    for (uint32_t part : {kStoredBitmap, kStoredPixmap}) {
        if (!(want & part) || (slot.stored & part))
            continue;
        if (FT_Load_Glyph(face, slot.index, FT_LOAD_DEFAULT) != 0)
            return TTF_E_GLYPH;
        glyph = face->glyph;
        bool italic = (font.style & TTF_STYLE_ITALIC) != 0;
        if (italic && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Matrix shear;
            shear.xx = 1 << 16;
            shear.xy = static_cast<FT_Fixed>(kItalicShear * (1 << 16));
            shear.yx = 0;
            shear.yy = 1 << 16;
            FT_Outline_Transform(&glyph->outline, &shear);
        }
        bool mono = part == kStoredBitmap;
        if (FT_Render_Glyph(glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return TTF_E_GLYPH;
        int32_t extra = 0;
        if (font.style & TTF_STYLE_BOLD)
            extra += font.glyphOverhang;
        if (italic)
            extra += font.ItalicWidening();
        GlyphImage& image = mono ? slot.bitmap : slot.pixmap;
        if (!CopyBitmap(glyph->bitmap, mono, extra, image))
            return TTF_E_GLYPH;
        if (font.style & TTF_STYLE_BOLD)
            Embolden(image, font.glyphOverhang);
        slot.stored |= part;
    }
    return TTF_OK;
}

// Chooses the slot for a code and loads what is missing of it.
uint32_t FindGlyph(VXFontRecord& font, VXChar code, uint32_t want) {
    VXGlyphSlot* slot;
    if (code < 256) {
        slot = &font.cache[code];
        // Images made in another style are stale.
        if (slot->stored && ((slot->style ^ font.style) & kGlyphStyle)) {
            slot->Flush();
            font.ForgetPlaces();
        }
        slot->cached = code;
        slot->style = font.style & kGlyphStyle;
    } else {
        slot = &font.wide.Slot(code, font.style, &font.wideLoads);
    }
    font.current = slot;
    if ((slot->stored & want) == want)
        return TTF_OK;
    return LoadGlyph(font, *slot, code, want);
}

// One code unit of a text, the way drawing and measuring both walk it: byte-order marks switch
// the order of the following code units and give no glyph (*glyph stays null); otherwise
// *glyph is the glyph and *at its pen position after kerning, and the pen moves on.
uint32_t StepText(VXFontRecord& font, VXTextRun& run, VXChar code, uint32_t want, const VXGlyphSlot** glyph,
                  int32_t* at) {
    *glyph = nullptr;
    if (code == 0xFEFF) {
        run.swapped = false;
        return TTF_OK;
    }
    if (code == 0xFFFE) {
        run.swapped = true;
        return TTF_OK;
    }
    if (run.swapped)
        code = static_cast<VXChar>((code << 8) | (code >> 8));
    uint32_t result = FindGlyph(font, code, want);
    if (result != TTF_OK)
        return result;
    const VXGlyphSlot& g = *font.current;
    if (run.previous && g.index && FT_HAS_KERNING(font.face)) {
        FT_Vector delta;
        if (FT_Get_Kerning(font.face, run.previous, g.index, FT_KERNING_DEFAULT, &delta) == 0)
            run.x += static_cast<int32_t>(delta.x >> 6);
    }
    *glyph = &g;
    *at = run.x;
    run.x += g.advance;
    if (font.style & TTF_STYLE_BOLD)
        run.x += font.glyphOverhang;
    run.previous = g.index;
    return TTF_OK;
}

template <class Visit> uint32_t WalkText(VXFontRecord& font, const VXChar* text, uint32_t want, Visit&& visit) {
    VXTextRun run;
    for (const VXChar* p = text; *p; ++p) {
        const VXGlyphSlot* glyph;
        int32_t at = 0;
        uint32_t result = StepText(font, run, *p, want, &glyph, &at);
        if (result != TTF_OK)
            return result;
        if (glyph)
            visit(*glyph, at);
    }
    return TTF_OK;
}

// Walks a text as measuring does, loading what `want` asks of each glyph and keeping the glyphs
// with their pen positions; the failure of the first glyph that failed. The places are kept
// for drawing unless a new wide glyph may have emptied one of their slots on the way.
uint32_t PlaceText(VXFontRecord& font, const VXChar* text, uint32_t want, int32_t* width,
                   const VXFontRecord::PlacedText** placedOut = nullptr) {
    VXFontRecord::PlacedText& placed = font.placedTexts[font.placedNext];
    font.placedNext = (font.placedNext + 1) % VXFontRecord::kPlacedTexts;
    placed.generation = 0;
    placed.glyphs.clear();
    const uint32_t wideBefore = font.wide.Count(), loadsBefore = font.wideLoads;
    const int32_t bold = (font.style & TTF_STYLE_BOLD) ? font.glyphOverhang : 0;
    VXTextRun run;
    for (const VXChar* p = text; p && *p; ++p) {
        const VXGlyphSlot* glyph;
        int32_t at = 0;
        if (uint32_t result = StepText(font, run, *p, want, &glyph, &at); result != TTF_OK)
            return result;
        if (glyph) {
            run.minx = std::min(run.minx, at + glyph->minx);
            run.maxx = std::max(run.maxx, at + bold + std::max(glyph->advance, glyph->maxx));
            placed.glyphs.push_back({glyph, at});
        }
    }
    *width = run.Width();
    if (placedOut)
        *placedOut = &placed;
    if (wideBefore + (font.wideLoads - loadsBefore) <= VXTTFont::kWideGlyphCapacity) {
        placed.text.assign(text ? text : u"");
        placed.style = font.style;
        placed.loads = font.wideLoads;
        placed.width = *width;
        placed.generation = font.placeGeneration;
    }
    return TTF_OK;
}

// The kept places of this text in the font's current style, if they still hold.
const VXFontRecord::PlacedText* FindPlaces(const VXFontRecord& font, const VXChar* text) {
    if (!text)
        return nullptr;
    for (const VXFontRecord::PlacedText& placed : font.placedTexts)
        if (placed.generation == font.placeGeneration && placed.style == font.style &&
            placed.loads == font.wideLoads && placed.text == text)
            return &placed;
    return nullptr;
}

// Rows of the underline inside the line box.
void UnderlineRows(const VXFontRecord& font, int32_t* first, int32_t* count) {
    int32_t top = font.ascent - font.underlineOffset - 1;
    int32_t height = std::max(font.underlineHeight, 1);
    top = std::clamp(top, 0, std::max(font.height - height, 0));
    *first = top;
    *count = std::min(height, font.height - top);
}

constexpr uint8_t kSkipPixel = 0xFF;

// The weights the alpha blit gives grey pixels at full opacity: green at or above the first
// level that weighs 32 copies, a zero pixel leaves the target, the rest blend in 32nds.
template <class F> void MakeWeights(const uint16_t* grey, uint8_t* weight) {
    uint32_t least = 0;
    for (uint32_t g = 1u << 5; g <= F::kGreen; g += 1u << 5)
        if (operators::AlphaOpacityNone::Weight<F>(g, 255) == 32) {
            least = g;
            break;
        }
    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t a = grey[c];
        if (least && (a & F::kGreen) >= least) {
            weight[c] = 32;
            continue;
        }
        const uint32_t w = operators::AlphaOpacityNone::Weight<F>(a, 255);
        weight[c] = w == 0xFFFFFFFFu ? kSkipPixel : uint8_t(w);
    }
}

// One pixel of the blit: a weight of 32 gives the colour itself, kSkipPixel the target's own
// value; written without branches, since covered and uncovered pixels alternate too often to
// predict.
template <class F> inline uint16_t BlendPixel(uint16_t colour, uint16_t old, uint32_t w) {
    const uint16_t mixed = GfxBlend<F>(colour, old, w > 32 ? 0 : w);
    return w == kSkipPixel ? old : mixed;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i BlendChannel(__m256i s, __m256i dc, __m256i weight) {
    return _mm256_add_epi16(dc, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(s, dc), weight), 5));
}

// Sixteen pixels of BlendPixel at once: each channel apart in 16-bit lanes, where
// d + ((s - d) * w >> 5) cannot overflow (channels are at most 63, weights at most 255).
template <class F>
__attribute__((target("avx2"))) void BlendRowAvx2(uint16_t* d, const uint8_t* w, int32_t count, uint16_t colour) {
    constexpr uint32_t kBlueBits = 5, kGreenShift = 5;
    const __m256i skip = _mm256_set1_epi16(kSkipPixel);
    const __m256i blueMask = _mm256_set1_epi16((1 << kBlueBits) - 1);
    const __m256i greenMask = _mm256_set1_epi16((1 << F::kGreenBits) - 1);
    const __m256i redMask = _mm256_set1_epi16((1 << F::kRedBits) - 1);
    const __m256i sBlue = _mm256_set1_epi16(colour & ((1 << kBlueBits) - 1));
    const __m256i sGreen = _mm256_set1_epi16((colour >> kGreenShift) & ((1 << F::kGreenBits) - 1));
    const __m256i sRed = _mm256_set1_epi16((colour >> F::kRedShift) & ((1 << F::kRedBits) - 1));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i weight = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)));
        const __m256i kept = _mm256_cmpeq_epi16(weight, skip);
        if (_mm256_movemask_epi8(kept) == -1)
            continue;
        const __m256i blue = BlendChannel(sBlue, _mm256_and_si256(old, blueMask), weight);
        const __m256i green =
            BlendChannel(sGreen, _mm256_and_si256(_mm256_srli_epi16(old, kGreenShift), greenMask), weight);
        const __m256i red = BlendChannel(sRed, _mm256_and_si256(_mm256_srli_epi16(old, F::kRedShift), redMask), weight);
        const __m256i mixed = _mm256_or_si256(
            _mm256_or_si256(blue, _mm256_slli_epi16(green, kGreenShift)), _mm256_slli_epi16(red, F::kRedShift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(mixed, old, kept));
    }
    for (; i < count; ++i)
        d[i] = BlendPixel<F>(colour, d[i], w[i]);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx512f,avx512bw"))) inline __m512i BlendChannel512(__m512i s, __m512i dc, __m512i weight) {
    return _mm512_add_epi16(dc, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(s, dc), weight), 5));
}

// BlendRowAvx2 thirty-two pixels a step, the row's end through a mask instead of pixel by pixel.
template <class F>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void BlendRowAvx512(uint16_t* d, const uint8_t* w, int32_t count,
                                                                 uint16_t colour) {
    constexpr uint32_t kBlueBits = 5, kGreenShift = 5;
    const __m512i skip = _mm512_set1_epi16(kSkipPixel);
    const __m512i blueMask = _mm512_set1_epi16((1 << kBlueBits) - 1);
    const __m512i greenMask = _mm512_set1_epi16((1 << F::kGreenBits) - 1);
    const __m512i redMask = _mm512_set1_epi16((1 << F::kRedBits) - 1);
    const __m512i sBlue = _mm512_set1_epi16(colour & ((1 << kBlueBits) - 1));
    const __m512i sGreen = _mm512_set1_epi16((colour >> kGreenShift) & ((1 << F::kGreenBits) - 1));
    const __m512i sRed = _mm512_set1_epi16((colour >> F::kRedShift) & ((1 << F::kRedBits) - 1));
    for (int32_t i = 0; i < count; i += 32) {
        const int32_t n = std::min(32, count - i);
        const __mmask32 part = n == 32 ? ~__mmask32(0) : (__mmask32(1) << n) - 1;
        const __m512i weight = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(part, w + i));
        const __mmask32 drawn = _mm512_mask_cmpneq_epi16_mask(part, weight, skip);
        if (!drawn)
            continue;
        const __m512i old = _mm512_maskz_loadu_epi16(part, d + i);
        const __m512i blue = BlendChannel512(sBlue, _mm512_and_si512(old, blueMask), weight);
        const __m512i green =
            BlendChannel512(sGreen, _mm512_and_si512(_mm512_srli_epi16(old, kGreenShift), greenMask), weight);
        const __m512i red =
            BlendChannel512(sRed, _mm512_and_si512(_mm512_srli_epi16(old, F::kRedShift), redMask), weight);
        const __m512i mixed = _mm512_or_si512(_mm512_or_si512(blue, _mm512_slli_epi16(green, kGreenShift)),
                                              _mm512_slli_epi16(red, F::kRedShift));
        _mm512_mask_storeu_epi16(d + i, drawn, mixed);
    }
}

// Rows of a glyph laid into the weights: each covered pixel takes the weight of its coverage,
// 64 pixels a step with the 256 weights looked up as two 128-entry byte tables. Row r of the
// glyph (src + r * srcPitch, count pixels) goes to dst + r * dstPitch.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ComposeRowsVbmi(uint8_t* dst, size_t dstPitch,
                                                                            const uint8_t* src, size_t srcPitch,
                                                                            int32_t rows, int32_t count,
                                                                            const uint8_t* weight) {
    const __m512i w0 = _mm512_loadu_si512(weight), w1 = _mm512_loadu_si512(weight + 64);
    const __m512i w2 = _mm512_loadu_si512(weight + 128), w3 = _mm512_loadu_si512(weight + 192);
    for (int32_t row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch)
        for (int32_t i = 0; i < count; i += 64) {
            const int32_t n = std::min(64, count - i);
            const __mmask64 part = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
            const __m512i c = _mm512_maskz_loadu_epi8(part, src + i);
            const __m512i low = _mm512_permutex2var_epi8(w0, c, w1);
            const __m512i high = _mm512_permutex2var_epi8(w2, c, w3);
            const __m512i w = _mm512_mask_blend_epi8(_mm512_movepi8_mask(c), low, high);
            _mm512_mask_storeu_epi8(dst + i, _mm512_test_epi8_mask(c, c), w);
        }
}

const bool kHaveAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vl");
const bool kHaveVbmi = kHaveAvx512 && __builtin_cpu_supports("avx512vbmi");
#endif

// The text colour laid over the target through the weights of its pixels, pixel for pixel as
// the alpha blit of a plain colour surface through the grey surface would.
template <class F>
void BlendWeights(const CGfxLockInfo& lock, int32_t x, int32_t y, const uint8_t* weights, size_t pitch,
                  int32_t width, int32_t height, uint16_t colour) {
    auto* bits = reinterpret_cast<uint8_t*>(lock.bits);
    const ptrdiff_t step = lock.xPitch;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* w = weights + size_t(row) * pitch;
        uint8_t* line = bits + ptrdiff_t(y + row) * lock.yPitch + ptrdiff_t(x) * step;
        if (step == 2) {
            uint16_t* d = reinterpret_cast<uint16_t*>(line);
#if defined(__x86_64__)
            if (kHaveAvx512) {
                BlendRowAvx512<F>(d, w, width, colour);
                continue;
            }
            if (kHaveAvx2) {
                BlendRowAvx2<F>(d, w, width, colour);
                continue;
            }
#endif
            for (int32_t col = 0; col < width; ++col)
                d[col] = BlendPixel<F>(colour, d[col], w[col]);
        } else {
            for (int32_t col = 0; col < width; ++col) {
                auto* d = reinterpret_cast<uint16_t*>(line + ptrdiff_t(col) * step);
                *d = BlendPixel<F>(colour, *d, w[col]);
            }
        }
    }
}

} // namespace

uint32_t VXTTFont::Open(const VXChar* path, int32_t pointSize) {
    Close();
    if (g_users == 0 || !g_library)
        return TTF_E_NOT_INITIALISED;
    auto stream = std::make_unique<FileDataStream>();
    if (!stream->Open(path, 0x8000))
        return TTF_E_OPEN;
    if (stream->Seek(0, 0) != 0)
        return TTF_E_POSITION;
    auto font = std::make_unique<VXFontRecord>();
    if (stream->Seek(0, 2) < 0)
        return TTF_E_POSITION;
    int32_t size = stream->Tell();
    if (size <= 0 || stream->Seek(0, 0) != 0)
        return TTF_E_POSITION;
    font->stream = stream.release();
    font->streamOwned = 1;
    font->ftStream.descriptor.pointer = font->stream;
    font->ftStream.read = StreamRead;
    font->ftStream.size = static_cast<unsigned long>(size);
    font->ftStream.pos = 0;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &font->ftStream;
    m_font = font.release();
    FT_Error error = FT_Open_Face(g_library, &args, 0, &m_font->face);
    if (error != 0) {
        m_font->face = nullptr;
        // Anything but a shortage of memory means the file holds no usable face.
        uint32_t code = error == FT_Err_Out_Of_Memory ? TTF_E_FACE : TTF_E_BAD_FACE;
        Close();
        return code;
    }
    FT_Face face = m_font->face;
    if (pointSize <= 0)
        pointSize = 1;
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pointSize) * 64, 72, 72) != 0) {
            Close();
            return TTF_E_FACE_SIZE;
        }
        FT_Fixed scale = face->size->metrics.y_scale;
        m_font->ascent = Ceil26(FT_MulFix(face->ascender, scale));
        m_font->descent = Floor26(FT_MulFix(face->descender, scale));
        m_font->height = m_font->ascent - m_font->descent + 1;
        m_font->lineskip = Ceil26(FT_MulFix(face->height, scale));
        m_font->underlineOffset = Floor26(FT_MulFix(face->underline_position, scale));
        m_font->underlineHeight = Floor26(FT_MulFix(face->underline_thickness, scale));
    } else {
        // A bitmap face: the strike nearest the asked size.
        if (face->num_fixed_sizes <= 0) {
            Close();
            return TTF_E_FACE_SIZE;
        }
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - pointSize) <
                std::abs(face->available_sizes[best].height - pointSize))
                best = i;
        if (FT_Select_Size(face, best) != 0) {
            Close();
            return TTF_E_FACE_SIZE;
        }
        m_font->ascent = face->available_sizes[best].height;
        m_font->descent = 0;
        m_font->height = face->available_sizes[best].height;
        m_font->lineskip = m_font->height;
        m_font->underlineOffset = Floor26(face->underline_position);
        m_font->underlineHeight = Floor26(face->underline_thickness);
    }
    if (m_font->height <= 0) {
        Close();
        return TTF_E_FACE_METRICS;
    }
    if (m_font->underlineHeight < 1)
        m_font->underlineHeight = 1;
    m_font->style = 0;
    m_font->glyphOverhang = face->size->metrics.y_ppem / 10;
    m_font->glyphItalics = kItalicShear * float(m_font->height);
    return TTF_OK;
}

void VXTTFont::Close() {
    if (!m_font)
        return;
    if (m_font->face)
        FT_Done_Face(m_font->face);
    if (m_font->streamOwned)
        delete m_font->stream;
    delete m_font;
    m_font = nullptr;
}

uint32_t VXTTFont::GetHeight(int32_t* height) const {
    if (!m_font)
        return TTF_E_NO_FONT;
    if (height)
        *height = m_font->height;
    return TTF_OK;
}

int32_t VXTTFont::GetAscent() const { return m_font ? m_font->ascent : 0; }
int32_t VXTTFont::GetDescent() const { return m_font ? m_font->descent : 0; }
int32_t VXTTFont::GetLineSkip() const { return m_font ? m_font->lineskip : 0; }
uint32_t VXTTFont::GetStyle() const { return m_font ? m_font->style : 0; }
uint32_t VXTTFont::GetWideGlyphLoads() const { return m_font ? m_font->wideLoads : 0; }
uint32_t VXTTFont::GetWideGlyphCount() const { return m_font ? m_font->wide.Count() : 0; }

void VXTTFont::SetStyle(uint32_t style) {
    if (m_font)
        m_font->style = style & (TTF_STYLE_BOLD | TTF_STYLE_ITALIC | TTF_STYLE_UNDERLINE);
}

uint32_t VXTTFont::MeasureNext(VXTextRun& run, VXChar code) {
    if (run.result != TTF_OK)
        return run.result;
    if (!g_library)
        return run.result = TTF_E_NOT_INITIALISED;
    if (!m_font)
        return run.result = TTF_E_NO_FONT;
    const VXGlyphSlot* glyph;
    int32_t at = 0;
    uint32_t result = StepText(*m_font, run, code, kStoredMetrics, &glyph, &at);
    if (result != TTF_OK)
        return run.result = result;
    if (glyph) {
        run.minx = std::min(run.minx, at + glyph->minx);
        int32_t bold = (m_font->style & TTF_STYLE_BOLD) ? m_font->glyphOverhang : 0;
        run.maxx = std::max(run.maxx, at + bold + std::max(glyph->advance, glyph->maxx));
    }
    return TTF_OK;
}

uint32_t VXTTFont::SizeText(const VXChar* text, int32_t* width, int32_t* height) {
    if (!g_library)
        return TTF_E_NOT_INITIALISED;
    if (!m_font)
        return TTF_E_NO_FONT;
    int32_t measured = 0;
    if (uint32_t result = PlaceText(*m_font, text, kStoredMetrics, &measured); result != TTF_OK)
        return result;
    if (width)
        *width = measured;
    if (height)
        *height = m_font->height;
    return TTF_OK;
}

uint32_t VXTTFont::RenderTextBlended(CGfxSurface* target, const VXChar* text, int32_t x, int32_t y, uint32_t colour,
                                     uint32_t style) {
    if (!m_font)
        return TTF_E_NO_FONT;
    if (!target || !target->GetContext())
        return TTF_E_NO_DISPLAY;
    uint32_t saved = m_font->style;
    if (style != TTF_STYLE_KEEP)
        SetStyle(style);
    // One walk both measures the text and places its glyphs, or none when the text was just
    // measured. A glyph whose image fails is reported as such once the text is known to measure.
    int32_t width = 0, height = m_font->height;
    uint32_t result = TTF_OK;
    const VXFontRecord::PlacedText* placed = nullptr;
    if (!g_library) {
        result = TTF_E_NOT_INITIALISED;
    } else if ((placed = FindPlaces(*m_font, text))) {
        width = placed->width;
        for (const VXFontRecord::Placed& p : placed->glyphs)
            if ((result = FindGlyph(*m_font, p.glyph->cached, kStoredMetrics | kStoredPixmap)) != TTF_OK)
                break;
    } else {
        result = PlaceText(*m_font, text, kStoredMetrics | kStoredPixmap, &width, &placed);
    }
    if (result != TTF_OK) {
        const uint32_t imageFailure = result;
        if (SizeText(text, &width, &height) != TTF_OK)
            width = 0;
        result = imageFailure;
    }
    if (width <= 0) {
        m_font->style = saved;
        return TTF_E_NOTHING;
    }
    VXFontRecord& font = *m_font;
    CGfxContext* context = target->GetContext();
    if (!font.workColour || font.workContext != context || font.workColour->GetWidth() < width ||
        font.workColour->GetHeight() < height) {
        int32_t w = width, h = height;
        if (font.workColour && font.workContext == context) {
            w = std::max(w, font.workColour->GetWidth());
            h = std::max(h, font.workColour->GetHeight());
        }
        font.workColour = std::make_unique<CGfxSurface>(context);
        font.workAlpha = std::make_unique<CGfxSurface>(context);
        font.workContext = context;
        if (font.workColour->CreateSurface(0, w, h) != GFX_OK || font.workAlpha->CreateSurface(0, w, h) != GFX_OK) {
            font.workColour.reset();
            font.workAlpha.reset();
            font.style = saved;
            return TTF_E_NO_DISPLAY;
        }
    }
    CGfxSurface& colourSurface = *font.workColour;
    CGfxSurface& alphaSurface = *font.workAlpha;
    // Coverage becomes a grey level in the display's pixel format, and a blit weight.
    uint32_t format = context->GetHelper() ? context->GetHelper()->PixelFormat() : 0;
    if (format != font.greyFormat) {
        for (uint32_t g = 0; g < 256; ++g) {
            uint32_t c = g | (g << 8) | (g << 16);
            font.grey[g] = format == GFX_FORMAT_565 ? CGfxDisplay565::FromColor(c) : CGfxDisplay555::FromColor(c);
        }
        if (format == GFX_FORMAT_565)
            MakeWeights<CGfxDisplay565>(font.grey, font.weight);
        else
            MakeWeights<CGfxDisplay555>(font.grey, font.weight);
        font.greyFormat = format;
    }
    // The work surfaces are not drawn through, but a display that cannot lock them cannot
    // take the text either.
    CGfxLockInfo lock;
    if (alphaSurface.Lock(&lock) != GFX_OK) {
        m_font->style = saved;
        return TTF_E_NO_DISPLAY;
    }
    alphaSurface.Unlock();
    const size_t pitch = size_t(width);
    font.weights.assign(pitch * size_t(height), kSkipPixel);
    uint8_t* bits = font.weights.data();
    const uint8_t* weight = font.weight;
    bool first = true;
    int32_t shift = 0;
    auto compose = [&](const VXGlyphSlot& g, int32_t gx) {
        if (first) {
            if (g.minx < 0)
                shift = -g.minx;
            first = false;
        }
        const GlyphImage& image = g.pixmap;
#if defined(__x86_64__)
        if (kHaveVbmi) {
            // The rows inside the box, each clipped to it as below.
            const int32_t firstRow = std::max(0, -g.yoffset), lastRow = std::min(image.rows, height - g.yoffset);
            const int32_t left = shift + gx + g.minx;
            const int32_t from = std::max(0, -left), to = std::min(image.width, width - left);
            if (firstRow < lastRow && from < to)
                ComposeRowsVbmi(bits + size_t(g.yoffset + firstRow) * pitch + size_t(left + from), pitch,
                                image.buffer.data() + size_t(firstRow) * size_t(image.pitch) + size_t(from),
                                size_t(image.pitch), lastRow - firstRow, to - from, weight);
            return;
        }
#endif
        for (int32_t row = 0; row < image.rows; ++row) {
            int32_t py = g.yoffset + row;
            if (py < 0 || py >= height)
                continue;
            const uint8_t* src = image.buffer.data() + size_t(row) * size_t(image.pitch);
            // A later glyph's covered pixel replaces an earlier one's where they meet.
            const int32_t left = shift + gx + g.minx;
            const int32_t from = std::max(0, -left), to = std::min(image.width, width - left);
            uint8_t* dst = bits + size_t(py) * pitch;
            for (int32_t col = from; col < to; ++col) {
                const uint8_t c = src[col];
                dst[left + col] = c ? weight[c] : dst[left + col];
            }
        }
    };
    if (result == TTF_OK && placed)
        for (const VXFontRecord::Placed& p : placed->glyphs)
            compose(*p.glyph, p.at);
    if (result == TTF_OK && (m_font->style & TTF_STYLE_UNDERLINE)) {
        int32_t top, count;
        UnderlineRows(*m_font, &top, &count);
        for (int32_t row = top; row < top + count; ++row)
            std::fill_n(bits + size_t(row) * pitch, pitch, weight[255]);
    }
    m_font->style = saved;
    if (result != TTF_OK)
        return result;
    // Clip the text box against the target.
    VXRect source{0, 0, width, height};
    int32_t dx = x, dy = y;
    if (dx < 0) {
        source.left = -dx;
        dx = 0;
    }
    if (dy < 0) {
        source.top = -dy;
        dy = 0;
    }
    if (dx + source.Width() > target->GetWidth())
        source.right = source.left + (target->GetWidth() - dx);
    if (dy + source.Height() > target->GetHeight())
        source.bottom = source.top + (target->GetHeight() - dy);
    if (source.right <= source.left || source.bottom <= source.top)
        return TTF_OK;
    // Then against the target's clip rectangle, and only into a target a blit may draw on.
    VXRect alphaRect = source;
    if (CGfxContext::ClipAlphaBltRects(target->GetClipRect(), &source, &alphaRect, &dx, &dy) != GFX_OK)
        return TTF_OK;
    const int32_t w = alphaRect.Width(), h = alphaRect.Height();
    if (w < 1 || h < 1 || source.Width() < w || source.Height() < h || dx < 0 || dy < 0 ||
        dx + w > target->GetWidth() || dy + h > target->GetHeight() || alphaRect.left < 0 || alphaRect.top < 0 ||
        alphaRect.right > width || alphaRect.bottom > height)
        return TTF_OK;
    if (target->GetState() & GFX_SURF_SOURCE_ONLY)
        return TTF_OK;
    if (format != GFX_FORMAT_565 && format != GFX_FORMAT_555)
        return TTF_OK;
    uint16_t native = 0;
    if (colourSurface.ColorToNative(colour, &native) != GFX_OK || target->Lock(&lock) != GFX_OK)
        return TTF_OK;
    const uint8_t* from = bits + size_t(alphaRect.top) * pitch + size_t(alphaRect.left);
    if (format == GFX_FORMAT_565)
        BlendWeights<CGfxDisplay565>(lock, dx, dy, from, pitch, w, h, native);
    else
        BlendWeights<CGfxDisplay555>(lock, dx, dy, from, pitch, w, h, native);
    target->Unlock();
    return TTF_OK;
}

uint32_t VXTTFont::RenderTextSolid(CGfxSurface* target, const VXChar* text, int32_t x, int32_t y, uint32_t colour,
                                   uint32_t style) {
    if (!m_font)
        return TTF_E_NO_FONT;
    if (!target)
        return TTF_E_NO_DISPLAY;
    uint32_t saved = m_font->style;
    if (style != TTF_STYLE_KEEP)
        SetStyle(style);
    int32_t width = 0, height = 0;
    if (!text || SizeText(text, &width, &height) != TTF_OK || width <= 0) {
        m_font->style = saved;
        return TTF_E_NOTHING;
    }
    uint16_t native = 0;
    CGfxLockInfo lock;
    if (target->ColorToNative(colour, &native) != GFX_OK || target->Lock(&lock) != GFX_OK) {
        m_font->style = saved;
        return TTF_E_NO_DISPLAY;
    }
    auto* bits = reinterpret_cast<uint8_t*>(lock.bits);
    // Every pixel is checked against the target in both axes: italics, bold and the
    // byte-swap mark can all place glyphs beyond the measured box.
    auto plot = [&](int32_t px, int32_t py) {
        if (px < 0 || py < 0 || px >= lock.width || py >= lock.height)
            return;
        *reinterpret_cast<uint16_t*>(bits + ptrdiff_t(px) * lock.xPitch + ptrdiff_t(py) * lock.yPitch) = native;
    };
    bool first = true;
    int32_t shift = 0;
    uint32_t result = WalkText(*m_font, text, kStoredMetrics | kStoredBitmap, [&](const VXGlyphSlot& g, int32_t gx) {
        if (first) {
            if (g.minx < 0)
                shift = -g.minx;
            first = false;
        }
        const GlyphImage& image = g.bitmap;
        for (int32_t row = 0; row < image.rows; ++row) {
            const uint8_t* src = image.buffer.data() + size_t(row) * size_t(image.pitch);
            for (int32_t col = 0; col < image.width; ++col)
                if (src[col])
                    plot(x + shift + gx + g.minx + col, y + g.yoffset + row);
        }
    });
    if (result == TTF_OK && (m_font->style & TTF_STYLE_UNDERLINE)) {
        int32_t top, count;
        UnderlineRows(*m_font, &top, &count);
        for (int32_t row = top; row < top + count; ++row)
            for (int32_t px = 0; px < width; ++px)
                plot(x + px, y + row);
    }
    target->Unlock();
    m_font->style = saved;
    return result;
}
