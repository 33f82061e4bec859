// TrueType text on 16-bit surfaces: FreeType opens, sizes and renders single glyphs; this
// keeps a glyph cache per font, measures with kerning and synthetic bold, and draws either
// one-colour 1-bit glyphs or anti-aliased text through an alpha mask.
#pragma once

#include "core/VXTypes.h"

#include <cstdint>
#include <vector>

class CGfxSurface;
class DataStream;
struct VXFontRecord;

// Result codes of the renderer.
inline constexpr uint32_t TTF_OK = 0;
inline constexpr uint32_t TTF_E_NOT_INITIALISED = 1;
inline constexpr uint32_t TTF_E_OPEN = 2;
inline constexpr uint32_t TTF_E_POSITION = 3;
inline constexpr uint32_t TTF_E_FACE = 4;
inline constexpr uint32_t TTF_E_FACE_SIZE = 5;
inline constexpr uint32_t TTF_E_FACE_METRICS = 6;
inline constexpr uint32_t TTF_E_INIT = 7;
inline constexpr uint32_t TTF_E_GLYPH = 8;
inline constexpr uint32_t TTF_E_NOTHING = 9;
inline constexpr uint32_t TTF_E_NO_FONT = 11;
inline constexpr uint32_t TTF_E_NO_DISPLAY = 12;
inline constexpr uint32_t TTF_E_BAD_FACE = 32;

// Style bits.
inline constexpr uint32_t TTF_STYLE_BOLD = 1;
inline constexpr uint32_t TTF_STYLE_ITALIC = 2;
inline constexpr uint32_t TTF_STYLE_UNDERLINE = 4;
// Passed as the style argument of drawing: keep the font's own style.
inline constexpr uint32_t TTF_STYLE_KEEP = 0xFFFFFFFFu;

// Starts the FreeType library (counted: each successful call is matched by TTFontQuit).
uint32_t TTFontInit();
void TTFontQuit();

// A text measured one code unit at a time (VXTTFont::MeasureNext): after each step Width() is
// what SizeText gives for every code unit added so far, or 0 once a glyph failed to load
// (which SizeText reports as a failure). Measuring a growing line this way costs one glyph a
// step instead of the whole line.
struct VXTextRun {
    int32_t x = 0, minx = 0, maxx = 0;
    uint32_t previous = 0; // glyph index before, for kerning (0: none)
    bool swapped = false;  // after a 0xFFFE mark
    uint32_t result = 0;   // the first failure
    int32_t Width() const { return result ? 0 : maxx - minx; }
};

class VXTTFont {
public:
    // Glyphs of codes from 256 up are kept by code and style, at most this many a font; the
    // ones used longest ago make room.
    static constexpr uint32_t kWideGlyphCapacity = 1024;

    VXTTFont() = default;
    ~VXTTFont() { Close(); }
    VXTTFont(const VXTTFont&) = delete;
    VXTTFont& operator=(const VXTTFont&) = delete;

    uint32_t Open(const VXChar* path, int32_t pointSize);
    void Close();
    bool IsOpen() const { return m_font != nullptr; }

    uint32_t SizeText(const VXChar* text, int32_t* width, int32_t* height);
    // Adds one code unit to a run in the font's current style; the failure code, also kept in the run.
    uint32_t MeasureNext(VXTextRun& run, VXChar code);
    uint32_t GetHeight(int32_t* height) const;
    uint32_t RenderTextSolid(CGfxSurface* target, const VXChar* text, int32_t x, int32_t y, uint32_t colour,
                             uint32_t style);
    uint32_t RenderTextBlended(CGfxSurface* target, const VXChar* text, int32_t x, int32_t y, uint32_t colour,
                               uint32_t style);

    // Metrics for callers and tests.
    int32_t GetAscent() const;
    int32_t GetDescent() const;
    int32_t GetLineSkip() const;
    uint32_t GetStyle() const;
    void SetStyle(uint32_t style);
    // Glyphs of codes from 256 up made since the font opened, and how many are kept now.
    uint32_t GetWideGlyphLoads() const;
    uint32_t GetWideGlyphCount() const;

private:
    VXFontRecord* m_font = nullptr;
};
