/*
 * Lays marked-up text out as positioned runs, then draws one page of them or finds the link under
 * the pointer. SetText() cuts the text into lines, AddLine() splits each into markup pieces, and
 * LayoutPiece() and PlaceSubPiece() turn those into runs placed after the ones before. Recount()
 * then derives content size and page starts. Run positions ignore paging; Draw() and
 * HandleMessage() both subtract the page start from PageSpan(). Owner, width and default font must
 * be set before text is added, because existing runs are not laid out again.
 */
#include "ui/controls/VXRichTextBox.h"

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "resources/TextLines.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

namespace {

bool IsLineBreak(std::u16string_view text, size_t i, size_t* length) {
    if (text[i] == u'\r' || text[i] == u'\n') {
        *length = 1;
        return true;
    }
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
        *length = 2;
        return true;
    }
    return false;
}

} // namespace

VXUIFonts* VXRichTextBox::Fonts() const { return owner ? VXGetControlServices().GetFonts(owner) : nullptr; }

int32_t VXRichTextBox::FontHeight(VXUIFonts* fonts, int32_t font) const {
    return fonts ? fonts->GetHeight(font ? font : defaultFont) : 0;
}

// Runs hold absolute positions, so the box, its lines and their runs move together. Shifting only
// the box would change each run's offset from top, which paging is computed from.
void VXRichTextBox::Offset(int32_t dx, int32_t dy) {
    left += dx;
    top += dy;
    for (VXRichTextLine& line : lines) {
        line.left += dx;
        line.top += dy;
        for (VXRichTextRun& run : line.runs) {
            run.left += dx;
            run.top += dy;
        }
    }
}

void VXRichTextBox::Clear() {
    lines.clear();
    contentHeight = 0;
    contentWidth = 0;
    currentPage = 0;
    pageCount = 1;
    pageStarts_.assign(1, 0);
    pageStartsLines_ = 0;
}

void VXRichTextBox::SetText(const VXChar* text) {
    Clear();
    if (!text)
        return;
    // Work on a view of the caller's text: nothing is written into it.
    std::u16string_view all(text);
    size_t start = 0;
    size_t i = 0;
    while (i < all.size()) {
        size_t length = 0;
        if (!IsLineBreak(all, i, &length)) {
            ++i;
            continue;
        }
        std::u16string_view segment = all.substr(start, i - start);
        i += length;
        start = i;
        // For "a", two breaks and "b", the second break closes an empty segment and the "b" makes
        // it a blank line; "a" followed by two breaks gives "a" alone.
        if (!segment.empty()) {
            AddLine(segment);
            continue;
        }
        // An empty segment makes a blank line only when real text follows.
        bool more = false;
        for (size_t j = i; j < all.size() && !more;) {
            size_t l = 0;
            if (IsLineBreak(all, j, &l))
                j += l;
            else
                more = true;
        }
        if (more)
            AddBlankLine();
    }
    if (start < all.size())
        AddLine(all.substr(start));
}

// One run with no text and the default font's height holds the space open. Recount() is not called
// here, so PageSpan() sees the line count differ and works out the page starts afresh until
// AddLine() counts again.
void VXRichTextBox::AddBlankLine() {
    VXUIFonts* fonts = Fonts();
    VXRichTextLine line;
    VXRichTextRun run;
    run.left = left;
    run.height = FontHeight(fonts, 0);
    if (lines.empty() || lines.back().runs.empty()) {
        run.top = lines.empty() ? top : lines.back().top + lines.back().height;
    } else {
        const VXRichTextRun& last = lines.back().runs.back();
        run.top = last.top + run.height + 2;
    }
    run.colour = defaultColour;
    line.left = run.left;
    line.top = run.top;
    line.height = run.height;
    line.runs.push_back(run);
    lines.push_back(std::move(line));
}

void VXRichTextBox::AddLine(const VXChar* text) {
    if (text)
        AddLine(std::u16string_view(text));
}

