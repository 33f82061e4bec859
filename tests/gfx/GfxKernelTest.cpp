// The kernels against the per-pixel model: every format, opacity mode, key and fill variant,
// address parity and width, under both instruction sets, with guard pixels all around.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxKernels.h"
#include "gfx/CGfxPixel.h"
#include "gfx/CGfxSpanKernels.h"
#include "tests/gfx/GfxPixelModel.h"

namespace {

// The plain kernels take opacity >> 3, so these give factors 31, 16, 12, 0, 1, 25 and 0. Both 7
// and 1 must therefore leave the destination as it was.
const uint32_t kOpacities[] = {255, 128, 100, 7, 8, 200, 1};
// An SSE2 register holds 8 pixels and an AVX2 register 16. The widths lie on and beside those
// multiples, so that full vectors, leftovers and spans too short for a vector all occur; 0 must
// write nothing.
const int32_t kWidths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 47};

// Runs a test body once for each instruction set the processor has.
template <class Fn>
void ForEachSimdLevel(Fn&& fn) {
    // The level is shared by the whole program, so the old one is put back for later tests. A
    // failing ASSERT inside fn leaves only fn, which means the restore below still runs.
    const int saved = GfxSimdLevelInUse();
    // Relies on the levels being consecutive integers with SSE2 the lowest.
    for (int level = kGfxSse2; level <= GfxBestSimdLevel(); ++level) {
        GfxSetSimdLevel(level);
        SCOPED_TRACE(level == kGfxAvx2 ? "avx2" : "sse2");
        fn();
    }
    GfxSetSimdLevel(saved);
}

// The kernel tables take the opacity mode as their last index, after the format and, for blits,
// the variant.
int ModeIndex(uint32_t opacity) { return static_cast<int>(GfxModeOf(opacity)); }

} // namespace

TEST(GfxKernels, ScalarBlendMatchesTheChannelModel) {
    // The packed two-group formula against channel arithmetic, exhaustively over a grid.
    for (bool is565 : {false, true}) {
        const model::Format f{is565};
        // The fixed seed makes a failure repeat with the same numbers. Each format gets 20000
        // random triples with the blend factor between 0 and 31.
        std::mt19937 rng(7);
        for (int n = 0; n < 20000; ++n) {
            // In 5-5-5 the top bit of a pixel is random too, so kernel and model must also agree
            // on what happens to it.
            const uint32_t s = rng() & 0xFFFF, d = rng() & 0xFFFF, a = rng() % 32;
            const uint16_t got = is565 ? GfxBlend<CGfxDisplay565>(s, d, a) : GfxBlend<CGfxDisplay555>(s, d, a);
            ASSERT_EQ(got, model::Blend(f, s, d, a)) << std::hex << s << " " << d << " a=" << std::dec << a;
            const uint16_t half = is565 ? GfxHalfBlend<CGfxDisplay565>(s, d) : GfxHalfBlend<CGfxDisplay555>(s, d);
            ASSERT_EQ(half, model::Half(f, s, d));
        }
    }
}

TEST(GfxKernels, DocumentedBlendValues) {
    // White over black at opacity 100 in 5-5-5: floor(31 * 12 / 32) = 11 per channel.
    EXPECT_EQ(GfxBlend<CGfxDisplay555>(0x7FFF, 0, 100 >> 3), model::Pack({false}, 11, 11, 11));
    // Opacity 7 gives a factor of 0: the destination stays.
    EXPECT_EQ(GfxBlend<CGfxDisplay555>(0x7FFF, 0x1234, 7 >> 3), 0x1234);
    // Half blend of white over black in 5-6-5.
    EXPECT_EQ(GfxHalfBlend<CGfxDisplay565>(0xFFFF, 0), 0x7BEF);
}

