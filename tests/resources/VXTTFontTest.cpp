/*
 * Checks the TrueType font code against outside references: FreeType's own bitmaps, the font's
 * tables read through Python, an alpha blend worked out in the test, and a separate model of line
 * breaking. Tests based on the fixture get a 565 display and a started font engine, then open a
 * font, measure or draw, and read single pixels back. Two tests do without the fixture because
 * they need the engine unstarted or a display in another format. The later tests turn to the glyph
 * cache, to measuring code by code, and to the font manager together with TextLines, which reach
 * each other through pointers set in the client services.
 */
#include "resources/TextLines.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "resources/VXTTFont.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/resources/TextWrapModel.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Widens byte by byte without decoding, so paths and texts passed through here must be ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Starts the engine afresh around each test and supplies the display that surfaces are created on.
class TTFontTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT returns from here at once, yet TearDown still runs. That is why
    // the engine flag is set last: it is true only after TTFontInit has succeeded.
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "DejaVu fonts are not installed";
        ASSERT_EQ(display.result, GFX_OK);
        ASSERT_EQ(TTFontInit(), TTF_OK);
        engine = true;
    }
    // The test body's fonts are already destroyed when this runs, so the engine outlives them.
    void TearDown() override {
        if (engine)
            TTFontQuit();
    }
    // Finds the pixel by byte offsets, x times xPitch plus y times yPitch, and reads 16 bits
    // there. It therefore suits only surfaces in a 16-bit format.
    uint16_t Pixel(CGfxSurface& s, int x, int y) {
        CGfxLockInfo lock;
        s.Lock(&lock);
        uint16_t v = *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(lock.bits) + x * lock.xPitch +
                                                  y * lock.yPitch);
        s.Unlock();
        return v;
    }
    // Constructed before SetUp runs, which then checks its result.
    GfxTestDisplay display{GFX_FORMAT_565, 256, 64};
    bool engine = false;
};

} // namespace

// Walks through the failures in the order Open can meet them: no engine, no file, a file that is
// no font. It uses no fixture because the first check needs the engine not yet started.
TEST(TTFontErrors, EngineFileAndFaceFailures) {
    VXTTFont font;
    // There is no test here for the font being installed, so this result has to come out the same
    // whether or not the file exists.
    EXPECT_EQ(font.Open(Wide(kDejaVu).c_str(), 12), TTF_E_NOT_INITIALISED);
    ASSERT_EQ(TTFontInit(), TTF_OK);
    EXPECT_EQ(font.Open(u"/nonexistent/font.fnt", 12), TTF_E_OPEN);
    // An ofstream does not create missing folders, so the path has to exist before the file is
    // written.
    std::filesystem::create_directories(std::string(VX_BINARY_DIR) + "/test-output");
    std::string garbage = std::string(VX_BINARY_DIR) + "/test-output/vx-garbage.fnt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Open reads it.
    std::ofstream(garbage) << "this is not a font file at all, not even close";
    EXPECT_EQ(font.Open(Wide(garbage).c_str(), 12), TTF_E_BAD_FACE);
    int32_t h = 0;
    // The failed opens above must leave the font without a face, so the measuring calls report
    // that and not the last open error.
    EXPECT_EQ(font.GetHeight(&h), TTF_E_NO_FONT);
    EXPECT_EQ(font.SizeText(u"x", &h, &h), TTF_E_NO_FONT);
    TTFontQuit();
}

