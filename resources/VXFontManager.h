// The client's four TrueType fonts (numbers 1 to 4, indices 0 to 3) from the resource folder,
// and every draw and measure request by font index.
#pragma once

#include "core/VXObject.h"
#include "core/VXTypes.h"

#include <cstdint>

class CGfxBitmapFont;
class VXSurfaceHolder;
class VXTTFont;

// Wraps the display's built-in system font.
class VXBitmapFont {
public:
    explicit VXBitmapFont(CGfxBitmapFont* font) : m_font(font) {}
    CGfxBitmapFont* GetFont() const { return m_font; }

private:
    CGfxBitmapFont* m_font;
};

class VXFontManager : public VXObject {
public:
    static constexpr int kFonts = 4;
    static const int32_t kPointSizes[kFonts];

    VXFontManager() = default;
    ~VXFontManager() override;

    // Loads "<root>\resource\font\0000N.fnt" for N = 1 to 4; 1 on success, 0 when the TrueType
    // engine cannot start. A font that fails to open leaves its slot empty.
    int LoadFonts(const VXChar* root);

    void Draw(VXSurfaceHolder* holder, int32_t x, int32_t y, const VXChar* text, int32_t font, uint32_t colour,
              uint32_t style);
    void DrawSolid(VXSurfaceHolder* holder, int32_t x, int32_t y, const VXChar* text, int32_t font, uint32_t colour,
                   uint32_t style);
    int32_t GetTextWidth(const VXChar* text, int32_t font);
    int32_t GetHeight(int32_t font);
    // The font of an index, or null for an empty slot or an index outside 0 to 3.
    VXTTFont* GetFont(int32_t font) const;
    VXBitmapFont* GetBitmapFont() const { return m_bitmapFont; }

private:
    void Release();

    VXTTFont* m_fonts[kFonts] = {};
    VXBitmapFont* m_bitmapFont = nullptr;
    bool m_engine = false;
};

// Loads "<root>\resource\cursor\%05d.ani" as the main window's cursor when the number differs
// from the current one; a file that does not load changes nothing.
void LoadCursorAni(uint32_t number);
// The number of the cursor set last (0 before any).
uint32_t GetCursorId();