TEST(GfxKernels, FillRectAgainstModel) {
    ForEachSimdLevel([] {
        std::mt19937 rng(11);
        for (int fi = 0; fi < 2; ++fi) {
            const model::Format f{fi == 1};
            for (uint32_t opacity : kOpacities) {
                for (int32_t w : kWidths) {
                    for (int parity = 0; parity < 2; ++parity) {
                        // One of the two pitches is odd, whatever the width. With an odd pitch the
                        // rows start in turn on even and odd pixels, so both alignments are met
                        // within three rows.
                        const int32_t h = 3, pitch = w + 5 + parity;
                        // Room for two rows more than are drawn, and some spare pixels. The random
                        // content around the rectangle acts as a guard, because the whole buffer
                        // is compared and not just the rectangle.
                        auto buffer = model::RandomPixels(rng, static_cast<size_t>(pitch) * (h + 2) + 8);
                        auto expect = buffer;
                        const size_t start = static_cast<size_t>(pitch) + 2 + parity;
                        const uint16_t colour = static_cast<uint16_t>(rng());
                        for (int32_t y = 0; y < h; ++y)
                            for (int32_t x = 0; x < w; ++x) {
                                uint16_t& d = expect[start + static_cast<size_t>(y) * pitch + x];
                                // The model takes the full opacity, while the kernel below is
                                // handed the factor already shifted down by 3.
                                d = model::Over(f, colour, d, opacity);
                            }
                        // Pitch counts pixels, and the pointer is that of the rectangle's first
                        // pixel, not of the buffer.
                        GfxKernels().fillRect[fi][ModeIndex(opacity)](buffer.data() + start, w, h, pitch, colour,
                                                                      opacity >> 3);
                        ASSERT_EQ(buffer, expect) << "format " << fi << " opacity " << opacity << " width " << w
                                                  << " parity " << parity;
                    }
                }
            }
        }
    });
}

TEST(GfxKernels, BltFastAgainstModel) {
    ForEachSimdLevel([] {
        std::mt19937 rng(12);
        for (int fi = 0; fi < 2; ++fi) {
            const model::Format f{fi == 1};
            // The three variants copy all pixels, copy those that differ from the key, or draw a
            // fixed colour wherever the source differs from the key.
            for (int variant = 0; variant < 3; ++variant) {
                for (uint32_t opacity : kOpacities) {
                    for (int32_t w : kWidths) {
                        for (int parities = 0; parities < 4; ++parities) {
                            // The two bits choose the source and destination pitches separately.
                            // When they differ, one pitch is odd and the other even, so the rows
                            // alternate between matching and opposite alignment of source and
                            // destination.
                            const int dp = parities & 1, sp = parities >> 1;
                            const int32_t h = 3, dpitch = w + 4 + dp, spitch = w + 6 + sp;
                            auto dst = model::RandomPixels(rng, static_cast<size_t>(dpitch) * (h + 2) + 8);
                            auto src = model::RandomPixels(rng, static_cast<size_t>(spitch) * (h + 2) + 8);
                            const uint16_t key = static_cast<uint16_t>(rng());
                            const uint16_t fill = static_cast<uint16_t>(rng());
                            // Key pixels land in either half of a pair, alone and in runs.
                            for (auto& p : src)
                                if (rng() % 3 == 0) p = key;
                            // Each start lies past one full row and a few pixels, which leaves
                            // guards above and to the left as well as below and to the right.
                            const size_t ds = static_cast<size_t>(dpitch) + 1 + dp, ss = static_cast<size_t>(spitch) + 2 + sp;
                            auto expect = dst;
                            for (int32_t y = 0; y < h; ++y)
                                for (int32_t x = 0; x < w; ++x) {
                                    const uint16_t s = src[ss + static_cast<size_t>(y) * spitch + x];
                                    uint16_t& d = expect[ds + static_cast<size_t>(y) * dpitch + x];
                                    // Key pixels are in the source for the plain copy too; there
                                    // they are ordinary colours and have to be copied.
                                    if (variant != kSpanCopy && s == key) continue;
                                    // With a fill colour the source serves only as a mask: its own
                                    // colours never reach the destination.
                                    d = model::Over(f, variant == kSpanKeyFill ? fill : s, d, opacity);
                                }
                            // A plain copy is told that there is no key, so the pixels equal to
                            // key get no special treatment.
                            const uint32_t keyArg = variant == kSpanCopy ? GFX_NO_KEY : key;
                            GfxKernels().bltFast[fi][variant][ModeIndex(opacity)](
                                dst.data() + ds, dpitch, src.data() + ss, spitch, w, h, keyArg, fill, opacity >> 3);
                            ASSERT_EQ(dst, expect) << "format " << fi << " variant " << variant << " opacity "
                                                   << opacity << " width " << w << " parities " << parities;
                        }
                    }
                }
            }
        }
    });
}

