// The rich-text markup of chat lines and page texts, without drawing: tags ("<C = 0x00ff0000,
// T = \"hi\">"), the split of a line into plain pieces and tags, stripping to plain text,
// escaping of the angle brackets ("\[" and "\]") and writing a run back as a tag. The rich-text
// box lays out what these functions read; the word filter rebuilds tags with the run writer.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The attributes of one tag. The colour is kept in the library's order (0x00BBGGRR).
struct VXMarkupTag {
    int32_t font = 0;
    uint32_t colour = 0;
    int32_t underline = 0;
    std::u16string text;
    uint32_t scriptId = 0;
    uint32_t objectId = 0;
    uint32_t serverScriptId = 0;
    uint32_t sessionId = 0;
    uint32_t image = 0;
    std::u16string sender;
    bool hasSender = false;
};

// Markup writes colours 0x00RRGGBB; the library keeps 0x00BBGGRR. The swap is its own inverse.
inline uint32_t VXMarkupSwapColour(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// A text value as written in a tag: a value in double quotes loses them, and inside them two
// double quotes in a row stand for one (so a text with any quotes in it can be written; the
// quote count inside stays even, which the tag's end and the commas rely on). Other values are
// taken as they stand.
std::u16string VXMarkupValue(std::u16string_view value);
// The text in double quotes, each double quote in it doubled: VXMarkupValue reads it back.
std::u16string VXMarkupQuote(std::u16string_view text);

// Parses a tag's body (what stands between "<" and ">") into tag, which starts cleared.
void VXParseMarkupTag(std::u16string_view body, VXMarkupTag* tag);

// Index of the ">" that closes the tag opened at text[open], the first one outside double
// quotes; npos when the tag is not closed or a quote in it is left open.
size_t VXFindMarkupTagEnd(std::u16string_view text, size_t open);

// One piece of a marked-up line: plain text (quoted stretches kept with their quotes) or a
// tag's body.
struct VXMarkupPiece {
    bool tag = false;
    std::u16string_view text;
};

// Splits a line into plain pieces and tag bodies, in order. False (pieces cleared) when the
// line has a tag that is not closed or a double quote left open: such a line is dropped whole.
bool VXSplitMarkup(std::u16string_view line, std::vector<VXMarkupPiece>* pieces);

// Replaces, in place, each closed tag by its text; quoted stretches outside tags stay with
// their quotes; an unclosed "<" and all after it stay as they stand. The text never grows.
void StripMarkup(VXChar* text);
// The same; colour (as stored) and font of the last tag that had text. 1 when any tag had text.
int StripMarkupWithStyle(VXChar* text, uint32_t* colour, int32_t* font);

// Writes "<" as "\[" and ">" as "\]" into destination (size characters, terminator included),
// and doubles a backslash that would otherwise read as part of an escape (one before "[", "]",
// "<", ">", "n" or another backslash), so that UnescapeMarkup gives back exactly the source and
// a rich-text box breaks no line at a written "\n".
// A null or empty source leaves the destination untouched. Output that does not fit is cut
// before the first character (or escape pair) that would not fit, and always terminated.
// Returns the characters written, or -1 when the output was cut.
int EscapeMarkup(const VXChar* source, VXChar* destination, size_t size);
// Turns "\[" back into "<", "\]" into ">" and "\\" into one backslash; other backslashes stay.
// Same rules as EscapeMarkup.
int UnescapeMarkup(const VXChar* source, VXChar* destination, size_t size);
// Whether a backslash followed by next is one of those escapes, and the character it stands for.
inline bool VXIsEscapePair(VXChar next) { return next == u'[' || next == u']' || next == u'\\'; }
inline VXChar VXEscapedCharacter(VXChar next) { return next == u'[' ? u'<' : next == u']' ? u'>' : u'\\'; }
std::u16string VXUnescapeMarkup(std::u16string_view source);
// The text with each backslash doubled that VXUnescapeMarkup would read as part of an escape:
// what a run's text value holds so that the text reads back as it was written.
std::u16string VXGuardBackslashes(std::u16string_view text);
// What a reader sees of a marked-up line: each tag replaced by its text, then unescaped (as a
// rich-text box shows it, on one line).
std::u16string VXMarkupPlainText(std::u16string_view line);

// Appends the run as a tag to the terminated text in destination (size characters): "<", then
// for each non-zero field "F = %d,", "C = %d,", "U = %d,", "S = %d,", "O = %d,", "V = %d,",
// "N = %d,", "T = \"%s\",", "E = \"%s\",", the last comma dropped, ">". The colour is written in
// markup order, so the tag reads back with the colour it had. VX_E_RANGE (destination
// untouched) when the tag does not fit.
VXResult VXWriteMarkupRun(const VXMarkupTag& run, VXChar* destination, size_t size);
std::u16string VXMarkupRunText(const VXMarkupTag& run);