void VXRichTextBox::AddLine(std::u16string_view text) {
    VXUIFonts* fonts = Fonts();
    if (!fonts || width <= 0)
        return;
    std::vector<VXMarkupPiece> pieces;
    if (!VXSplitMarkup(text, &pieces))
        return;
    VXRichTextLine line;
    // Counts only pieces that are laid out, so a tag without text ahead of the first words does
    // not make those words a continuation.
    int counter = 0;
    for (const VXMarkupPiece& piece : pieces) {
        VXRichTextRun style;
        if (!piece.tag) {
            style.colour = defaultColour;
            LayoutPiece(fonts, line, piece.text, 0, counter++, style);
            continue;
        }
        VXMarkupTag tag;
        VXParseMarkupTag(piece.text, &tag);
        if (tag.text.empty())
            continue;
        style.colour = tag.colour ? tag.colour : defaultColour;
        style.font = tag.font;
        style.underline = tag.underline;
        style.scriptId = tag.scriptId;
        style.objectId = tag.objectId;
        style.serverScriptId = tag.serverScriptId;
        style.sessionId = tag.sessionId;
        style.sender = tag.sender;
        style.hasSender = tag.hasSender;
        LayoutPiece(fonts, line, tag.text, tag.font, counter++, style);
    }
    if (line.runs.empty())
        return;

    const VXRichTextRun& first = line.runs.front();
    const VXRichTextRun& last = line.runs.back();
    line.left = first.left;
    line.top = first.top;
    // Row heights are one less than the font height, and the + 1 makes up for that once per line:
    // a font height of 16 gives rows of 15, so one row makes a line of 16 and two rows a line of
    // 31.
    line.height = (last.top + last.height) - first.top + 1;
    line.width = 0;
    for (const VXRichTextRun& run : line.runs)
        line.width = std::max(line.width, run.left + run.width - line.left);
    lines.push_back(std::move(line));

    // The oldest lines go until the newest fits, but the newest stays even when it is taller than
    // the box. With maxHeight 100 and three lines of 40, the bottom at 120 is over; dropping one
    // and moving the rest up by 40 brings it to 80.
    if (maxHeight > 0 && lines.size() >= 2) {
        while (lines.size() > 1 && lines.back().top + lines.back().height > top + maxHeight) {
            int32_t removed = lines.front().height;
            lines.erase(lines.begin());
            Offset(0, -removed);
            top += removed; // Offset moved the box too; only the lines go up
        }
    }
    Recount();
}

// Stores the page starts together with the height and line count they were computed for, so that
// PageSpan() can tell when they are out of date. With pageHeight 0 the count stays at 1 even if
// maxHeight yields several starts.
void VXRichTextBox::Recount() {
    contentWidth = 0;
    contentHeight = 0;
    for (const VXRichTextLine& line : lines) {
        contentWidth = std::max(contentWidth, line.left + line.width - left);
        contentHeight = std::max(contentHeight, line.top + line.height - top);
    }
    pageStarts_ = PageStarts(Fonts(), DrawPageHeight());
    pageStartsHeight_ = DrawPageHeight();
    pageStartsLines_ = lines.size();
    pageCount = 1;
    if (pageHeight > 0)
        pageCount = std::max<int32_t>(1, static_cast<int32_t>(pageStarts_.size()));
}

// Tops are taken relative to the box and sorted, because the loop only moves forward. With a
// height of 100, no shadow, a font height of 16 and rows 15 apart, the row at 75 ends at 91 and
// stays, while the row at 90 would end at 106 and starts the next page, so the result is 0 and 90.
// The fit test must stay the same as the one in Draw(), or a row could be missing from both pages.
std::vector<int32_t> VXRichTextBox::PageStarts(VXUIFonts* fonts, int32_t height) const {
    std::vector<int32_t> starts{0};
    if (height <= 0 || !fonts)
        return starts;
    struct Row {
        int64_t r, h;
    };
    std::vector<Row> rows;
    for (const VXRichTextLine& line : lines)
        for (const VXRichTextRun& run : line.runs)
            rows.push_back({int64_t(run.top) - top, int64_t(FontHeight(fonts, run.font)) + shadow});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.r < b.r; });
    int64_t start = 0;
    for (const Row& row : rows) {
        // A run taller than a page, at a page's start, fits on none: it is passed over.
        if (row.r <= start || row.r + row.h <= start + height)
            continue;
        start = row.r;
        if (start > INT32_MAX)
            break;
        starts.push_back(static_cast<int32_t>(start));
    }
    return starts;
}

// The stored starts are used only while page height and line count are unchanged; otherwise they
// are computed for this call and not kept. The page is clamped by both pageCount and the number of
// starts, so the index stays in range whichever is smaller.
void VXRichTextBox::PageSpan(VXUIFonts* fonts, int32_t page, int64_t* start, int64_t* end) const {
    const bool counted = pageStartsHeight_ == DrawPageHeight() && pageStartsLines_ == lines.size();
    std::vector<int32_t> fresh;
    if (!counted)
        fresh = PageStarts(fonts, DrawPageHeight());
    const std::vector<int32_t>& starts = counted ? pageStarts_ : fresh;
    int32_t last = std::min(std::max(pageCount - 1, 0), static_cast<int32_t>(starts.size()) - 1);
    page = std::clamp(page, 0, last);
    *start = starts[size_t(page)];
    *end = size_t(page) + 1 < starts.size() ? starts[size_t(page) + 1] : INT64_MAX;
}

