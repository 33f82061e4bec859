// Pixel formats of the graphics library and the per-pixel arithmetic every kernel shares.
// Colours cross interfaces as 0x00BBGGRR; surfaces hold native 16-bit 5-5-5 or 5-6-5 words.
#pragma once

#include <cstdint>

// Display pixel-format flags kept in the library's shared state.
inline constexpr uint32_t GFX_FORMAT_555 = 0x40;
inline constexpr uint32_t GFX_FORMAT_565 = 0x80;

// Format traits: masks and conversions of the 5-5-5 layout (bit 15 unused).
class CGfxDisplay555 {
public:
    static constexpr uint32_t kFlag = GFX_FORMAT_555;
    static constexpr uint32_t kGreen = 0x03E0;        // green group
    static constexpr uint32_t kRedBlue = 0x7C1F;      // red+blue group
    static constexpr uint32_t kHalf = 0x3DEF;         // half-blend mask
    static constexpr uint32_t kHalf2 = 0x3DEF3DEF;
    static constexpr uint16_t kWhite = 0x7FFF;
    static constexpr uint32_t kRedShift = 10, kRedBits = 5, kGreenBits = 5;
    static constexpr uint32_t kAlphaOpaque = 240;     // alpha8 at or above this copies
    static constexpr uint32_t kAlphaPairAll = 0x7FFF7FFF;

    static uint16_t FromColor(uint32_t bgr) {
        return static_cast<uint16_t>(((bgr & 0xF8) << 7) | ((bgr >> 6) & 0x03E0) | ((bgr >> 19) & 0x1F));
    }
    static uint32_t ToColor(uint32_t p) {
        return ((p >> 7) & 0xF8) | (((p >> 5) & 0x1F) << 11) | ((p & 0x1F) << 19);
    }
    // Channels widened to 8 bits (low bits zero) and back.
    static uint32_t Red8(uint32_t p) { return ((p >> 10) & 0x1F) << 3; }
    static uint32_t Green8(uint32_t p) { return ((p >> 5) & 0x1F) << 3; }
    static uint32_t Blue8(uint32_t p) { return (p & 0x1F) << 3; }
    static uint16_t Pack8(uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
    // Alpha surfaces carry their weight in the green channel.
    static uint32_t Alpha8(uint32_t a) { return (a >> 2) & 0xF8; }
    static uint32_t AlphaHalfFactor(uint32_t a) { return ((a >> 3) & 0x7C) >> 3; }
};

class CGfxDisplay565 {
public:
    static constexpr uint32_t kFlag = GFX_FORMAT_565;
    static constexpr uint32_t kGreen = 0x07E0;
    static constexpr uint32_t kRedBlue = 0xF81F;
    static constexpr uint32_t kHalf = 0x7BEF;
    static constexpr uint32_t kHalf2 = 0x7BEF7BEF;
    static constexpr uint16_t kWhite = 0xFFFF;
    static constexpr uint32_t kRedShift = 11, kRedBits = 5, kGreenBits = 6;
    static constexpr uint32_t kAlphaOpaque = 244;
    static constexpr uint32_t kAlphaPairAll = 0xFFFFFFFF;