// Compares ascent and descent with values scaled from the font's tables, then checks the rules
// that hold without them: height, empty text, byte order marks and bold width.
TEST_F(TTFontTest, MetricsAgreeWithTheFontTables) {
    // The font's own tables read with an independent tool when it is there.
    std::string command = "python3 -c \"from fontTools.ttLib import TTFont; f=TTFont('" + kDejaVu +
                          "'); print(f['head'].unitsPerEm, f['hhea'].ascent, f['hhea'].descent)\" 2>/dev/null";
    // The shell starts even where Python or fontTools is absent; the command then prints no
    // numbers. Fewer than three values read leaves haveTables false and only the table comparison
    // drops out.
    FILE* pipe = popen(command.c_str(), "r");
    int upem = 0, asc = 0, desc = 0;
    bool haveTables = pipe && std::fscanf(pipe, "%d %d %d", &upem, &asc, &desc) == 3;
    if (pipe)
        pclose(pipe);
    for (int points : {12, 14, 18}) {
        VXTTFont font;
        ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), points), TTF_OK);
        int32_t height = 0;
        ASSERT_EQ(font.GetHeight(&height), TTF_OK);
        // Descent counts downwards as a negative number and the baseline row adds one: an ascent
        // of 12 and a descent of -3 would make a height of 16.
        EXPECT_EQ(height, font.GetAscent() - font.GetDescent() + 1);
        if (haveTables) {
            // Font units times points over units per em gives pixels at 72 dpi, where a point is
            // one pixel. The tolerance of 1 below leaves room for a different rounding of the
            // scaled metrics.
            double ascent = double(asc) * points / upem, descent = double(desc) * points / upem;
            EXPECT_NEAR(font.GetAscent(), std::ceil(ascent), 1) << points;
            EXPECT_NEAR(font.GetDescent(), std::floor(descent), 1) << points;
        }
        int32_t w = 0, h = 0;
        // Empty text has no width but still the full line height, so an empty line keeps its place
        // in a layout.
        ASSERT_EQ(font.SizeText(u"", &w, &h), TTF_OK);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, height);
        int32_t plain = 0, marked = 0, swapped = 0;
        font.SizeText(u"Hello", &plain, &h);
        // The mark must add no width. The hex escape ends here only because H is no hex digit; a
        // text starting with A to F would be swallowed into the escape.
        font.SizeText(u"\xFEFFHello", &marked, &h);
        // "He" with its bytes exchanged after the swap mark reads as "He" again.
        const char16_t swappedText[] = {0xFFFE, 0x4800, 0x6500, 0x6C00, 0x6C00, 0x6F00, 0};
        // 0x4800 exchanged is 0x0048, the H, and the later units follow in the same way, so the
        // width must equal that of the plain text.
        font.SizeText(swappedText, &swapped, &h);
        EXPECT_GT(plain, 10);
        EXPECT_EQ(marked, plain);
        EXPECT_EQ(swapped, plain);
        int32_t bold = 0;
        // SetStyle lasts until changed, which is why the bold measurement comes last for this
        // font.
        font.SetStyle(TTF_STYLE_BOLD);
        font.SizeText(u"Hello", &bold, &h);
        EXPECT_GT(bold, plain);
    }
}