TEST(GfxKernels, KeyedPairsWriteOnlyTheDrawnHalf) {
    const uint16_t key = 0xF81F;
    // The key in the right half, in the left half, and in both. If two pixels are written as one
    // 32-bit store, the keyed half must keep what the destination had.
    for (auto [left, right] : {std::pair<uint16_t, uint16_t>{key, 0x1111}, {0x2222, key}, {key, key}}) {
        uint16_t dst[4] = {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
        const uint16_t src[2] = {left, right};
        // Format index 1 is 5-6-5 and the last index 0 the first opacity mode. The pitches can be
        // 0 because a single row is drawn. Starting at dst + 1 keeps an untouched pixel on either
        // side of the pair.
        GfxKernels().bltFast[1][kSpanKey][0](dst + 1, 0, src, 0, 2, 1, key, 0, 0);
        EXPECT_EQ(dst[0], 0xAAAA);
        EXPECT_EQ(dst[1], left == key ? 0xBBBB : left);
        EXPECT_EQ(dst[2], right == key ? 0xCCCC : right);
        EXPECT_EQ(dst[3], 0xDDDD);
    }
}

TEST(GfxKernels, AlphaBltFastAgainstModel) {
    std::mt19937 rng(13);
    for (int fi = 0; fi < 2; ++fi) {
        const model::Format f{fi == 1};
        for (uint32_t opacity : kOpacities) {
            for (int32_t w : {0, 1, 2, 3, 4, 5, 8, 9}) {
                const int32_t h = 2, pitch = w + 3;
                auto dst = model::RandomPixels(rng, static_cast<size_t>(pitch) * (h + 2));
                auto src = model::RandomPixels(rng, static_cast<size_t>(pitch) * (h + 2));
                auto alpha = model::RandomPixels(rng, static_cast<size_t>(pitch) * (h + 2));
                for (auto& a : alpha) {
                    // A quarter of the alpha pixels is made clear and another quarter full white,
                    // as purely random values would seldom reach these two special cases. The rest
                    // stay random.
                    const uint32_t pick = rng() % 4;
                    if (pick == 0) a = 0;
                    else if (pick == 1) a = fi ? 0xFFFF : 0x7FFF;
                }
                auto expect = dst;
                const size_t start = static_cast<size_t>(pitch) + 1;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const size_t i = start + static_cast<size_t>(y) * pitch + x;
                        expect[i] = model::AlphaOver(f, src[i], expect[i], alpha[i], opacity);
                    }
                // The object passed in is only a tag: its type picks the kernel's opacity operator
                // at compile time. These kernels take the full opacity, unlike the table entries
                // above, which take it shifted.
                auto run = [&](auto mode) {
                    using M = decltype(mode);
                    if (fi)
                        AlphaBltFastKernel<CGfxDisplay565, M>(dst.data() + start, pitch, src.data() + start, pitch,
                                                              alpha.data() + start, pitch, w, h, opacity);
                    else
                        AlphaBltFastKernel<CGfxDisplay555, M>(dst.data() + start, pitch, src.data() + start, pitch,
                                                              alpha.data() + start, pitch, w, h, opacity);
                };
                // The mode is known only at run time and the kernel needs it as a type, so each
                // mode maps to its own instantiation.
                switch (GfxModeOf(opacity)) {
                case GfxOpacityMode::None: run(operators::AlphaOpacityNone{}); break;
                case GfxOpacityMode::Fast: run(operators::AlphaOpacityFast{}); break;
                default: run(operators::AlphaOpacityNormal{}); break;
                }
                ASSERT_EQ(dst, expect) << "format " << fi << " opacity " << opacity << " width " << w;
            }
        }
    }
}

