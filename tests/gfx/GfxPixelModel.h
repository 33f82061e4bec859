// A plain per-pixel model of the blit arithmetic, written channel by channel from the rules
// (not from the library's packed formulas), for comparing every kernel against.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace model {

struct Format {
    bool is565;
    int greenBits() const { return is565 ? 6 : 5; }
    int redShift() const { return is565 ? 11 : 10; }
};

inline int Red(Format f, uint32_t p) { return (p >> f.redShift()) & 31; }
inline int Green(Format f, uint32_t p) { return (p >> 5) & ((1 << f.greenBits()) - 1); }
inline int Blue(Format, uint32_t p) { return p & 31; }
inline uint16_t Pack(Format f, int r, int g, int b) {
    return static_cast<uint16_t>((r << f.redShift()) | (g << 5) | b);
}

inline int FloorDiv32(int v) { return v >= 0 ? v / 32 : -((-v + 31) / 32); }

// d + floor((s - d) * a / 32) for every channel; bit 15 of 5-5-5 comes out 0.
inline uint16_t Blend(Format f, uint32_t s, uint32_t d, uint32_t a) {
    auto ch = [&](int sv, int dv) { return dv + FloorDiv32((sv - dv) * static_cast<int>(a)); };
    return Pack(f, ch(Red(f, s), Red(f, d)), ch(Green(f, s), Green(f, d)), ch(Blue(f, s), Blue(f, d)));
}

// floor(s / 2) + floor(d / 2) for every channel.
inline uint16_t Half(Format f, uint32_t s, uint32_t d) {
    return Pack(f, Red(f, s) / 2 + Red(f, d) / 2, Green(f, s) / 2 + Green(f, d) / 2, Blue(f, s) / 2 + Blue(f, d) / 2);
}

// Writing value over d at an opacity: 255 copies, 128 halves, others blend by opacity >> 3.
inline uint16_t Over(Format f, uint32_t value, uint32_t d, uint32_t opacity) {
    if (opacity >= 255) return static_cast<uint16_t>(value);
    if (opacity == 128) return Half(f, value, d);
    return Blend(f, value, d, opacity >> 3);
}

inline uint16_t FromColor(Format f, uint32_t bgr) {
    const int r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return Pack(f, r >> 3, g >> (f.is565 ? 2 : 3), b >> 3);
}

// One alpha-surface pixel applied: returns the new destination.
inline uint16_t AlphaOver(Format f, uint32_t s, uint32_t d, uint32_t alphaPixel, uint32_t opacity) {
    if (alphaPixel == 0) return static_cast<uint16_t>(d);
    const int g = Green(f, alphaPixel);
    const uint32_t alpha8 = f.is565 ? static_cast<uint32_t>(g) << 2 : static_cast<uint32_t>(g) << 3;
    const uint32_t opaque = f.is565 ? 244 : 240;
    if (opacity >= 255) return alpha8 >= opaque ? static_cast<uint16_t>(s) : Blend(f, s, d, alpha8 >> 3);
    if (opacity == 128) return Blend(f, s, d, (alpha8 / 2) >> 3);
    if (((alpha8 * opacity) >> 8) >= opaque) return static_cast<uint16_t>(s);
    return Blend(f, s, d, (alpha8 * opacity) >> 11);
}

inline std::vector<uint16_t> RandomPixels(std::mt19937& rng, size_t n) {
    std::vector<uint16_t> v(n);
    for (auto& p : v) p = static_cast<uint16_t>(rng());
    return v;
}

} // namespace model