// Draws one letter through VXTTFont, renders the same letter with FreeType directly, and compares
// which pixels are lit.
TEST_F(TTFontTest, BlendedGlyphMatchesFreeTypesOwnBitmap) {
    VXTTFont font;
    ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 18), TTF_OK);
    CGfxSurface target(&display.context);
    // The comparison takes a zero pixel as untouched, so it depends on the surface starting out
    // black.
    ASSERT_EQ(target.CreateSurface(GFX_SURF_CLEAR, 64, 48), GFX_OK);
    ASSERT_EQ(font.RenderTextBlended(&target, u"A", 10, 5, 0xFFFFFF, 0), TTF_OK);

    // A library instance of the test's own, independent of the one behind VXTTFont, and released
    // separately at the end.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, kDejaVu.c_str(), 0, &face), 0);
    // FreeType takes sizes in 64ths of a point. At 72 dpi, 18 * 64 comes to 18 pixels per em,
    // matching the Open call above.
    FT_Set_Char_Size(face, 0, 18 * 64, 72, 72);
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // A negative left bearing moves the pen right, so that the ink does not start before x. A
    // bearing of 2 gives 10 + 0 + 2 = 12, a bearing of -1 gives 10 + 1 - 1 = 10.
    int left = 10 + std::max(0, -face->glyph->bitmap_left) + face->glyph->bitmap_left;
    // The baseline lies at y plus the ascent, and bitmap_top counts rows upwards from it. With an
    // ascent of 17 and a bitmap_top of 13 the first row would be 5 + 17 - 13 = 9.
    int top = 5 + font.GetAscent() - face->glyph->bitmap_top;
    int lit = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            int col = x - left, row = y - top;
            // Pixels outside the glyph's bitmap count as uncovered, so stray ink elsewhere on the
            // surface fails too. Rows are stepped by pitch, which can differ from the width.
            int coverage = (col >= 0 && row >= 0 && col < int(bitmap.width) && row < int(bitmap.rows))
                               ? bitmap.buffer[row * bitmap.pitch + col]
                               : 0;
            uint16_t pixel = Pixel(target, x, y);
            // Coverage from 1 to 31 is left open, because a faint weight can round to black: white
            // at 1/32 in a 5-bit channel is 31 / 32, which is 0.
            if (coverage == 0) {
                EXPECT_EQ(pixel, 0) << x << "," << y;
            } else if (coverage >= 32) {
                EXPECT_NE(pixel, 0) << x << "," << y;
                ++lit;
            }
        }
    }
    // Without this the loop would also pass for a glyph with no strong coverage at all.
    EXPECT_GT(lit, 20);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Blended text is laid straight onto the target. Whatever weight a pixel gets, the target must
