/*
 * Takes a message from markup text to drawn lines in stages: ParseRuns yields styled runs,
 * AddMessage measures them into one cell per character, Layout gives the cells their places and
 * BuildSpans groups them into the strings that Draw prints. The stages must run in that order,
 * since each reads what the one before has set. The messages sit in an array, oldest first, and
 * each starts where NextMessageTop says the one before it ends. Places are worked out when a
 * message is added, so a later change of the control's width does not break the lines again.
 */
#include "ui/controls/VXSystemBulletin.h"

#include "core/VXMarkup.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace {

// The first line of a text: up to CR, LF or the two characters "\n".
std::u16string_view FirstLine(std::u16string_view text) {
    // The result is a view into the given text and holds only while that text does. A backslash
    // without an n after it is kept as an ordinary character.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.substr(0, i);
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n')
            return text.substr(0, i);
    }
    return text;
}

} // namespace

VXSystemBulletin::~VXSystemBulletin() = default;

VXResult VXSystemBulletin::Init() {
    VXResult result = VXAnimationControl::Init();
    if (result != VX_OK)
        return result;
    Clear();
    return VX_OK;
}

void VXSystemBulletin::Clear() {
    for (VXBulletinMessage& message : messages)
        message = VXBulletinMessage{};
    messageCount = 0;
}

std::vector<VXBulletinRun> VXSystemBulletin::ParseRuns(const VXChar* text) const {
    std::vector<VXBulletinRun> runs;
    std::vector<VXMarkupPiece> pieces;
    // Markup that cannot be split gives no runs, and AddMessage then drops the message.
    if (!text || !VXSplitMarkup(FirstLine(text), &pieces))
        return runs;
    for (const VXMarkupPiece& piece : pieces) {
        VXBulletinRun run;
        if (!piece.tag) {
            run.text.assign(piece.text);
            run.colour = textColour;
            run.font = fontIndex;
        } else {
            VXMarkupTag tag;
            VXParseMarkupTag(piece.text, &tag);
            run.text = tag.text;
            // Zero in a tag's colour or font counts as not given, so the control's own value is
            // used.
            run.colour = tag.colour ? tag.colour : textColour;
            run.font = tag.font ? static_cast<uint16_t>(tag.font) : fontIndex;
            run.underline = tag.underline ? 1 : 0;
        }
        if (!run.text.empty())
            runs.push_back(std::move(run));
    }
    return runs;
}

void VXSystemBulletin::Layout(VXBulletinMessage& message, int32_t y) const {
    std::vector<VXBulletinCell>& cells = message.cells;
    const int32_t width = right - left;
    const int32_t limit = width - VX_BULLETIN_MARGIN;
    message.top = y;
    // Gives the cells from first up to end one line and moves y on to the next. Each cell gets the
    // tallest height, so the last cell alone tells NextMessageTop where the line ends: heights 12
    // and 16 make a line of 16, and the next starts 18 lower.
    auto place = [&](size_t first, size_t end, int32_t x) {
        int32_t tallest = 0;
        for (size_t k = first; k < end; ++k)
            tallest = std::max(tallest, cells[k].height);
        for (size_t k = first; k < end; ++k) {
            cells[k].x = x;
            cells[k].y = y;
            cells[k].height = tallest;
            x += cells[k].width;
        }
        y += tallest + VX_BULLETIN_LINE_GAP;
    };
    size_t lineStart = 0, i = 0;
    int32_t lineWidth = 0;
    while (i < cells.size()) {
        // A line keeps at least one cell, so a narrow control still moves on.
        if (i > lineStart && lineWidth >= limit) {
            // Break before the line's last space; a space at the line's first cell is no break.
            size_t end = i;
            // With a space at cell 6, cells 0 to 5 form the line, and cells 6 to 9 are measured
            // again on the next one, which starts with that space. Without a space the break falls
            // at cell 10. Stopping above lineStart keeps the line from being empty, which would
            // repeat the loop for ever.
            for (size_t j = i - 1; j > lineStart; --j)
                if (cells[j].character == u' ') {
                    end = j;
                    break;
                }
            place(lineStart, end, 0);
            lineStart = i = end;
            lineWidth = 0;
            continue;
        }
        lineWidth += cells[i].width;
        ++i;
    }
    // What is left is the last line: 40 wide in a control of 116, it starts at 38.
    if (lineStart < cells.size())
        place(lineStart, cells.size(), (width - lineWidth) / 2);
}

// The spans need no rebuilding after a move, because they hold cell numbers and text but no
// positions.
void VXSystemBulletin::MoveTo(VXBulletinMessage& message, int32_t y) {
    int32_t dy = y - message.top;
    for (VXBulletinCell& cell : message.cells)
        cell.y += dy;
    message.top = y;
}