void VXRichTextBox::AddRun(VXRichTextLine& line, const VXRichTextRun& style, std::u16string_view text, int32_t x,
                           int32_t y, int32_t w, int32_t h) {
    if (line.runs.size() >= VX_RICH_TEXT_MAX_RUNS)
        return;
    VXRichTextRun run = style;
    run.text.assign(text);
    run.left = x;
    run.top = y;
    run.width = w;
    run.height = h;
    line.runs.push_back(std::move(run));
}

void VXRichTextBox::LayoutPiece(VXUIFonts* fonts, VXRichTextLine& line, std::u16string_view text, int32_t font,
                                int counter, const VXRichTextRun& style) {
    // Line breaks are found before unescaping, so a written backslash (doubled) before an "n"
    // stays text.
    std::u16string_view rest(text);
    bool continuing = counter != 0;
    for (;;) {
        size_t cut = std::u16string_view::npos;
        size_t length = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == u'\n') {
                cut = i;
                length = 1;
                break;
            }
            if (rest[i] == u'\\' && i + 1 < rest.size()) {
                if (rest[i + 1] == u'n') {
                    cut = i;
                    length = 2;
                    break;
                }
                if (VXIsEscapePair(rest[i + 1]))
                    ++i; // an escape pair is one character: its second half starts nothing
            }
        }
        // Each part is unescaped only after it has been cut out. A piece that ends in a break
        // still places an empty last part, which becomes a run of zero width.
        PlaceSubPiece(fonts, line, VXUnescapeMarkup(rest.substr(0, cut)), font, continuing, style);
        if (cut == std::u16string_view::npos)
            break;
        rest.remove_prefix(cut + length);
        continuing = true;
    }
}

// The first row may start beside the previous run and has only the space left there, while later
// rows start at left with the full width. That is why text is wrapped twice: once to find what
// fits the first row, and again for the remainder.
void VXRichTextBox::PlaceSubPiece(VXUIFonts* fonts, VXRichTextLine& line, std::u16string_view text, int32_t font,
                                  bool continuing, const VXRichTextRun& style) {
    int32_t useFont = font ? font : defaultFont;
    int32_t rowHeight = fonts->GetHeight(useFont) - 1;
    int32_t x = left, y = top, available = width;
    if (!continuing || line.runs.empty()) {
        if (!line.runs.empty())
            y = line.runs.back().top + line.runs.back().height;
        else if (!lines.empty())
            y = lines.back().top + lines.back().height;
    } else {
        const VXRichTextRun& last = line.runs.back();
        int32_t free = left + width - (last.left + last.width);
        // With left 0 and width 240, a run ending at 220 leaves 20 and the text goes on beside it;
        // one ending at 224 leaves 16 and the text moves to the next row.
        if (free > 16) {
            x = last.left + last.width;
            y = last.top;
            available = free;
        } else {
            y = last.top + last.height;
        }
    }
    if (text.empty()) {
        AddRun(line, style, text, x, y, 0, rowHeight);
        return;
    }
    std::u16string piece(text);
    auto measure = [fonts, useFont](const VXChar* t) { return fonts->GetTextWidth(t, useFont); };
    TextLines wrapped;
    wrapped.Wrap(piece.c_str(), available, measure);
    if (wrapped.GetLineCount() == 0)
        return;
    const VXChar* firstLine = wrapped.GetLine(0);
    AddRun(line, style, firstLine, x, y, fonts->GetTextWidth(firstLine, useFont), rowHeight);
    if (wrapped.GetLineCount() == 1)
        return;
    // The rest of the piece after the first line (and the blank it broke at) wraps to the
    // whole box width.
    size_t used = std::char_traits<VXChar>::length(firstLine);
    if (used < piece.size() && piece[used] == u' ')
        ++used;
    std::u16string remainder = piece.substr(std::min(used, piece.size()));
    TextLines more;
    more.Wrap(remainder.c_str(), width, measure);
    int32_t rowY = y;
    for (uint32_t i = 0; i < more.GetLineCount(); ++i) {
        rowY += rowHeight;
        const VXChar* t = more.GetLine(i);
        AddRun(line, style, t, left, rowY, fonts->GetTextWidth(t, useFont), rowHeight);
    }
}