TEST(GfxKernels, AlphaBltFastOpaqueRunsAgainstModel) {
    // Alpha planes of whole pictures: opaque, at and just under the copying green, clear,
    // random and runs of every length, so the vector run scan meets each lane and each edge;
    // opacities near full copy the most opaque pixels too.
    enum Pattern { kOpaque, kAtThreshold, kUnderThreshold, kClear, kRandom, kRuns };
    // Two patterns sit on either side of the copying limit, since an off-by-one in the comparison
    // shows only there.
    const Pattern patterns[] = {kOpaque, kAtThreshold, kUnderThreshold, kClear, kRandom, kRuns};
    ForEachSimdLevel([&] {
        std::mt19937 rng(29);
        for (int fi = 0; fi < 2; ++fi) {
            const model::Format f{fi == 1};
            const uint16_t white = fi ? 0xFFFF : 0x7FFF;
            // The lowest green that copies at full opacity: 61 of 63 in 5-6-5, 30 of 31 in 5-5-5.
            const uint16_t threshold = static_cast<uint16_t>((fi ? 61 : 30) << 5);
            for (Pattern pattern : patterns)
                for (uint32_t opacity : {255u, 254u, 250u, 246u, 200u, 128u, 100u, 1u})
                    for (int32_t w : {1, 2, 7, 8, 15, 16, 17, 33, 64, 71}) {
                        const int32_t h = 3, pitch = w + 5;
                        const size_t total = static_cast<size_t>(pitch) * (h + 2);
                        auto dst = model::RandomPixels(rng, total);
                        auto src = model::RandomPixels(rng, total);
                        auto alpha = model::RandomPixels(rng, total);
                        for (size_t i = 0; i < total;) {
                            // Runs of 1 to 40 pixels can exceed two AVX2 registers of 16, and they
                            // start and stop at any lane. They also cross row ends, as the plane
                            // is filled as one long sequence.
                            const size_t run = 1 + rng() % 40;
                            const bool opaque = rng() % 2 == 0;
                            for (size_t k = 0; k < run && i < total; ++k, ++i) {
                                uint16_t& a = alpha[i];
                                switch (pattern) {
                                case kOpaque: a = white; break;
                                // Red and blue keep their random values, which shows that green
                                // alone decides. In 5-5-5 the mask also clears bit 10, the lowest
                                // bit of red.
                                case kAtThreshold: a = static_cast<uint16_t>((a & ~0x07E0) | threshold); break;
                                case kUnderThreshold:
                                    // Taking off 0x20 lowers green by one step, to 60 or 29. The
                                    // blue bit set with it must not tip the pixel over into
                                    // copying.
                                    a = static_cast<uint16_t>((a & ~0x07E0) | (threshold - 0x20) | 1);
                                    break;
                                case kClear: a = 0; break;
                                case kRandom: break;
                                // In 5-6-5, clearing bit 10 holds green to 31 at most, far below
                                // 61, so the runs have clear edges. In 5-5-5 that bit belongs to
                                // red and green stays random.
                                case kRuns: a = opaque ? white : static_cast<uint16_t>(a & ~0x0400); break;
                                }
                            }
                        }
                        auto expect = dst;
                        // The extra w % 3 pixels vary the alignment of the first row from width to
                        // width; the slack of 5 in the pitch leaves space for them.
                        const size_t start = static_cast<size_t>(pitch) + 1 + static_cast<size_t>(w % 3);
                        for (int32_t y = 0; y < h; ++y)
                            for (int32_t x = 0; x < w; ++x) {
                                const size_t i = start + static_cast<size_t>(y) * pitch + x;
                                // The model reads expect[i] before writing it, and each pixel is
                                // visited once, so it blends over the original destination.
                                expect[i] = model::AlphaOver(f, src[i], expect[i], alpha[i], opacity);
                            }
                        auto run = [&](auto mode) {
                            using M = decltype(mode);
                            if (fi)
                                AlphaBltFastKernel<CGfxDisplay565, M>(dst.data() + start, pitch, src.data() + start,
                                                                      pitch, alpha.data() + start, pitch, w, h, opacity);
                            else
                                AlphaBltFastKernel<CGfxDisplay555, M>(dst.data() + start, pitch, src.data() + start,
                                                                      pitch, alpha.data() + start, pitch, w, h, opacity);
                        };
                        switch (GfxModeOf(opacity)) {
                        case GfxOpacityMode::None: run(operators::AlphaOpacityNone{}); break;
                        case GfxOpacityMode::Fast: run(operators::AlphaOpacityFast{}); break;
                        default: run(operators::AlphaOpacityNormal{}); break;
                        }
                        ASSERT_EQ(dst, expect) << "format " << fi << " pattern " << pattern << " opacity " << opacity
                                               << " width " << w;
                    }
        }
    });
}

