// CGfxBitmapFont: a surface holding a font image (a marker row over glyphs side by side on
// the colour key) and the glyph tables cut from it by CreateFont.
#pragma once

#include <cstdint>
#include <memory>

#include "core/VXTypes.h"
#include "gfx/CGfxSurface.h"

class CGfxBitmapFont : public CGfxSurface {
public:
    explicit CGfxBitmapFont(CGfxContext* context);
    ~CGfxBitmapFont() override;

    // Cuts the glyphs of charset (null: the printable ASCII characters 0x20 to 0x7E) from the
    // image. GFX_E_BAD_IMAGE when glyphs and marker runs do not pair up.
    GfxResult CreateFont(const VXChar* charset, const uint32_t* option);

    bool IsFontCreated() const { return m_created != 0; }
    int32_t GetImageWidth() const { return m_imageWidth; }
    int32_t GetGlyphHeight() const { return m_glyphHeight; }
    uint32_t GetOption() const { return m_option; }
    // Tables of 256 entries indexed by the low byte of the character code; null before CreateFont.
    const int32_t* GlyphLeft() const { return m_glyphLeft.get(); }
    const int32_t* GlyphWidth() const { return m_glyphWidth.get(); }
    const int32_t* LeftOffset() const { return m_leftOffset.get(); }
    const int32_t* RightOffset() const { return m_rightOffset.get(); }

private:
    void ReleaseTables();

    uint32_t m_created = 0;
    int32_t m_imageWidth = 0;
    int32_t m_glyphHeight = 0;
    uint32_t m_option = 0;
    std::unique_ptr<int32_t[]> m_glyphLeft;
    std::unique_ptr<int32_t[]> m_glyphWidth;
    std::unique_ptr<int32_t[]> m_leftOffset;
    std::unique_ptr<int32_t[]> m_rightOffset;
    uint32_t m_reserved = 0;
};