// end up as the alpha blit's per-channel d + floor((s - d) * w / 32) (w of 32 copies the colour,
// uncovered pixels stay), also where the colour is darker than the background, under a clip
// rectangle and at the edges. Each pixel's weight is read back from white text on black and
// black text on white, so no weight is assumed here.
TEST(TTFontBlend, BlendedTextMatchesTheAlphaBlitArithmetic) {
    // The skip and the engine start are repeated here because the fixture's display is fixed to
    // 565, while this test makes one per format.
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    ASSERT_EQ(TTFontInit(), TTF_OK);
    // Position and width of the three colour fields, from the highest to the lowest.
    struct Channels {
        int shift[3], bits[3];
    };
    for (uint32_t format : {GFX_FORMAT_565, GFX_FORMAT_555}) {
        const Channels ch = format == GFX_FORMAT_565 ? Channels{{11, 5, 0}, {5, 6, 5}} : Channels{{10, 5, 0}, {5, 5, 5}};
        // -1: the pixel stays as it is.
        auto blend = [&](uint16_t s, uint16_t d, int w) -> uint16_t {
            if (w < 0)
                return d;
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const int mask = (1 << ch.bits[c]) - 1;
                const int sc = (s >> ch.shift[c]) & mask, dc = (d >> ch.shift[c]) & mask;
                const int diff = (sc - dc) * w;
                // Integer division cuts towards zero, so negative differences are rounded by hand
                // to get the floor. For s = 10, d = 31, w = 5 the difference is -105, and -((105 +
                // 31) / 32) is -4, where plain division would give -3.
                out |= uint32_t(dc + (diff >= 0 ? diff / 32 : -((-diff + 31) / 32))) << ch.shift[c];
            }
            return uint16_t(out);
        };
        GfxTestDisplay display{format, 160, 48};
        ASSERT_EQ(display.result, GFX_OK);
        VXTTFont font;
        ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 17), TTF_OK);
        const int W = 150, H = 40;
        // Makes a surface filled with one colour. It checks with EXPECT since ASSERT can only be
        // used in functions returning void.
        auto make = [&](uint32_t colour) {
            auto s = std::make_unique<CGfxSurface>(&display.context);
            EXPECT_EQ(s->CreateSurface(GFX_SURF_CLEAR, W, H), GFX_OK);
            VXRect all{0, 0, W, H};
            s->FillRect(&all, colour, 0, nullptr);
            return s;
        };
        // Black needs no conversion, being 0 in both formats. The surfaces made below serve only
        // for the conversion and vanish with the statement.
        uint16_t white = 0, black = 0, colour = 0;
        make(0)->ColorToNative(0xFFFFFF, &white);
        make(0)->ColorToNative(0x40C080, &colour);
        // The fixed seed makes the background the same on each run, so a failure can be repeated.
        std::mt19937 random(format);
        for (uint32_t style : {0u, TTF_STYLE_BOLD | TTF_STYLE_ITALIC | TTF_STYLE_UNDERLINE}) {
            // One position inside the surface, one cut off at the top left, and one towards the
            // lower right.
            for (auto [x, y] : {std::pair{3, 2}, {-9, -6}, {70, 25}}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " style " << style << " at " << x << "," << y);
                const char16_t* text = u"WAVE flyé AV/\\T";
                // Two probes of the same text at the same place, from which the weight of each
                // pixel is worked out. Text, position and style must match the draw on the target
                // below.
                auto light = make(0), dark = make(0xFFFFFF);
                ASSERT_EQ(font.RenderTextBlended(light.get(), text, x, y, 0xFFFFFF, style), TTF_OK);
                ASSERT_EQ(font.RenderTextBlended(dark.get(), text, x, y, 0, style), TTF_OK);
                auto target = make(0);
                // Random backgrounds make channels both rise and fall towards the colour. In 555
                // the top bit is masked off, because blend() rebuilds only 15 bits and would lose
                // it.
                for (int j = 0; j < H; ++j)
                    for (int i = 0; i < W; ++i)
                        Px(*target, i, j) = uint16_t(random() & (format == GFX_FORMAT_565 ? 0xFFFF : 0x7FFF));
                // Keeps the background, since drawing overwrites it and the expected value is
                // computed from it.
                std::vector<uint16_t> before(size_t(W) * H);
                for (int j = 0; j < H; ++j)
                    for (int i = 0; i < W; ++i)
                        before[size_t(j) * W + i] = Px(*target, i, j);
                // Right and bottom are exclusive, as the comparison below shows. Only the target
                // is clipped; the probes stay unclipped, so they give weights for pixels outside
                // the rectangle as well.
                const VXRect clip{5, 4, 131, 33};
                target->SetClipRect(&clip);
                ASSERT_EQ(font.RenderTextBlended(target.get(), text, x, y, 0x40C080, style), TTF_OK);
                int blended = 0;
                for (int j = 0; j < H; ++j) {
                    for (int i = 0; i < W; ++i) {
                        const uint16_t d = before[size_t(j) * W + i];
                        uint16_t expected = d;
                        if (i >= clip.left && i < clip.right && j >= clip.top && j < clip.bottom) {
                            int found = 0;
                            // Tries the 33 weights and "untouched" against both probes. One probe
                            // is not enough: in 555, white on black gives 0 for weight 0 and also
                            // for 1 (31 / 32), while black on white gives 31 and 30.
                            for (int w = -1; w <= 32; ++w) {
                                if (blend(white, black, w) != Px(*light, i, j) || blend(black, white, w) != Px(*dark, i, j))
                                    continue;
                                const uint16_t e = blend(colour, d, w);
                                // More than one weight may fit, as -1 and 0 both leave a pixel
                                // alone. That is fine as long as they predict the same result on
                                // this background.
                                ASSERT_TRUE(found == 0 || e == expected) << "weights disagree at " << i << "," << j;
                                expected = e;
                                ++found;
                            }
                            // No fit means that the channels of this pixel were not mixed with one
                            // common weight.
                            ASSERT_GT(found, 0) << "no weight gives the pixels at " << i << "," << j;
                        }
                        ASSERT_EQ(Px(*target, i, j), expected) << i << "," << j;
                        // Counts changed pixels, so that a text that draws nothing cannot pass
                        // merely because the background stayed equal.
                        blended += expected != d;
                    }
                }
                EXPECT_GT(blended, 50);
            }
        }
    }
    // The fonts opened inside the loop are destroyed by now, so the engine goes last.
    TTFontQuit();
}