// The message before index must already be in its final place, so messages have to be placed in
// rising order.
int32_t VXSystemBulletin::NextMessageTop(uint32_t index) const {
    if (index == 0)
        return 0;
    const VXBulletinMessage& previous = messages[index - 1];
    if (previous.cells.empty())
        return previous.top;
    const VXBulletinCell& last = previous.cells.back();
    return last.y + last.height + VX_BULLETIN_LINE_GAP;
}

void VXSystemBulletin::BuildSpans(VXBulletinMessage& message) {
    message.spans.clear();
    const std::vector<VXBulletinCell>& cells = message.cells;
    for (uint32_t k = 0; k < cells.size(); ++k) {
        const VXBulletinCell& c = cells[k];
        if (!message.spans.empty()) {
            VXBulletinSpan& span = message.spans.back();
            const VXBulletinCell& first = cells[span.first];
            const VXBulletinCell& before = cells[k - 1];
            // Style and line are compared with the span's first cell, but x with the cell just
            // before, since the span must continue without a gap. An existing span means k is at
            // least 1, so k - 1 is valid.
            if (c.y == first.y && c.font == first.font && c.colour == first.colour &&
                c.underline == first.underline && c.x == before.x + before.width) {
                span.text.push_back(c.character);
                ++span.count;
                continue;
            }
        }
        message.spans.push_back(VXBulletinSpan{k, 1, std::u16string(1, c.character)});
    }
}

VXResult VXSystemBulletin::AddMessage(const VXChar* text) {
    if (!text || !*text)
        return VX_OK;
    // The caller's text is not ours to change.
    std::u16string copy(text);
    // This acts on the raw text, before any markup is split off.
    if (upperFirst)
        copy[0] = static_cast<VXChar>(std::towupper(static_cast<wint_t>(copy[0])));
    std::vector<VXBulletinRun> runs = ParseRuns(copy.c_str());
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    VXBulletinMessage message;
    for (const VXBulletinRun& run : runs) {
        int32_t height = fonts ? fonts->GetHeight(run.font) : 0;
        for (VXChar c : run.text) {
            const VXChar one[2] = {c, 0};
            VXBulletinCell cell;
            cell.character = c;
            cell.colour = run.colour;
            cell.font = run.font;
            cell.underline = run.underline;
            cell.width = fonts ? fonts->GetTextWidth(one, run.font) : 0;
            cell.height = height;
            message.cells.push_back(cell);
        }
    }
    // Markup that shows nothing is no message.
    if (message.cells.empty())
        return VX_OK;
    // Room is made only now, after the empty cases have returned, so a message that shows nothing
    // never pushes out an old one.
    if (messageCount == VX_BULLETIN_MESSAGES) {
        // The oldest goes; the others move up with their line breaks.
        for (uint32_t k = 0; k + 1 < VX_BULLETIN_MESSAGES; ++k) {
            messages[k] = std::move(messages[k + 1]);
            // With one-line messages of height 16 at 0, 18 and 36, the second moves to 0, the
            // third to 18, and the new one is laid out at 36.
            MoveTo(messages[k], NextMessageTop(k));
        }
        messageCount = VX_BULLETIN_MESSAGES - 1;
    }
    Layout(message, NextMessageTop(messageCount));
    BuildSpans(message);
    messages[messageCount++] = std::move(message);
    // One tick serves the whole bulletin: a new message also prolongs the stay of the older ones.
    lastMessageTick = VXGetControlServices().TickCount();
    return VX_OK;
}

VXResult VXSystemBulletin::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    VXControlServices& services = VXGetControlServices();
    if (autoClearSeconds && messageCount) {
        // The division drops the remainder and the test is strict, so a setting of 5 clears from
        // 6000 ticks on, not 5000. The check runs only here, so a hidden bulletin keeps its
        // messages until it is next drawn.
        uint32_t seconds = (services.TickCount() - lastMessageTick) / 1000;
        if (seconds > autoClearSeconds)
            Clear();
    }
    VXUIFonts* fonts = services.GetFonts(this);
    if (!fonts || !surface || !messageCount)
        return VX_OK;
    VXUIRect screen = ScreenRect();
    for (uint32_t m = 0; m < messageCount; ++m) {
        const VXBulletinMessage& message = messages[m];
        for (const VXBulletinSpan& span : message.spans) {
            const VXBulletinCell& first = message.cells[span.first];
            const VXBulletinCell& last = message.cells[span.first + span.count - 1];
            int32_t x = screen.left + first.x, y = screen.top + first.y;
            fonts->Draw(surface, x, y, span.text.c_str(), first.font, first.colour);
            if (first.underline) {
                // The line runs from the span's first cell to the right edge of its last, by the
                // measured cell widths.
                int32_t lineY = y + VX_BULLETIN_UNDERLINE_Y;
                surface->DrawLine(x, lineY, screen.left + last.x + last.width, lineY, 0, 0, 0);
            }
        }
    }
    return VX_OK;
}