    static uint16_t FromColor(uint32_t bgr) {
        return static_cast<uint16_t>(((bgr & 0xF8) << 8) | ((bgr >> 5) & 0x07E0) | ((bgr >> 19) & 0x1F));
    }
    static uint32_t ToColor(uint32_t p) {
        return ((p >> 8) & 0xF8) | (((p >> 5) & 0x3F) << 10) | ((p & 0x1F) << 19);
    }
    static uint32_t Red8(uint32_t p) { return ((p >> 11) & 0x1F) << 3; }
    static uint32_t Green8(uint32_t p) { return ((p >> 5) & 0x3F) << 2; }
    static uint32_t Blue8(uint32_t p) { return (p & 0x1F) << 3; }
    static uint16_t Pack8(uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    static uint32_t Alpha8(uint32_t a) { return (a >> 3) & 0xFC; }
    static uint32_t AlphaHalfFactor(uint32_t a) { return ((a >> 4) & 0x7E) >> 3; }
};

// A value no 16-bit pixel can equal: the colour key when none is in force.
inline constexpr uint32_t GFX_NO_KEY = 0x10000;

// Opacity modes of every kernel: 255 (or no opacity) copies, 128 half-blends, others blend.
enum class GfxOpacityMode { None, Fast, Normal };

inline GfxOpacityMode GfxModeOf(uint32_t opacity) {
    return opacity >= 255 ? GfxOpacityMode::None : opacity == 128 ? GfxOpacityMode::Fast : GfxOpacityMode::Normal;
}

// d + floor((s - d) * a / 32) per channel: the green group and the red+blue group each in
// one multiply; the unsigned wrap of a negative difference falls outside the mask.
template <class F>
inline uint16_t GfxBlend(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t dg = d & F::kGreen, drb = d & F::kRedBlue;
    const uint32_t g = ((((s & F::kGreen) - dg) * a) >> 5) + dg;
    const uint32_t rb = ((((s & F::kRedBlue) - drb) * a) >> 5) + drb;
    return static_cast<uint16_t>((g & F::kGreen) | (rb & F::kRedBlue));
}

// floor(s / 2) + floor(d / 2) per channel.
template <class F>
inline uint16_t GfxHalfBlend(uint32_t s, uint32_t d) {
    return static_cast<uint16_t>(((d >> 1) & F::kHalf) + ((s >> 1) & F::kHalf));
}

// Functor classes the kernel templates are built from: where a value comes from, whether it
// is drawn, how it is written, how an alpha pixel meets the opacity, how coordinates advance.
namespace operators {

struct SourcePixel {
    static constexpr bool kFill = false;
    static uint32_t Value(uint32_t source, uint32_t fill) { return source; }
};
struct SourceColorfill {
    static constexpr bool kFill = true;
    static uint32_t Value(uint32_t source, uint32_t fill) { return fill; }
};

struct PredicateMask {
    static constexpr bool kKeyed = true;
    static bool Draw(uint32_t source, uint32_t key) { return source != key; }
};
struct PredicateCopy {
    static constexpr bool kKeyed = false;
    static bool Draw(uint32_t, uint32_t) { return true; }
};
struct PredicateDoNothing {
    static constexpr bool kKeyed = false;
    static bool Draw(uint32_t, uint32_t) { return true; }
};

// Pair forms of the colour-key test: a 32-bit word holds the left pixel low.
struct PredicateMask32a {
    // Which halves of the pair to write: bit 0 the low (left) pixel, bit 1 the high one.
    static uint32_t Halves(uint32_t pair, uint32_t key) {
        return ((pair & 0xFFFF) != key ? 1u : 0u) | ((pair >> 16) != key ? 2u : 0u);
    }
};
struct PredicateMask32b : PredicateMask32a {};
struct PredicateMask32bCheckOnly {
    static bool AnyDrawn(uint32_t pair, uint32_t key) { return pair != (key | (key << 16)); }
};
struct PredicateCopy32a {
    static uint32_t Halves(uint32_t, uint32_t) { return 3; }
};
struct PredicateCopy32b : PredicateCopy32a {};
struct PredicateDoNothing32 : PredicateCopy32a {};

struct PixelCopy {
    static constexpr GfxOpacityMode kMode = GfxOpacityMode::None;
    static void Apply(uint16_t* d, uint32_t s, uint32_t a) { *d = static_cast<uint16_t>(s); }
};
struct PixelCopy32 {
    static void Apply(uint32_t* d, uint32_t s, uint32_t a) { *d = s; }
};
template <class F>
struct PixelAlphaBlend {
    static constexpr GfxOpacityMode kMode = GfxOpacityMode::Normal;
    static void Apply(uint16_t* d, uint32_t s, uint32_t a) { *d = GfxBlend<F>(s, *d, a); }
};
template <class F>
struct PixelAlphaBlendFast {
    static constexpr GfxOpacityMode kMode = GfxOpacityMode::Fast;
    static void Apply(uint16_t* d, uint32_t s, uint32_t a) { *d = GfxHalfBlend<F>(s, *d); }
};
// Pair forms: each channel of both pixels as the single-pixel formula gives it.
template <class F>
struct PixelAlphaBlend32 {
    static void Apply(uint32_t* d, uint32_t s, uint32_t a) {
        *d = GfxBlend<F>(s & 0xFFFF, *d & 0xFFFF, a) | (uint32_t(GfxBlend<F>(s >> 16, *d >> 16, a)) << 16);
    }
};
template <class F>
struct PixelAlphaBlendFast32 {
    static void Apply(uint32_t* d, uint32_t s, uint32_t a) { *d = ((*d >> 1) & F::kHalf2) + ((s >> 1) & F::kHalf2); }
};

// Per-pixel alpha from an alpha surface meeting the opacity. Weight() gives the 5-bit blend
// factor, or 32 for a plain copy; 0xFFFFFFFF leaves the destination pixel alone.
struct AlphaOpacityNone {
    template <class F>
    static uint32_t Weight(uint32_t alphaPixel, uint32_t opacity) {
        if (alphaPixel == 0) return 0xFFFFFFFF;
        const uint32_t a8 = F::Alpha8(alphaPixel);
        return a8 >= F::kAlphaOpaque ? 32 : a8 >> 3;
    }
};
struct AlphaOpacityNormal {
    template <class F>
    static uint32_t Weight(uint32_t alphaPixel, uint32_t opacity) {
        if (alphaPixel == 0) return 0xFFFFFFFF;
        const uint32_t scaled = F::Alpha8(alphaPixel) * opacity;
        return (scaled >> 8) >= F::kAlphaOpaque ? 32 : scaled >> 11;
    }
};
struct AlphaOpacityFast {
    template <class F>
    static uint32_t Weight(uint32_t alphaPixel, uint32_t opacity) {
        if (alphaPixel == 0) return 0xFFFFFFFF;
        return F::AlphaHalfFactor(alphaPixel);
    }
};

// Coordinate policies: 1:1, 16.16 fixed point, and per-pixel source coordinates with or
// without a bounds test.
struct CoordNormal {};
struct CoordFixedPoint {};
struct CoordVerify {
    static bool Inside(int32_t x, int32_t y, int32_t w, int32_t h) { return x >= 0 && x < w && y >= 0 && y < h; }
};
struct CoordAcceptInvalid {
    static bool Inside(int32_t, int32_t, int32_t, int32_t) { return true; }
};

} // namespace operators