// Draws on a 20 by 12 surface, smaller than the text, at positions partly or wholly outside it.
TEST_F(TTFontTest, DrawingAtTheEdgesStaysOnTheSurface) {
    VXTTFont font;
    ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 18), TTF_OK);
    CGfxSurface target(&display.context);
    ASSERT_EQ(target.CreateSurface(GFX_SURF_CLEAR, 20, 12), GFX_OK);
    // After the swap mark these read as W, W and 0x4E3E, so the exchanged text also holds a code
    // above 255.
    const char16_t swapped[] = {0xFFFE, 0x5700, 0x5700, 0x3E4E, 0};
    for (uint32_t style : {0u, TTF_STYLE_BOLD, TTF_STYLE_ITALIC, TTF_STYLE_BOLD | TTF_STYLE_ITALIC | TTF_STYLE_UNDERLINE}) {
        for (auto [x, y] : {std::pair{-7, -5}, {15, 8}, {-100, 0}, {0, -100}, {19, 11}}) {
            // Nothing is compared in this loop; a write beyond the surface can show up as a crash
            // or in a memory checker.
            font.RenderTextBlended(&target, u"WjgQ\u00e9\u4e2d", x, y, 0x00FF00, style);
            font.RenderTextSolid(&target, u"WjgQ\u00e9\u4e2d", x, y, 0x0000FF, style);
            font.RenderTextSolid(&target, swapped, x, y, 0x0000FF, style);
            font.RenderTextBlended(&target, swapped, x, y, 0x0000FF, style);
        }
    }
    // Something of a text drawn partly off the left edge shows.
    CGfxSurface fresh(&display.context);
    ASSERT_EQ(fresh.CreateSurface(GFX_SURF_CLEAR, 40, 30), GFX_OK);
    // Starting 8 pixels left of the edge cuts into the first H, and the remainder of the text must
    // still appear.
    ASSERT_EQ(font.RenderTextSolid(&fresh, u"HH", -8, 0, 0xFFFFFF, 0), TTF_OK);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            lit += Pixel(fresh, x, y) != 0;
    EXPECT_GT(lit, 5);
    EXPECT_EQ(font.GetStyle(), 0u); // the style argument does not stick
}

// Follows two counters: loads, which only grows as glyphs are made, and count, the glyphs held at
// the moment.
TEST_F(TTFontTest, GlyphsAbove255StayCachedByCodeAndStyleWithinABound) {
    VXTTFont font;
    ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 12), TTF_OK);
    int32_t w, h;
    // Greek and Cyrillic: codes from 256 up that the face has.
    const char16_t* text = u"\u03b1\u03b2\u03b3 \u0436\u0437\u03b1";
    // The text has five different codes above 255; the space lies below and is not counted.
    ASSERT_EQ(font.SizeText(text, &w, &h), TTF_OK);
    EXPECT_EQ(font.GetWideGlyphLoads(), 5u); // each code once, the repeated one not again
    CGfxSurface target(&display.context);
    ASSERT_EQ(target.CreateSurface(GFX_SURF_CLEAR, 200, 40), GFX_OK);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(font.RenderTextBlended(&target, text, 0, 0, 0xFFFFFF, 0), TTF_OK);
        ASSERT_EQ(font.RenderTextBlended(&target, text, 0, 20, 0xFFFFFF, TTF_STYLE_BOLD), TTF_OK);
        // Underline must not be part of the cache key: with it, this draw would make five more
        // glyphs and the total below would be 15, not 10.
        ASSERT_EQ(font.RenderTextSolid(&target, text, 0, 20, 0xFFFFFF, TTF_STYLE_BOLD | TTF_STYLE_UNDERLINE), TTF_OK);
    }
    // A page mixing two styles keeps both sets: the bold glyphs were made once, in the first frame.
    EXPECT_EQ(font.GetWideGlyphLoads(), 10u);
    EXPECT_EQ(font.GetWideGlyphCount(), 10u);
    int32_t again = 0;
    // With bold glyphs of the same codes in the cache, plain measuring must still find the plain
    // ones and give the first width again.
    ASSERT_EQ(font.SizeText(text, &again, &h), TTF_OK);
    EXPECT_EQ(again, w);

    // More codes than the bound: the cache stays at its bound, and the codes used longest ago
    // are made again when they come back.
    std::u16string many;
    // Consecutive codes are all different, so this asks for 100 glyphs more than the cache can
    // hold.
    for (char16_t c = 0x4E00; many.size() < VXTTFont::kWideGlyphCapacity + 100; ++c)
        many += c;
    ASSERT_EQ(font.SizeText(many.c_str(), &w, &h), TTF_OK);
    EXPECT_EQ(font.GetWideGlyphCount(), VXTTFont::kWideGlyphCapacity);
    uint32_t loads = font.GetWideGlyphLoads();
    // The shortened copy lives until the end of the statement, so its c_str() stays valid during
    // the call.
    ASSERT_EQ(font.SizeText(many.substr(many.size() - 50).c_str(), &w, &h), TTF_OK);
    EXPECT_EQ(font.GetWideGlyphLoads(), loads); // recent ones are still there
    // Alpha was last used before the long run of new codes, so it has been pushed out and costs
    // exactly one load.
    ASSERT_EQ(font.SizeText(u"\u03b1", &w, &h), TTF_OK);
    EXPECT_EQ(font.GetWideGlyphLoads(), loads + 1);
}