void VXRichTextBox::Draw(int32_t page) {
    VXUIFonts* fonts = Fonts();
    if (!surface || lines.empty() || !drawingEnabled || !fonts)
        return;
    if (page < 0)
        page = currentPage;
    // A run is drawn only where it fits inside the box: a page shows the rows from its start
    // that fit whole, and a row cut off at its bottom opens the next page, where it shows
    // whole at the box top.
    const int64_t height = DrawPageHeight();
    int64_t pageStart = 0, nextStart = 0;
    PageSpan(fonts, page, &pageStart, &nextStart);
    const int64_t pageBottom = height ? pageStart + height : INT64_MAX;
    for (const VXRichTextLine& line : lines) {
        for (const VXRichTextRun& run : line.runs) {
            int32_t h = FontHeight(fonts, run.font);
            int64_t r = int64_t(run.top) - top;
            // The nextStart test matters when fonts are mixed: on a page of 100, a tall run at 80
            // that needs 30 opens the next page, and a small run at 85 that needs 10 would still
            // fit here. Without the test the small run would show on both pages.
            if (r < pageStart || r >= nextStart || r + h + shadow > pageBottom)
                continue;
            int32_t y = static_cast<int32_t>(run.top - pageStart);
            int32_t font = run.font ? run.font : defaultFont;
            if (!run.text.empty()) {
                if (shadow)
                    fonts->Draw(surface, run.left + 1, y + 1, run.text.c_str(), font, 0);
                fonts->Draw(surface, run.left, y, run.text.c_str(), font, run.colour);
            }
            if (run.underline) {
                int32_t lineY = y + h - 2;
                if (shadow)
                    surface->DrawLine(run.left, lineY + 1, run.left + run.width - 3, lineY + 1, 0, 0, 0);
                surface->DrawLine(run.left, lineY, run.left + run.width - 3, lineY, VX_RICH_TEXT_UNDERLINE_COLOUR, 0, 0);
            }
        }
    }
}

int VXRichTextBox::HandleMessage(const VXUserEvent* event) {
    if (!event || (event->code != VX_INPUT_POINTER_DOWN && event->code != VX_INPUT_POINTER_UP))
        return 0;
    VXUIRect box{left, top, left + width - 1, top + contentHeight - 1};
    if (!VXRectContains(box, event->x, event->y))
        return 0;
    int64_t pageStart = 0, nextStart = 0;
    PageSpan(Fonts(), currentPage, &pageStart, &nextStart);
    const int32_t pageTop = static_cast<int32_t>(pageStart);
    auto on = [&](const VXRichTextRun& run, int32_t x, int32_t y) {
        // Runs are tested where the page shows them: with top 0, a run at 250 on a page starting
        // at 200 is tested at 50.
        VXUIRect rect{run.left, run.top - pageTop, run.left + run.width - 1, run.top - pageTop + run.height - 1};
        return VXRectContains(rect, x, y) != 0;
    };
    for (const VXRichTextLine& line : lines) {
        for (const VXRichTextRun& run : line.runs) {
            if (!run.scriptId || !on(run, event->x, event->y))
                continue;
            if (event->code == VX_INPUT_POINTER_DOWN)
                return 1;
            // A link follows a press and a release both on it.
            int32_t pressX = 0, pressY = 0;
            // A release on the link whose press is unknown or lay elsewhere is still taken, but
            // posts no event.
            if (!event->GetPress(&pressX, &pressY) || !on(run, pressX, pressY))
                return 1;
            auto* params = new VXMsgParamList(4);
            if (params->GetCount() == 4) {
                params->At(0)->SetInteger(static_cast<int32_t>(run.serverScriptId));
                params->At(1)->SetInteger(static_cast<int32_t>(run.sessionId));
                params->At(2)->SetInteger(static_cast<int32_t>(run.objectId));
                if (run.hasSender)
                    params->At(3)->SetString(run.sender.c_str());
            }
            VXGetControlServices().PostEvent(new VXEvent(VX_EVENT_CLIENT, run.scriptId, params));
            return 1;
        }
    }
    return 0;
}

// Adds up the text of the runs in a temporary box, so markup is not counted, nor is the blank
// dropped where a first row breaks. Without an owner or its fonts no text is laid out and the
// result is 0. The sum is kept in 64 bits and capped at INT32_MAX.
int32_t CountRichTextCharacters(const VXChar* text, VXUIObject* owner) {
    if (!text || !*text)
        return 0;
    VXRichTextBox box;
    box.owner = owner;
    box.SetPosition(0, 0, 240);
    box.SetText(text);
    int64_t count = 0;
    for (const VXRichTextLine& line : box.lines)
        for (const VXRichTextRun& run : line.runs)
            count += static_cast<int64_t>(run.text.size());
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}
