// One block of marked-up text laid out in coloured, underlined runs, wrapped to a width, cut
// into pages, with links that raise script events. Owned by the control that shows it; its
// owner's fonts measure and draw the runs. Layout happens when text is set or added, never
// when drawing.
#pragma once

#include "core/VXMarkup.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class VXSurfaceHolder;
class VXUIFonts;
class VXUIObject;
class VXUserEvent;

// At most this many runs in one line; further runs are dropped.
inline constexpr uint32_t VX_RICH_TEXT_MAX_RUNS = 128;
// Colour of link underlines (0x00BBGGRR).
inline constexpr uint32_t VX_RICH_TEXT_UNDERLINE_COLOUR = 0x215573;

struct VXRichTextRun {
    std::u16string text;
    std::u16string sender;
    bool hasSender = false;
    uint32_t colour = 0;
    int32_t font = 0;
    int32_t underline = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    uint32_t scriptId = 0;
    uint32_t objectId = 0;
    uint32_t serverScriptId = 0;
    uint32_t sessionId = 0;
};

struct VXRichTextLine {
    std::vector<VXRichTextRun> runs;
    int32_t left = 0, top = 0, width = 0, height = 0;
};

class VXRichTextBox {
public:
    VXRichTextBox() = default;

    void SetPosition(int32_t x, int32_t y, int32_t w) {
        left = x;
        top = y;
        width = w;
    }
    void Offset(int32_t dx, int32_t dy);

    // Clears, then cuts a copy of the text at CR, LF and "\n" and adds each line.
    void SetText(const VXChar* text);
    // Parses one line of markup and appends it; a rejected line or one without runs adds nothing.
    void AddLine(const VXChar* text);
    void AddLine(std::u16string_view text);
    void AddBlankLine();
    void Clear();

    // Draws a page (-1 the current one), clamped to the pages there are.
    void Draw(int32_t page = -1);
    void FirstPage() { currentPage = 0; }
    void LastPage() { currentPage = pageCount > 0 ? pageCount - 1 : 0; }
    void PageUp() {
        if (currentPage > 0)
            --currentPage;
    }
    void PageDown() {
        if (currentPage < pageCount - 1)
            ++currentPage;
    }

    // 1 when a pointer down or up fell on a link; pointer up posts the link's event.
    int HandleMessage(const VXUserEvent* event);

    uint32_t GetLineCount() const { return static_cast<uint32_t>(lines.size()); }
    const VXRichTextLine* GetLine(uint32_t i) const { return i < lines.size() ? &lines[i] : nullptr; }

    // Fields the owner sets directly.
    int32_t left = 0, top = 0;
    int32_t width = 0;
    int32_t maxHeight = 0;  // 0: unlimited
    int32_t pageHeight = 0; // 0: one page; drawing then pages by the maximum height
    int32_t contentHeight = 0, contentWidth = 0;
    uint8_t shadow = 0;
    uint8_t drawingEnabled = 1;
    std::vector<VXRichTextLine> lines;
    VXSurfaceHolder* surface = nullptr;
    uint32_t defaultColour = 0;
    int32_t defaultFont = 0;
    int32_t currentPage = 0;
    int32_t pageCount = 1;
    VXUIObject* owner = nullptr;

private:
    struct Placement;
    VXUIFonts* Fonts() const;
    int32_t FontHeight(VXUIFonts* fonts, int32_t font) const;
    // Lays one piece out into line; counter is the pieces laid out before it in the line.
    void LayoutPiece(VXUIFonts* fonts, VXRichTextLine& line, std::u16string_view text, int32_t font,
                     int counter, const VXRichTextRun& style);
    void PlaceSubPiece(VXUIFonts* fonts, VXRichTextLine& line, std::u16string_view text, int32_t font,
                       bool continuing, const VXRichTextRun& style);
    void AddRun(VXRichTextLine& line, const VXRichTextRun& style, std::u16string_view text, int32_t x, int32_t y,
                int32_t w, int32_t h);
    void Recount();
    int32_t DrawPageHeight() const { return pageHeight ? pageHeight : maxHeight; }
    // Each page's first row, as an offset from the box top, for pages of the given height:
    // a page holds the runs from its start that fit in it whole, and the first run that does
    // not starts the next page. One page (at 0) when the height is 0.
    std::vector<int32_t> PageStarts(VXUIFonts* fonts, int32_t height) const;
    // The start of a page (clamped) and the start of the page after it (INT64_MAX for the last).
    void PageSpan(VXUIFonts* fonts, int32_t page, int64_t* start, int64_t* end) const;

    // PageStarts as the last count left it, for that page height and number of lines.
    std::vector<int32_t> pageStarts_{0};
    int32_t pageStartsHeight_ = 0;
    size_t pageStartsLines_ = 0;
};

// The number of characters a marked-up text shows, laid out at width 240 with the owner's fonts.
int32_t CountRichTextCharacters(const VXChar* text, VXUIObject* owner);