// Feeds a text to MeasureNext one code at a time and compares the running width with SizeText
// after each code. Line breaking can then trust the running width without measuring every prefix
// again.
TEST_F(TTFontTest, MeasuringStepByStepGivesSizeTextOfEveryPrefix) {
    VXTTFont font;
    ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 14), TTF_OK);
    const std::u16string texts[] = {
        u"AVAWAYTo, Ta. LT\u2019",      // kerned pairs
        u"jfjf fj \u00e9\u4e2d\u03b1 W", // overhangs, negative bearings, codes above 255
        u"\xFEFFmark \xFFFE\x4100\x5600\xFEFF AV",
        u"  ",
    };
    // Neither measuring call takes a style, so both follow the one set on the font.
    for (uint32_t style : {0u, TTF_STYLE_BOLD, TTF_STYLE_ITALIC, TTF_STYLE_BOLD | TTF_STYLE_ITALIC}) {
        font.SetStyle(style);
        for (const std::u16string& text : texts) {
            // The width covers all codes fed to the run, so each text needs a new one.
            VXTextRun run;
            for (size_t n = 1; n <= text.size(); ++n) {
                ASSERT_EQ(font.MeasureNext(run, text[n - 1]), TTF_OK);
                int32_t whole = -1, h = 0;
                // Prefixes also end right after a byte order mark or between swapped codes, so the
                // step has to follow the byte order as it changes within the text.
                ASSERT_EQ(font.SizeText(text.substr(0, n).c_str(), &whole, &h), TTF_OK);
                EXPECT_EQ(run.Width(), whole) << "style " << style << " prefix " << n;
            }
        }
    }
    VXTTFont closed;
    VXTextRun run;
    // A failed step must leave the run as it was, here at width 0.
    EXPECT_EQ(closed.MeasureNext(run, u'a'), TTF_E_NO_FONT);
    EXPECT_EQ(run.Width(), 0);
}

