// Pixels of the two built-in system fonts: a five-row font for the characters 0x20 to 0x7A;
// lower-case letters share the upper-case glyphs.
#include <array>
#include <cstdint>

#include "gfx/CGfxContext.h"

namespace {

// Each glyph: five rows of '#' (ink) and '.', all rows as wide as the glyph's ink columns.
constexpr const char* kGlyphs[65][5] = {
    {"..", "..", "..", "..", ".."},                // space
    {"#", "#", "#", ".", "#"},                     // !
    {"#.#", "#.#", "...", "...", "..."},           // "
    {"#.#", "###", "#.#", "###", "#.#"},           // #
    {".##", "##.", ".#.", ".##", "##."},           // $
    {"#.#", "..#", ".#.", "#..", "#.#"},           // %
    {".#.", "#.#", ".#.", "#.#", ".##"},           // &
    {"#", "#", ".", ".", "."},                     // '
    {".#", "#.", "#.", "#.", ".#"},                // (
    {"#.", ".#", ".#", ".#", "#."},                // )
    {"#.#", ".#.", "###", ".#.", "#.#"},           // *
    {"...", ".#.", "###", ".#.", "..."},           // +
    {"..", "..", "..", ".#", "#."},                // ,
    {"...", "...", "###", "...", "..."},           // -
    {".", ".", ".", ".", "#"},                     // .
    {"..#", "..#", ".#.", "#..", "#.."},           // /
    {"###", "#.#", "#.#", "#.#", "###"},           // 0
    {".#.", "##.", ".#.", ".#.", "###"},           // 1
    {"###", "..#", "###", "#..", "###"},           // 2
    {"###", "..#", ".##", "..#", "###"},           // 3
    {"#.#", "#.#", "###", "..#", "..#"},           // 4
    {"###", "#..", "###", "..#", "###"},           // 5
    {"###", "#..", "###", "#.#", "###"},           // 6
    {"###", "..#", ".#.", ".#.", ".#."},           // 7
    {"###", "#.#", "###", "#.#", "###"},           // 8
    {"###", "#.#", "###", "..#", "###"},           // 9
    {".", "#", ".", "#", "."},                     // :
    {"..", ".#", "..", ".#", "#."},                // ;
    {"..#", ".#.", "#..", ".#.", "..#"},           // <
    {"...", "###", "...", "###", "..."},           // =
    {"#..", ".#.", "..#", ".#.", "#.."},           // >
    {"###", "..#", ".##", "...", ".#."},           // ?
    {".##.", "#..#", "#.##", "#...", ".##."},      // @
    {".#.", "#.#", "###", "#.#", "#.#"},           // A
    {"##.", "#.#", "##.", "#.#", "##."},           // B
    {".##", "#..", "#..", "#..", ".##"},           // C
    {"##.", "#.#", "#.#", "#.#", "##."},           // D
    {"###", "#..", "##.", "#..", "###"},           // E
    {"###", "#..", "##.", "#..", "#.."},           // F
    {".##", "#..", "#.#", "#.#", ".##"},           // G
    {"#.#", "#.#", "###", "#.#", "#.#"},           // H
    {"###", ".#.", ".#.", ".#.", "###"},           // I
    {"..#", "..#", "..#", "#.#", ".#."},           // J
    {"#.#", "#.#", "##.", "#.#", "#.#"},           // K
    {"#..", "#..", "#..", "#..", "###"},           // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"}, // M
    {"#..#", "##.#", "#.##", "#..#", "#..#"},      // N
    {".#.", "#.#", "#.#", "#.#", ".#."},           // O
    {"##.", "#.#", "##.", "#..", "#.."},           // P
    {".#.", "#.#", "#.#", "##.", ".##"},           // Q
    {"##.", "#.#", "##.", "#.#", "#.#"},           // R
    {".##", "#..", ".#.", "..#", "##."},           // S
    {"###", ".#.", ".#.", ".#.", ".#."},           // T
    {"#.#", "#.#", "#.#", "#.#", "###"},           // U
    {"#.#", "#.#", "#.#", "#.#", ".#."},           // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"}, // W
    {"#.#", "#.#", ".#.", "#.#", "#.#"},           // X
    {"#.#", "#.#", ".#.", ".#.", ".#."},           // Y
    {"###", "..#", ".#.", "#..", "###"},           // Z
    {"##", "#.", "#.", "#.", "##"},                // [
    {"#..", "#..", ".#.", "..#", "..#"},           // backslash
    {"##", ".#", ".#", ".#", "##"},                // ]
    {".#.", "#.#", "...", "...", "..."},           // ^
    {"...", "...", "...", "...", "###"},           // _
    {"#.", ".#", "..", "..", ".."},                // `
};

constexpr int SourceGlyph(int g) {
    // 'a' to 'z' (glyphs 65 to 90) use 'A' to 'Z' (33 to 58).
    return g >= 65 ? g - 32 : g;
}

constexpr int InkColumns(int g) {
    int n = 0;
    while (kGlyphs[SourceGlyph(g)][0][n]) ++n;
    return n;
}

// A glyph's width is its ink columns plus one empty column that separates it from the next.
constexpr std::array<uint8_t, GFX_SYSTEM_GLYPHS> MakeWidths() {
    std::array<uint8_t, GFX_SYSTEM_GLYPHS> w{};
    for (int g = 0; g < GFX_SYSTEM_GLYPHS; ++g) w[g] = static_cast<uint8_t>(InkColumns(g) + 1);
    return w;
}

// Bit (width - 1 - x) of a row byte is the pixel at column x.
constexpr std::array<uint8_t, 5 * GFX_SYSTEM_GLYPHS> MakeRows() {
    std::array<uint8_t, 5 * GFX_SYSTEM_GLYPHS> rows{};
    for (int g = 0; g < GFX_SYSTEM_GLYPHS; ++g) {
        const int n = InkColumns(g), width = n + 1;
        for (int r = 0; r < 5; ++r) {
            uint8_t bits = 0;
            for (int x = 0; x < n; ++x)
                if (kGlyphs[SourceGlyph(g)][r][x] == '#') bits |= static_cast<uint8_t>(1u << (width - 1 - x));
            rows[static_cast<size_t>(g + GFX_SYSTEM_GLYPHS * r)] = bits;
        }
    }
    return rows;
}

constexpr auto kWidths = MakeWidths();
constexpr auto kRows = MakeRows();

constexpr int SumWidths() {
    int s = 0;
    for (auto w : kWidths) s += w;
    return s;
}
// The normal strip is 460 pixels wide, the large one (two more pixels a glyph, from x = 1) 620.
static_assert(SumWidths() <= 460 && SumWidths() + 2 * GFX_SYSTEM_GLYPHS + 1 <= 620);

} // namespace

const uint8_t* GfxSystemGlyphRows() { return kRows.data(); }
const uint8_t* GfxSystemGlyphWidths() { return kWidths.data(); }