TEST(GfxKernels, AlphaSurfaceGreenDecides) {
    // 5-5-5: alpha 0 leaves the destination, green 30 copies, green 16 blends with a = 16.
    uint16_t d = 0;
    const uint16_t s = 0x7FFF;
    uint16_t alpha = 0;
    AlphaBltFastKernel<CGfxDisplay555, operators::AlphaOpacityNone>(&d, 0, &s, 0, &alpha, 0, 1, 1, 255);
    EXPECT_EQ(d, 0);
    // Bit 5 is the lowest bit of green, so the alpha value is a green of 30 with red and blue at
    // 0, and it copies all the same.
    alpha = 30 << 5;
    AlphaBltFastKernel<CGfxDisplay555, operators::AlphaOpacityNone>(&d, 0, &s, 0, &alpha, 0, 1, 1, 255);
    EXPECT_EQ(d, 0x7FFF);
    // The copy above left white behind, and white blended over white would show nothing, so the
    // destination goes back to black.
    d = 0;
    alpha = 16 << 5;
    AlphaBltFastKernel<CGfxDisplay555, operators::AlphaOpacityNone>(&d, 0, &s, 0, &alpha, 0, 1, 1, 255);
    // Each channel gives floor(31 * 16 / 32) = 15.
    EXPECT_EQ(d, model::Pack({false}, 15, 15, 15));
}

TEST(GfxKernels, FillSpanWritesExactlyCount) {
    ForEachSimdLevel([] {
        for (size_t offset = 0; offset < 4; ++offset)
            for (size_t count : {0u, 1u, 3u, 7u, 15u, 16u, 17u, 63u, 64u, 65u, 130u}) {
                // Forty spare pixels take the offset of at most 4 and leave guards behind the
                // span. The start moves over pixels 1 to 4 to vary its alignment.
                std::vector<uint16_t> buffer(count + 40, 0x1234);
                GfxKernels().fillSpan16(buffer.data() + 1 + offset, count, 0xBEEF);
                for (size_t i = 0; i < buffer.size(); ++i) {
                    // The range is half open: pixel 1 + offset + count is the first behind the
                    // span and must keep its old value, and with a count of 0 no pixel is inside.
                    const bool inside = i >= 1 + offset && i < 1 + offset + count;
                    ASSERT_EQ(buffer[i], inside ? 0xBEEF : 0x1234) << "offset " << offset << " count " << count;
                }
            }
    });
}

TEST(GfxKernels, LongFillSpansWriteExactlyCount) {
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t count : {1024u, 1025u, 1027u, 4099u}) {
            std::vector<uint16_t> buffer(count + 16, 0x1234);
            CGfxContext::FillSpan16(buffer.data() + 1 + offset, count, 0xBEEF);
            for (size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= 1 + offset && i < 1 + offset + count;
                ASSERT_EQ(buffer[i], inside ? 0xBEEF : 0x1234) << "offset " << offset << " count " << count;
            }
        }
}