// Drawing reuses the glyph places of the text measured just before. Whatever came in between
// (another style flushing glyph slots, other texts, enough new wide glyphs to empty slots),
// a text must draw the pixels a font that never measured it draws.
TEST_F(TTFontTest, DrawingAfterMeasuringGivesThePixelsOfAFreshFont) {
    // Mixes a kerned pair, a code between 128 and 255 and two codes above 255, so that both kinds
    // of glyph storage take part.
    const std::u16string text = u"AV To\u00e9 \u4e2d\u03b1W";
    std::u16string many;
    for (char16_t c = 0x4E00; many.size() < VXTTFont::kWideGlyphCapacity + 10; ++c)
        many += c;
    // Draws on a new black surface and returns its 200 * 40 pixels row by row, so nothing of an
    // earlier draw can enter the comparison.
    auto draw = [&](VXTTFont& font, uint32_t style) {
        auto target = std::make_unique<CGfxSurface>(&display.context);
        EXPECT_EQ(target->CreateSurface(GFX_SURF_CLEAR, 200, 40), GFX_OK);
        EXPECT_EQ(font.RenderTextBlended(target.get(), text.c_str(), 3, 4, 0xFFC040, style), TTF_OK);
        std::vector<uint16_t> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                pixels.push_back(Pixel(*target, x, y));
        return pixels;
    };
    // The step run between measuring and drawing is a plain function pointer. Its lambdas
    // therefore cannot capture, and get the long text and the scratch surface as parameters.
    struct Case {
        const char* name;
        void (*between)(VXTTFont&, const std::u16string& many, CGfxSurface& scratch);
    } cases[] = {
        {"nothing", [](VXTTFont&, const std::u16string&, CGfxSurface&) {}},
        {"other style drawn", [](VXTTFont& f, const std::u16string&, CGfxSurface& s) {
             f.RenderTextSolid(&s, u"AV To\u00e9 W", 0, 0, 0xFFFFFF, TTF_STYLE_BOLD | TTF_STYLE_ITALIC);
         }},
        {"another text", [](VXTTFont& f, const std::u16string&, CGfxSurface&) {
             int32_t w, h;
             f.SizeText(u"xyz", &w, &h);
         }},
        {"wide glyphs measured", [](VXTTFont& f, const std::u16string& m, CGfxSurface&) {
             // These codes exceed the cache, so the text's alpha loses its slot. 0x4E2D from the
             // text is itself among them and is used again on the way.
             VXTextRun run;
             for (char16_t c : m)
                 f.MeasureNext(run, c);
         }},
    };
    for (uint32_t style : {0u, TTF_STYLE_BOLD | TTF_STYLE_ITALIC | TTF_STYLE_UNDERLINE}) {
        // This font goes straight to drawing, so its pixels cannot depend on places kept from
        // measuring.
        VXTTFont fresh;
        ASSERT_EQ(fresh.Open(Wide(kDejaVu).c_str(), 15), TTF_OK);
        const std::vector<uint16_t> expected = draw(fresh, style);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", style " << style);
            VXTTFont font;
            ASSERT_EQ(font.Open(Wide(kDejaVu).c_str(), 15), TTF_OK);
            // Measuring uses the font's own style, so it is set to the one drawn later; otherwise
            // the kept places would belong to another style.
            font.SetStyle(style);
            int32_t w = 0, h = 0;
            ASSERT_EQ(font.SizeText(text.c_str(), &w, &h), TTF_OK);
            CGfxSurface scratch(&display.context);
            ASSERT_EQ(scratch.CreateSurface(GFX_SURF_CLEAR, 64, 32), GFX_OK);
            c.between(font, many, scratch);
            EXPECT_TRUE(draw(font, style) == expected);
            // And once more, now that the places are those of the drawing itself.
            EXPECT_TRUE(draw(font, style) == expected);
        }
    }
}

