// Bitmap font cutting: marker runs and ink columns, the built-in system fonts.
#include <gtest/gtest.h>

#include <string>

#include "gfx/CGfxBitmapFont.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// Builds a font image from text rows: row 0 uses 'M' for the marker, other rows '#' for ink;
// everything else is the magenta key.
void Draw(CGfxBitmapFont& font, const std::vector<std::string>& rows) {
    ASSERT_EQ(font.CreateSurface(0, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size())), GFX_OK);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            const uint32_t colour = c == 'M' ? 0xFFFFFF : c == '#' ? 0x00FF00 : 0xFF00FF;
            ASSERT_EQ(font.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour), GFX_OK);
        }
}

const uint32_t kOption = 1;

} // namespace

TEST(CGfxBitmapFont, CutsGlyphsAndCells) {
    GfxTestDisplay t(GFX_FORMAT_555);
    CGfxBitmapFont font(&t.context);
    // '"' has an empty column under its marker; the space has no ink at all.
    Draw(font, {"MMM.MM..MMMM.",
                "#.#.....##.#.",
                "#.#......#.#."});
    ASSERT_EQ(font.CreateFont(u"\" A", &kOption), GFX_OK);
    EXPECT_TRUE(font.IsFontCreated());
    EXPECT_EQ(font.GetColorKey(), 0x00FF00FFu);
    EXPECT_EQ(font.GetGlyphHeight(), 2);
    EXPECT_EQ(font.GetImageWidth(), 13);
    EXPECT_EQ(font.GetOption(), 1u);
    EXPECT_EQ(font.GlyphLeft()['"'], 0);
    EXPECT_EQ(font.GlyphWidth()['"'], 3);
    EXPECT_EQ(font.GlyphLeft()[' '], 4);
    EXPECT_EQ(font.GlyphWidth()[' '], 2);
    EXPECT_EQ(font.GlyphLeft()['A'], 8);
    EXPECT_EQ(font.GlyphWidth()['A'], 4);
    EXPECT_EQ(font.LeftOffset()['A'], 0);
    EXPECT_EQ(font.RightOffset()['A'], 0);
}

TEST(CGfxBitmapFont, LeftOffsetMeasuresTheCellBeforeTheInk) {
    GfxTestDisplay t;
    CGfxBitmapFont font(&t.context);
    Draw(font, {"MMMMM.",
                "..#..."});
    ASSERT_EQ(font.CreateFont(u"i", &kOption), GFX_OK);
    // Ink opens the glyph; marked empty columns after it stay inside it until the cell ends.
    EXPECT_EQ(font.GlyphLeft()['i'], 2);
    EXPECT_EQ(font.GlyphWidth()['i'], 3);
    EXPECT_EQ(font.LeftOffset()['i'], 2);
    EXPECT_EQ(font.RightOffset()['i'], 0);
}

TEST(CGfxBitmapFont, OneCharacterCharsetStopsAfterOneGlyph) {
    GfxTestDisplay t;
    CGfxBitmapFont font(&t.context);
    Draw(font, {"MM.MM.MM.",
                "##.#..#.."});
    ASSERT_EQ(font.CreateFont(u"x", &kOption), GFX_OK);
    EXPECT_EQ(font.GlyphWidth()['x'], 2);
}

TEST(CGfxBitmapFont, MoreMarkerRunsThanGlyphsIsABadImage) {
    GfxTestDisplay t;
    CGfxBitmapFont font(&t.context);
    Draw(font, {"MM.MM.MM.",
                "##.#....."});
    EXPECT_EQ(font.CreateFont(u"abc", &kOption), GFX_E_BAD_IMAGE);
    EXPECT_FALSE(font.IsFontCreated());
    EXPECT_EQ(font.GlyphLeft(), nullptr);
    // Read for two characters, the third run lies past the end of the charset and is not counted.
    EXPECT_EQ(font.CreateFont(u"ab", &kOption), GFX_OK);
}

TEST(CGfxBitmapFont, CharactersSharingTheLowByteShareAnEntry) {
    GfxTestDisplay t;
    CGfxBitmapFont font(&t.context);
    Draw(font, {"MM.MMM.",
                "##.###."});
    const VXChar charset[] = {0x0141, 0x0241, 0};
    ASSERT_EQ(font.CreateFont(charset, &kOption), GFX_OK);
    EXPECT_EQ(font.GlyphLeft()[0x41], 3);
    EXPECT_EQ(font.GlyphWidth()[0x41], 3);
}

TEST(CGfxBitmapFont, Refusals) {
    GfxTestDisplay t;
    CGfxBitmapFont font(&t.context);
    EXPECT_EQ(font.CreateFont(nullptr, nullptr), GFX_E_INVALIDARG);
    EXPECT_EQ(font.CreateFont(nullptr, &kOption), GFX_E_NOT_CREATED);
    Draw(font, {"M.", "#."});
    EXPECT_EQ(font.CreateFont(u"", &kOption), GFX_E_INVALIDARG);
    CGfxLockInfo lock;
    ASSERT_EQ(font.Lock(&lock), GFX_OK);
    EXPECT_EQ(font.CreateFont(nullptr, &kOption), GFX_E_LOCKED);
    font.Unlock();
}

TEST(CGfxBitmapFont, SystemFontsPassCreateFontInBothFormats) {
    for (uint32_t format : {GFX_FORMAT_555, GFX_FORMAT_565}) {
        GfxTestDisplay t(format);
        ASSERT_EQ(t.result, GFX_OK);
        for (CGfxBitmapFont* font : {t.context.GetSystemFont(), t.context.GetSystemFontLarge()}) {
            ASSERT_TRUE(font->IsFontCreated());
            const bool large = font == t.context.GetSystemFontLarge();
            EXPECT_EQ(font->GetWidth(), large ? 620 : 460);
            EXPECT_EQ(font->GetGlyphHeight(), large ? 7 : 5);
            // Every glyph from '!' to 'z' has ink and a cell; lower case shares the upper-case pixels.
            int32_t previous = -1;
            for (int c = 0x21; c <= 0x7A; ++c) {
                EXPECT_GT(font->GlyphWidth()[c], 0) << c;
                EXPECT_GT(font->GlyphLeft()[c], previous) << c;
                previous = font->GlyphLeft()[c];
            }
            EXPECT_EQ(font->GlyphWidth()['a'], font->GlyphWidth()['A']);
            EXPECT_EQ(font->GlyphWidth()['M'], large ? 7 : 5);
        }
    }
}

TEST(CGfxBitmapFont, SystemFontFollowsItsColour) {
    GfxTestDisplay t(GFX_FORMAT_565);
    ASSERT_EQ(t.display->CreateSystemFonts(0x0000FF), GFX_OK);
    CGfxBitmapFont* font = t.context.GetSystemFont();
    // The '!' glyph is one column of ink: rows 1 to 3 and 5 below its marker.
    const int32_t x = font->GlyphLeft()['!'];
    EXPECT_EQ(Px(*font, x, 1), 0xF800);
    EXPECT_EQ(Px(*font, x, 4), 0xF81F);
    EXPECT_EQ(Px(*font, x, 5), 0xF800);
    // The large font outlines its glyphs in black.
    CGfxBitmapFont* large = t.context.GetSystemFontLarge();
    const int32_t lx = large->GlyphLeft()['!'];
    EXPECT_EQ(Px(*large, lx, 2), 0);
    EXPECT_EQ(Px(*large, lx + 1, 2), 0xF800);
}