TEST(GfxKernels, StraightAndBresenhamLines) {
    // 8 x 4 grid, 1 pixel a step, rows of 8.
    auto grid = [](auto draw) {
        // The grid is 4 rows of 8. Lit pixels are collected in memory order, so the result shows
        // which pixels were drawn but not in what order.
        std::vector<uint16_t> g(32, 0);
        draw(g.data());
        std::vector<std::pair<int, int>> lit;
        for (int i = 0; i < 32; ++i)
            if (g[i]) lit.push_back({i % 8, i / 8});
        return lit;
    };
    using P = std::vector<std::pair<int, int>>;
    // Start and end coincide, and still one pixel is drawn: both end points belong to the line.
    EXPECT_EQ(grid([](uint16_t* g) { LineKernel<operators::PixelCopy>(g, 0, 0, 0, 0, 1, 8, 1, 0); }), (P{{0, 0}}));
    // The ideal height at x = 1 is 1/3 and at x = 2 is 2/3, so the line moves to the second row at
    // x = 2.
    EXPECT_EQ(grid([](uint16_t* g) { LineKernel<operators::PixelCopy>(g, 0, 0, 3, 1, 1, 8, 1, 0); }),
              (P{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    // The pointer must already stand on the first end point, here x = 3; the coordinates passed
    // along only give the distance and direction to go.
    EXPECT_EQ(grid([](uint16_t* g) { LineKernel<operators::PixelCopy>(g + 3, 3, 0, 0, 3, 1, 8, 1, 0); }),
              (P{{3, 0}, {2, 1}, {1, 2}, {0, 3}}));
    // A steep line: it advances one row at a time and moves sideways once, between rows 1 and 2.
    EXPECT_EQ(grid([](uint16_t* g) { LineKernel<operators::PixelCopy>(g, 0, 0, 1, 3, 1, 8, 1, 0); }),
              (P{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
    // From coordinate 2 towards 5 and from 5 back to 2: the same four pixels.
    EXPECT_EQ(grid([](uint16_t* g) { StraightLineKernel<operators::PixelCopy>(g + 2, 5, 2, 1, 1, 0); }),
              (P{{2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_EQ(grid([](uint16_t* g) { StraightLineKernel<operators::PixelCopy>(g + 5, 2, 5, 1, 1, 0); }),
              (P{{2, 0}, {3, 0}, {4, 0}, {5, 0}}));
}

TEST(GfxKernels, AntialiasedHorizontalLineBlendsAtThirtyOneThirtySeconds) {
    std::vector<uint16_t> row(10, 0);
    const uint16_t white = 0xFFFF;
    AntialiasLineKernel<CGfxDisplay565, GfxOpacityMode::None>(row.data() + 1, 0, 0, 6, 0, 1, 10, white, 255);
    // Even a fully covered pixel is blended and not copied, so white over black falls just short
    // of white: floor(31 * 31 / 32) = 30 for red and blue and floor(63 * 31 / 32) = 61 for green.
    const uint16_t expect = model::Blend({true}, white, 0, 31);
    // From x = 0 to 6 with both ends drawn is seven pixels. The pointer starts at index 1, so they
    // fill 1 to 7.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(row[i], (i >= 1 && i <= 7) ? expect : 0) << i;
}

TEST(GfxKernels, AntialiasedSlopedLineStaysInItsBox) {
    // Every pixel written lies in the box of the two end points, for all directions.
    std::mt19937 rng(5);
    for (int n = 0; n < 400; ++n) {
        const int w = 12, h = 12;
        const int x1 = rng() % w, x2 = rng() % w, ya = rng() % h, yb = rng() % h;
        // The end points are sorted by y before the call, so the kernel is given lines that run
        // downwards or level, while x may go either way. Both points may also be the same.
        const int y1 = std::min(ya, yb), y2 = std::max(ya, yb);
        std::vector<uint16_t> g(static_cast<size_t>(w) * h, 0);
        // The pointer addresses the upper end point and the steps are 1 pixel across and w pixels
        // down. White on a zeroed grid makes any pixel with a visible share show up as non-zero.
        AntialiasLineKernel<CGfxDisplay565, GfxOpacityMode::None>(&g[static_cast<size_t>(y1) * w + x1], x1, y1, x2, y2, 1,
                                                                  w, 0xFFFF, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (g[static_cast<size_t>(y) * w + x])
                    { ASSERT_TRUE(x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= y1 && y <= y2)
                        << x1 << "," << y1 << "-" << x2 << "," << y2 << " wrote " << x << "," << y; }
        // The lower end point must be drawn in every direction, a line of a single pixel included.
        EXPECT_NE(g[static_cast<size_t>(y2) * w + x2], 0);
    }
}

TEST(GfxKernels, StretchIndicesAreClampedToTheSource) {
    // A step rounded up (3x: (100 * 65536 + 32768) / 300) would reach column 100.
    std::vector<int32_t> idx(300);
    // The step is 6586368 / 300 = 21954 in 16.16 fixed point. At the last column 299 * 21954 =
    // 6564246, and shifted down by 16 that is 100, one past the source, so the clamp has to bring
    // it to 99.
    GfxStretchIndices(300, (100 * 65536 + 32768) / 300, 100, idx.data());
    EXPECT_EQ(idx.front(), 0);
    EXPECT_EQ(idx.back(), 99);
    // Step 0x8000 repeats each column twice.
    GfxStretchIndices(8, 0x8000, 4, idx.data());
    // 0x8000 is half a source column, so index 7 lands on 3.5 and is cut to 3, inside the 4
    // columns without clamping. The vector still holds 300 entries, of which only the first 8 were
    // asked for.
    EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.begin() + 8), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
}