TEST_F(TTFontTest, FontManagerLoadsFourFontsFromTheResourceFolder) {
    std::filesystem::path root = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "vx-fonts-manager";
    // copy_file fails when its target exists, so what an earlier run left behind has to go first.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "resource" / "font");
    // File numbers start at 1 and font indexes at 0: 00004.fnt is font 3, and the missing
    // 00003.fnt is font 2.
    for (const char* name : {"00001.fnt", "00002.fnt", "00004.fnt"}) // the third is missing
        std::filesystem::copy_file(kDejaVu, root / "resource" / "font" / name);
    // The holder's surface below is created without being given a context, so this has to be set
    // first.
    VXClientSetGfxContext(&display.context);
    // The folder must work both with and without a closing backslash; each pass loads into a new
    // manager.
    for (std::u16string folder : {Wide(root.string()), Wide(root.string()) + u"\\"}) {
        VXFontManager fonts;
        // The call reports success although one of the four files is missing.
        ASSERT_EQ(fonts.LoadFonts(folder.c_str()), 1);
        EXPECT_GT(fonts.GetHeight(0), 0);
        EXPECT_GT(fonts.GetHeight(2 - 1), fonts.GetHeight(0)); // 14 points over 12
        EXPECT_EQ(fonts.GetHeight(2), 0);                        // missing file: empty slot
        EXPECT_EQ(fonts.GetTextWidth(u"abc", 2), 0);
        EXPECT_EQ(fonts.GetTextWidth(u"abc", 4), 0);             // outside 0 to 3: empty
        EXPECT_EQ(fonts.GetTextWidth(u"abc", -1), 0);
        EXPECT_GT(fonts.GetTextWidth(u"abc", 3), fonts.GetTextWidth(u"abc", 0));
        VXSurfaceHolder holder;
        ASSERT_EQ(holder.CreateSurface(GFX_SURF_CLEAR, 100, 30), GFX_OK);
        fonts.Draw(&holder, 2, 2, u"Hi", 0, 0xFFFFFF, 0);
        fonts.Draw(&holder, 2, 2, u"Hi", 2, 0xFFFFFF, 0); // empty slot: nothing
        fonts.DrawSolid(&holder, 2, 2, u"Hi", 9, 0xFFFFFF, 0);
        // One line-breaking case on the real font through the client's font manager.
        VXClientSetFontManager(&fonts);
        // The limit is exactly the width of the first two words, so a line as wide as the limit
        // must still fit and the third word must wrap.
        int32_t width = fonts.GetTextWidth(u"one two", 0);
        TextLines lines(u"one two three", 0, width);
        ASSERT_EQ(lines.GetLineCount(), 2u);
        EXPECT_EQ(std::u16string(lines.GetLine(0)), u"one two");
        EXPECT_EQ(std::u16string(lines.GetLine(1)), u"three");
        // The real font breaks a table of texts exactly as measuring each whole line would.
        const char16_t* texts[] = {
            u"AVAWAY To. Ta, fjord jiffy WAVE off-line \u00e9t\u00e9 \u03b1\u03b2\u03b3 \u0436\u0437 LT",
            u"Supercalifragilisticexpialidocious AVAVAVAVAVAVAVAVAV a b",
            u"\u4e2d\u6587\u4e2d\u6587 \u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587",
        };
        // Font 2 is left out because its empty slot measures every text as 0 wide.
        for (int font : {0, 1, 3}) {
            for (const char16_t* text : texts) {
                // The widths run from 3 pixels, narrower than most letters, so words have to be
                // split, up to 400.
                for (int32_t w : {3, 20, 41, 77, 130, 400}) {
                    // The model measures whole lines through the same manager, so differences come
                    // from the breaking and not from the metrics.
                    WrapModelResult expected = WrapModel(
                        text, w, [&](const std::u16string& t) { return fonts.GetTextWidth(t.c_str(), font); });
                    TextLines wrapped(text, font, w);
                    std::vector<std::u16string> got;
                    for (uint32_t i = 0; i < wrapped.GetLineCount(); ++i)
                        got.emplace_back(wrapped.GetLine(i));
                    // The lines were copied into strings before the next call wraps the same
                    // object again.
                    EXPECT_EQ(got, expected.lines) << font << " " << w;
                    EXPECT_EQ(wrapped.Wrap(text, font, w), expected.result);
                }
            }
        }
        // The manager ends with this pass of the loop, so the client must not keep its address.
        VXClientSetFontManager(nullptr);
    }
    // Likewise the display goes away with the fixture.
    VXClientSetGfxContext(nullptr);
}
