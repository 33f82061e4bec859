/*
 * Turns a font image, already held in the surface's pixels, into four tables with each character's
 * position, width and side offsets. CreateFont scans the image twice: the first pass finds the
 * glyph columns, the second reads the marker runs of row 0 and measures offsets against the first
 * pass's results, so their order is fixed. The old tables are dropped before a rebuild, and
 * m_created is set only once both passes agree.
 */
#include "gfx/CGfxBitmapFont.h"

#include <new>

#include "gfx/CGfxContext.h"

namespace {

constexpr size_t kTableEntries = 256;

std::unique_ptr<int32_t[]> NewTable() {
    // The trailing parentheses zero the entries, so a character that is never cut reads as 0.
    std::unique_ptr<int32_t[]> t(new (std::nothrow) int32_t[kTableEntries]());
    return t;
}

} // namespace

CGfxBitmapFont::CGfxBitmapFont(CGfxContext* context) : CGfxSurface(context) {}

CGfxBitmapFont::~CGfxBitmapFont() { ReleaseTables(); }

void CGfxBitmapFont::ReleaseTables() {
    m_glyphLeft.reset();
    m_glyphWidth.reset();
    m_leftOffset.reset();
    m_rightOffset.reset();
    m_created = 0;
}

GfxResult CGfxBitmapFont::CreateFont(const VXChar* charset, const uint32_t* option) {
    if (!option) return GFX_E_INVALIDARG;
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;

    static const VXChar kPrintable[] = u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                       u"abcdefghijklmnopqrstuvwxyz{|}~";
    if (!charset) charset = kPrintable;
    if (charset[0] == 0) return GFX_E_INVALIDARG;
    size_t count = 0;
    while (charset[count]) ++count;

    SetColorKey(0x00FF00FF);
    // From here on a failure leaves the font without tables; the checks above leave an earlier
    // font usable.
    ReleaseTables();
    m_glyphLeft = NewTable();
    m_glyphWidth = NewTable();
    m_leftOffset = NewTable();
    m_rightOffset = NewTable();
    if (!m_glyphLeft || !m_glyphWidth || !m_leftOffset || !m_rightOffset) {
        ReleaseTables();
        return GFX_E_OUTOFMEMORY;
    }

    const bool is555 = DisplayFormat() == GFX_FORMAT_555;
    const uint16_t marker = is555 ? CGfxDisplay555::kWhite : CGfxDisplay565::kWhite;
    const uint16_t key = is555 ? CGfxDisplay555::FromColor(0xFF00FF) : CGfxDisplay565::FromColor(0xFF00FF);

    // First pass: a glyph is a run of columns with ink, or with the marker for a space; a
    // column with neither ink nor marker ends it.
    size_t glyphs = 0;
    bool open = false;
    int32_t first = 0;
    for (int32_t x = 0; x < m_width && glyphs < count; ++x) {
        const VXChar c = charset[glyphs];
        const bool isMarker = *PixelAddress(x, 0) == marker;
        // A space has no ink, so its marker columns stand in for ink and give it a width.
        bool ink = isMarker && c == u' ';
        for (int32_t y = 1; y < m_height && !ink; ++y) ink = *PixelAddress(x, y) != key;
        if (ink) {
            if (!open) {
                open = true;
                first = x;
            }
        } else if (!isMarker && open) {
            const size_t e = c & 0xFF;
            m_glyphLeft[e] = first;
            // With markers in columns 10 to 15 and ink in 11 to 13, the glyph stays open until
            // column 16: left 11, width 5.
            m_glyphWidth[e] = x - first;
            ++glyphs;
            open = false;
        }
    }

    // Second pass: each marker run of row 0 is the cell of the next character; it stops at the
    // end of the charset even when the image carries more runs.
    size_t cells = 0;
    bool inRun = false;
    for (int32_t x = 0; x < m_width && cells < count; ++x) {
        const size_t e = charset[cells] & 0xFF;
        const bool isMarker = *PixelAddress(x, 0) == marker;
        if (isMarker && !inRun) {
            inRun = true;
            m_leftOffset[e] = m_glyphLeft[e] - x;
        } else if (!isMarker && inRun) {
            inRun = false;
            // For the same glyph the left offset is 11 - 10 = 1 and the right offset 16 - 5 - 11 =
            // 0; ink running on past the markers makes it negative.
            m_rightOffset[e] = x - m_glyphWidth[e] - m_glyphLeft[e];
            ++cells;
        }
    }

    if (glyphs != cells) {
        ReleaseTables();
        return GFX_E_BAD_IMAGE;
    }
    m_imageWidth = m_width;
    m_glyphHeight = m_height - 1;
    m_option = *option;
    m_created = 1;
    m_reserved = 0;
    return GFX_OK;
}
