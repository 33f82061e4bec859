/*
 * Holds one line of chat as a row of cells and turns key, pointer, clipboard and markup input into
 * changes of that row. InsertCell and DeleteCell both run Layout, which measures the cells and
 * brings the indexes back into range; the scrolling steps add up those widths, so they have to
 * come after it. ImportMarkup and ExportMarkup convert between tags and cells. Draw and CellAt
 * share one mapping from cell positions to the screen, shifted by firstVisible. The caret and the
 * anchor bound the span that Copy takes.
 */
#include "ui/controls/VXChatEditor.h"

#include "core/VXEvent.h"
#include "core/VXMarkup.h"
#include "core/VXText.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

namespace {

// A letter: no control character, no half of a surrogate pair.
bool IsTextCharacter(uint32_t c) {
    // Line breaks and tabs fail this test as well, which is why Paste turns them into spaces
    // before it inserts anything.
    return c >= 0x20 && c != 0x7F && !VXIsSurrogate(c) && c <= 0x10FFFF;
}

// The letters of a text, halves of surrogate pairs that lack their partner dropped.
template <class Each> void ForEachLetter(std::u16string_view text, Each each) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        if (VXIsHighSurrogate(c)) {
            // A high half without its partner is skipped alone and the next unit is judged afresh:
            // a lone high half, then a and b, yields a and b.
            if (i + 1 < text.size() && VXIsLowSurrogate(text[i + 1])) {
                each(VXJoinSurrogates(c, text[i + 1]));
                ++i;
            }
            continue;
        }
        if (!VXIsLowSurrogate(c))
            each(c);
    }
}

std::u16string_view Trim(std::u16string_view s) {
    auto blank = [](VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool KeyIs(std::u16string_view key, const char* name) {
    size_t n = std::char_traits<char>::length(name);
    // Equal length is settled first, so the loop can index both strings up to n. Only A to Z are
    // folded; anything else has to match exactly.
    if (key.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        VXChar a = key[i], b = VXChar(name[i]);
        if (a >= u'A' && a <= u'Z')
            a = VXChar(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = VXChar(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

int32_t Number(std::u16string_view value) {
    // A view need not end in a terminator, and ParseNumber is given a bare pointer, so the value
    // is copied first.
    std::u16string s(value);
    return ParseNumber(s.c_str());
}


void AppendFormat(std::u16string& out, const VXChar* format, uint32_t value) {
    VXChar buffer[32];
    int n = FormatWide(buffer, 32, format, value);
    // A negative result appends nothing; cast to size_t unclamped, it would become a huge length.
    out.append(buffer, size_t(std::max(n, 0)));
}

} // namespace

// ---- cells ----

void VXChatEditor::InsertCell(VXChatCell cell) {
    // A full line drops the cell without a sign to the caller; Paste compares the cell count to
    // find out whether anything went in.
    if (cells.size() >= VX_CHAT_MAX_CELLS)
        return;
    // The caret is a public field, so it is brought into range before it serves as an insertion
    // index.
    caret = static_cast<int16_t>(std::clamp<int32_t>(caret, 0, GetCellCount()));
    // Only a character without a group takes the control's colour and font 0. ImportMarkup sets
    // the group beforehand, so its letters keep the look given in the tag.
    if (cell.kind == VX_CHAT_CHARACTER && cell.group == VX_CHAT_NEW_GROUP) {
        cell.colour = textColour;
        cell.font = 0;
        // A character joins the run before it when it looks the same; otherwise it opens a run.
        const VXChatCell* before = caret > 0 ? &cells[size_t(caret - 1)] : nullptr;
        // A new group id skips VX_CHAT_NEW_GROUP, which means "no group yet": from 0xFFFE the
        // counter passes 0xFFFF and lands on 0.
        if (before && before->kind == VX_CHAT_CHARACTER && before->colour == cell.colour && before->font == cell.font)
            cell.group = before->group;
        else
            cell.group = ++groupCounter == VX_CHAT_NEW_GROUP ? ++groupCounter : groupCounter;
    }
    if (cell.kind == VX_CHAT_LINK_IMAGE && !cell.player) {
        // For an image, colour is the animation id. The player has to exist before Layout runs,
        // since the cell's size is read from it.
        cell.player = std::make_unique<VXAnimPlayer>();
        cell.player->cache = imageCache;
        cell.player->manager = manager;
        cell.player->target = surface;
        cell.player->LoadById(cell.colour);
        cell.player->Step();
    }
    cells.insert(cells.begin() + caret, std::move(cell));
    ++caret;
    // The order counts: Layout gives the new cell its width, and ScrollToCaret then adds up widths
    // to see whether the caret is still in view.
    Collapse();
    Layout();
    ScrollToCaret();
}

void VXChatEditor::FitView() {
    const int32_t room = (right - left + 1) - 12;
    int32_t tail = 0;
    for (int32_t i = firstVisible; i < GetCellCount(); ++i)
        tail += cells[size_t(i)].width;
    while (firstVisible > 0 && tail + cells[size_t(firstVisible - 1)].width < room) {
        --firstVisible;
        tail += cells[size_t(firstVisible)].width;
    }
}

// Layout measures the same string that Draw paints, so widths and picture agree; a change here
// affects both, and Copy and the export of character runs too.
std::u16string VXChatEditor::CellText(const VXChatCell& cell) {
    if (cell.kind == VX_CHAT_LINK_TEXT)
        return cell.linkText;
    if (cell.kind != VX_CHAT_CHARACTER)
        return std::u16string();
    std::u16string text(1, cell.character);
    if (cell.low)
        text.push_back(cell.low);
    return text;
}

void VXChatEditor::ScrollToCaret() {
    // As the right key does, but as far as it takes: the caret stays short of the right edge by
    // the same 12 pixels, so what was just typed is in sight.
    int32_t count = GetCellCount();
    int32_t span = 0;
    for (int32_t i = firstVisible; i < caret && i < count; ++i)
        span += cells[size_t(i)].width;
    // With a limit of 100 and cells of 30, a caret at 4 gives a span of 120, so one cell leaves
    // the view and 90 remains. Stopping while firstVisible is below count also keeps the clamp
    // below valid, whose lower bound must not pass its upper one.
    while (span >= (right - left + 1) - 12 && firstVisible + 1 < count && firstVisible < caret) {
        span -= cells[size_t(firstVisible)].width;
        ++firstVisible;
    }
    lastVisible = static_cast<int16_t>(std::clamp<int32_t>(lastVisible, firstVisible, std::max(count - 1, 0)));
}

void VXChatEditor::DeleteCell(int32_t index) {
    if (index < 0 || index >= GetCellCount())
        return;
    // Beyond Layout's clamp the caret is left alone; the caller places it, knowing whether the
    // cell stood before or after it.
    cells.erase(cells.begin() + index);
    Layout();
}

void VXChatEditor::InsertChar(uint32_t character) {
    if (!IsTextCharacter(character))
        return;
    VXChatCell cell;
    // A letter outside the first plane fills both character and low but is still one cell, so the
    // caret and the erasing keys never split it.
    VXSplitLetter(character, &cell.character, &cell.low);
    InsertCell(std::move(cell));
}

void VXChatEditor::Clear() {
    cells.clear();
    // A pointer obtained from GetText is no longer valid after this.
    exported.clear();
    exported.shrink_to_fit();
    groupCounter = 0;
    caret = anchor = firstVisible = lastVisible = 0;
    selecting = 0;
    // A first half still waiting would otherwise join a unit typed into the emptied line.
    typedUnits.Reset();
}

void VXChatEditor::Layout() {
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    // Positions run on from left regardless of scrolling: with left 100 and widths 8, 40 and 8 the
    // cells stand at 100, 108 and 148. Draw and CellAt subtract the first visible cell's x.
    int32_t x = left, y = top + 2;
    for (VXChatCell& cell : cells) {
        cell.x = x;
        cell.y = y;
        switch (cell.kind) {
        case VX_CHAT_CHARACTER:
            // Without fonts the size is 0 and stays so until Layout runs again.
            cell.width = fonts ? fonts->GetTextWidth(CellText(cell).c_str(), cell.font) : 0;
            cell.height = fonts ? fonts->GetHeight(cell.font) : 0;
            break;
        case VX_CHAT_LINK_TEXT:
            cell.width = fonts ? fonts->GetTextWidth(cell.linkText.c_str(), cell.font) : 0;
            cell.height = fonts ? fonts->GetHeight(cell.font) : 0;
            break;
        default:
            cell.width = cell.player ? static_cast<int32_t>(cell.player->width) : 0;
            cell.height = cell.player ? static_cast<int32_t>(cell.player->height) : 0;
            break;
        }
        x += cell.width;
    }
    int32_t count = GetCellCount();
    // The visible indexes name cells, so they stop at count - 1; the caret and the anchor name
    // gaps between cells, so count itself is valid for them. The max keeps the upper bound at 0
    // for an empty line.
    firstVisible = static_cast<int16_t>(std::clamp<int32_t>(firstVisible, 0, std::max(count - 1, 0)));
    lastVisible = static_cast<int16_t>(std::clamp<int32_t>(lastVisible, 0, std::max(count - 1, 0)));
    caret = static_cast<int16_t>(std::clamp<int32_t>(caret, 0, count));
    anchor = static_cast<int16_t>(std::clamp<int32_t>(anchor, 0, count));
}

// ---- markup ----

const std::u16string& VXChatEditor::ExportMarkup(int32_t first, int32_t end) {
    // One buffer serves all exports, so a returned reference shows this text only until the next
    // export or Clear.
    exported.clear();
    first = std::clamp(first, 0, GetCellCount());
    // Using the clamped first as the lower bound makes a reversed range come out empty.
    end = std::clamp(end, first, GetCellCount());
    bool open = false;
    uint32_t group = 0;
    // The run's text is written whole when it closes: its quotes doubled and its backslashes
    // guarded, so that a reader gets back exactly what was typed.
    std::u16string run;
    auto close = [&] {
        if (open) {
            exported += VXMarkupQuote(VXGuardBackslashes(run));
            exported.push_back(u'>');
        }
        open = false;
        run.clear();
    };
    for (int32_t i = first; i < end; ++i) {
        const VXChatCell& cell = cells[size_t(i)];
        switch (cell.kind) {
        case VX_CHAT_CHARACTER:
            // Neighbours of one group share a tag: h and i in colour 0x0000FF and font 0 give a
            // single tag with C = 0xff0000, F = 0 and T holding hi.
            if (!open || cell.group != group) {
                close();
                // Markup carries colours as 0x00RRGGBB.
                AppendFormat(exported, u"< C = 0x%x, ", VXMarkupSwapColour(cell.colour));
                AppendFormat(exported, u"F = %d, T = ", cell.font);
                open = true;
                group = cell.group;
            }
            run += CellText(cell);
            break;
        case VX_CHAT_LINK_TEXT:
            close();
            AppendFormat(exported, u"< C = 0x%x, LinkText = ", VXMarkupSwapColour(cell.colour));
            exported += VXMarkupQuote(cell.linkText);
            AppendFormat(exported, u", ServerScriptID = %d, ", cell.serverScriptId);
            AppendFormat(exported, u"ObjectID = %d>", cell.objectId);
            break;
        default:
            close();
            // Here colour is an animation id, so it is written without the byte swap;
            // ParseAttribute reads it back unswapped too.
            AppendFormat(exported, u"< LinkImage  = %d >", cell.colour);
            break;
        }
    }
    // The last run is still pending when the loop ends; without this call its text and closing
    // sign would be missing.
    close();
    return exported;
}

void VXChatEditor::ParseAttribute(std::u16string_view piece, VXChatCell* cell, std::u16string* text, bool* hasText) {
    // The first equals sign splits the piece, so a value may contain more of them. A piece without
    // one, or with an unknown key, changes nothing.
    size_t eq = piece.find(u'=');
    if (eq == std::u16string_view::npos)
        return;
    std::u16string_view key = Trim(piece.substr(0, eq)), value = Trim(piece.substr(eq + 1));
    if (KeyIs(key, "Font") || KeyIs(key, "F")) {
        cell->font = static_cast<uint16_t>(Number(value));
    } else if (KeyIs(key, "Color") || KeyIs(key, "C")) {
        cell->colour = VXMarkupSwapColour(static_cast<uint32_t>(Number(value)));
    } else if (KeyIs(key, "LinkText")) {
        // Link text is only unquoted, matching an export that quotes it without guarding
        // backslashes. The T value below is unescaped as well, because the export does guard it.
        // Change either side only together with the other.
        cell->linkText = VXMarkupValue(value);
        cell->kind = VX_CHAT_LINK_TEXT;
    } else if (KeyIs(key, "ServerScriptID")) {
        cell->serverScriptId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "ObjectID")) {
        cell->objectId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "LinkImage")) {
        // The id goes into the same field as a colour, so if a tag carries both, the later one
        // stays.
        cell->colour = static_cast<uint32_t>(Number(value));
        cell->kind = VX_CHAT_LINK_IMAGE;
    } else if (KeyIs(key, "Text") || KeyIs(key, "T")) {
        *text = VXUnescapeMarkup(VXMarkupValue(value));
        *hasText = true;
    }
}

bool VXChatEditor::ParseTag(std::u16string_view body, VXChatCell* cell, std::u16string* text) {
    bool hasText = false;
    bool quoted = false;
    size_t start = 0;
    // Commas inside double quotes belong to the value.
    for (size_t i = 0; i <= body.size(); ++i) {
        // A doubled quote inside a value flips the flag twice and leaves it as it was, so a comma
        // after it still counts as quoted.
        if (i < body.size() && body[i] == u'"')
            quoted = !quoted;
        if (i == body.size() || (body[i] == u',' && !quoted)) {
            ParseAttribute(body.substr(start, i - start), cell, text, &hasText);
            start = i + 1;
        }
    }
    // A link is accepted even when its text is empty, whereas a character tag needs a T value with
    // something in it.
    if (cell->kind != VX_CHAT_CHARACTER)
        return true;
    return hasText && !text->empty();
}

void VXChatEditor::ImportMarkup(const VXChar* text) {
    if (!text)
        return;
    std::u16string_view all(text);
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != u'<') {
            // A stretch of plain text, letter by letter.
            const size_t end = std::min(all.find(u'<', i), all.size());
            ForEachLetter(all.substr(i, end - i), [&](uint32_t c) { InsertChar(c); });
            // The loop's own step then lands on the next opening sign, or ends the loop if there
            // is none.
            i = end - 1;
            continue;
        }
        size_t close = VXFindMarkupTagEnd(all, i);
        if (close == std::u16string_view::npos) {
            // An opening sign whose tag never ends is kept as an ordinary letter, and reading goes
            // on with the unit after it.
            InsertCell([&] {
                VXChatCell c;
                c.character = u'<';
                return c;
            }());
            continue;
        }
        VXChatCell cell;
        std::u16string runText;
        // A finished tag that names nothing to insert is skipped whole; it does not turn into
        // visible text.
        if (ParseTag(all.substr(i + 1, close - i - 1), &cell, &runText)) {
            if (cell.kind != VX_CHAT_CHARACTER) {
                InsertCell(std::move(cell));
            } else {
                // A character run: its characters in the run's colour and font, one group.
                uint16_t group = ++groupCounter == VX_CHAT_NEW_GROUP ? ++groupCounter : groupCounter;
                // The run's own group keeps it a separate tag on export even beside a run that
                // looks the same. It also stops InsertCell from giving these letters the control's
                // colour.
                ForEachLetter(runText, [&](uint32_t c) {
                    if (!IsTextCharacter(c))
                        return;
                    VXChatCell one;
                    VXSplitLetter(c, &one.character, &one.low);
                    one.colour = cell.colour;
                    one.font = cell.font;
                    one.group = group;
                    InsertCell(std::move(one));
                });
            }
        }
        i = close;
    }
}

const VXChar* VXChatEditor::GetText() { return ExportMarkup(0, GetCellCount()).c_str(); }

VXResult VXChatEditor::SetText(const VXChar* text) {
    // The text passed in must not be the pointer GetText returned, because Clear empties that
    // buffer before the import reads it. A null text simply leaves the line empty.
    Clear();
    ImportMarkup(text);
    return VX_OK;
}

// ---- drawing ----

VXResult VXChatEditor::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    VXControlServices& services = VXGetControlServices();
    VXUIFonts* fonts = services.GetFonts(this);
    VXUIRect screen = ScreenRect();
    int32_t count = GetCellCount();
    // The row is shifted so that the first visible cell stands at screen.left: if its x is 140 and
    // screen.left is 300, a cell at 156 is drawn at 316. CellAt has to use the same sum, or clicks
    // would miss what is shown.
    int32_t origin = firstVisible < count ? cells[size_t(firstVisible)].x : left;
    int32_t i = firstVisible;
    int32_t caretX = screen.left;
    for (; i < count; ++i) {
        VXChatCell& cell = cells[size_t(i)];
        int32_t x = screen.left + (cell.x - origin);
        int32_t y = screen.top;
        if (x + cell.width > screen.right) {
            // A link cut at the edge shows as much of its text as fits.
            if (cell.kind == VX_CHAT_LINK_TEXT && cell.width > 0 && fonts && surface) {
                // The share is taken by width, as if all letters were equally wide: 30 pixels left
                // for a text of 10 units and width 60 show 5 units. The product is 64-bit so that
                // it cannot overflow.
                size_t n = size_t(int64_t(screen.right - x) * int64_t(cell.linkText.size()) / cell.width);
                std::u16string part = cell.linkText.substr(0, n);
                if (!part.empty())
                    VXDrawShadowText(fonts, surface, x, y, part.c_str(), cell.font, cell.colour);
                int32_t h = fonts->GetHeight(cell.font);
                surface->DrawLine(x, y + h, screen.right, y + h, VX_CHAT_LINK_COLOUR, 0, 0);
            }
            break;
        }
        if (cell.kind == VX_CHAT_CHARACTER || cell.kind == VX_CHAT_LINK_TEXT) {
            int32_t h = fonts ? fonts->GetHeight(cell.font) : 0;
            // Taken from the first text cell with a measured height and then kept. The caret bar
            // uses it, or 14 as long as there is none.
            if (!lineHeight && h > 0)
                lineHeight = static_cast<uint16_t>(h);
            if (fonts && surface) {
                VXDrawShadowText(fonts, surface, x, y, CellText(cell).c_str(), cell.font, cell.colour);
                if (cell.kind == VX_CHAT_LINK_TEXT)
                    surface->DrawLine(x, y + h, x + cell.width, y + h, VX_CHAT_LINK_COLOUR, 0, 0);
            }
        } else if (cell.player) {
            cell.player->target = surface;
            cell.player->rect = {x, y, x + cell.width - 1, y + cell.height - 1};
            cell.player->Draw(cell.player->rect, false, true);
        }
        // The bar stands behind the cell before the caret. With the caret at firstVisible no cell
        // matches, and the bar stays at screen.left.
        if (i + 1 == caret)
            caretX = x + cell.width;
    }
    // After a break, i is the cell that did not fit whole; after a full pass it is count, one too
    // far for a cell index, hence the min.
    lastVisible = static_cast<int16_t>(std::min(i, std::max(count - 1, 0)));
    // While the keys go to the world the line takes no typing, so it shows no caret.
    if (active && surface && !VXUIGetHost().KeysGoToWorld()) {
        uint32_t now = services.TickCount();
        // The blink advances only while Draw is called, and by one flip per call however long the
        // gap was.
        if (now - blinkTick >= 400) {
            caretShown = !caretShown;
            blinkTick = now;
        }
        if (caretShown && caret >= firstVisible) {
            int32_t h = lineHeight ? lineHeight : 14;
            VXRect bar{caretX, screen.top + 1, caretX + 3, screen.top + h};
            surface->FillRect(&bar, VX_CHAT_CARET_COLOUR, 0, 0);
        }
    }
    return VX_OK;
}

// ---- input ----

int32_t VXChatEditor::CellAt(int32_t x) const {
    VXUIRect screen = ScreenRect();
    int32_t count = GetCellCount();
    int32_t origin = firstVisible < count ? cells[size_t(firstVisible)].x : left;
    for (int32_t i = firstVisible; i < count; ++i) {
        int32_t cx = screen.left + (cells[size_t(i)].x - origin);
        // Only right edges are compared, so an x left of the line gives the first visible cell.
        // Past the last cell the result is count, which is a valid caret but not a valid cell
        // index.
        if (x < cx + cells[size_t(i)].width)
            return i;
    }
    return count;
}

void VXChatEditor::Changed() {
    // Typing, pasting and erasing come here, but SetText and InsertCell do not, so setting the
    // text from the script does not run the script again.
    if (GetEvent(VX_UI_EVENT_CHANGED))
        VXGetControlServices().RunEventScript(manager, GetEvent(VX_UI_EVENT_CHANGED));
}

void VXChatEditor::Copy() {
    // The words selected, as a person reads them: no markup. Without a selection the clipboard
    // keeps what it holds.
    int32_t a = std::clamp<int32_t>(std::min(anchor, caret), 0, GetCellCount());
    // The anchor may lie on either side of the caret, so the two are sorted; the cell at b itself
    // is not part of the span.
    int32_t b = std::clamp<int32_t>(std::max(anchor, caret), 0, GetCellCount());
    if (a == b)
        return;
    std::u16string text;
    for (int32_t i = a; i < b; ++i)
        text += CellText(cells[size_t(i)]);
    // Images add no text, so a selection of images alone leaves the clipboard untouched.
    if (!text.empty())
        VXUIGetHost().SetClipboardText(text);
}

void VXChatEditor::Paste() {
    // Inserted as if typed: what looks like a tag stays text, and a tab or a line break (CR LF
    // as one) becomes a space, since the line is one line.
    std::u16string text;
    if (!VXUIGetHost().GetClipboardText(&text))
        return;
    std::u16string typed;
    for (size_t i = 0; i < text.size(); ++i) {
        const VXChar c = text[i];
        // Only the CR is dropped; the LF after it then gives the single space.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        typed.push_back(c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c);
    }
    const int32_t before = GetCellCount();
    ForEachLetter(typed, [&](uint32_t c) { InsertChar(c); });
    // One event covers the whole paste, and none is raised if nothing went in, as with a full line
    // or a text of control characters.
    if (GetCellCount() != before)
        Changed();
}

void VXChatEditor::TypeUnit(VXChar unit) {
    const uint32_t letter = typedUnits.Take(unit);
    // A unit that does not complete a letter stops here, so no event is raised for half a letter.
    if (!IsTextCharacter(letter))
        return;
    InsertChar(letter);
    Changed();
}

void VXChatEditor::KeyInput(uint32_t key, bool typed) {
    // A typed character whose code equals a key's is typed all the same.
    if (typed && VXIsKeyCode(key)) {
        TypeUnit(static_cast<VXChar>(key));
        return;
    }
    // A key between the two halves of a letter leaves the first half alone: it goes.
    if (key < 0x20 || VXIsKeyCode(key))
        typedUnits.Reset();
    bool shift = VXGetControlServices().IsShiftHeld();
    int32_t count = GetCellCount();
    switch (key) {
    case VX_KEY_UP:
    case VX_KEY_DOWN:
        return;
    case VX_KEY_LEFT:
        if (shift) {
            // The anchor is taken before the caret moves and only on the first shifted step, so
            // further steps extend the same span.
            if (!selecting)
                anchor = caret;
            selecting = 1;
        } else {
            selecting = 0;
        }
        if (caret > 0)
            --caret;
        if (!shift)
            Collapse();
        // The view goes back 16 cells at once: with firstVisible at 20 and the caret arriving at
        // 20, it becomes 4. With Shift held the view stays put.
        if (!shift && firstVisible >= caret && firstVisible > 0)
            firstVisible = static_cast<int16_t>(std::max(0, firstVisible - 16));
        return;
    case VX_KEY_RIGHT: {
        if (shift) {
            if (!selecting)
                anchor = caret;
            selecting = 1;
        } else {
            selecting = 0;
        }
        if (caret < count)
            ++caret;
        if (!shift)
            Collapse();
        if (!shift && count > 0) {
            int32_t span = 0;
            for (int32_t i = firstVisible; i < caret && i < count; ++i)
                span += cells[size_t(i)].width;
            // Moves on by one cell for each key, where ScrollToCaret repeats until the caret fits.
            if (span >= (right - left + 1) - 12 && firstVisible + 1 < count) {
                ++firstVisible;
                lastVisible = static_cast<int16_t>(std::min(lastVisible + 1, count - 1));
            }
        }
        return;
    }
    case VX_KEY_BACKSPACE:
        if (caret > 0) {
            // The cell before the caret goes; the caret stays just after what is left before it
            // (DeleteCell's layout has already pulled a caret at the end back by one).
            const int32_t at = caret - 1;
            DeleteCell(at);
            // With three cells and the caret at 3, at is 2. The layout has already clamped the
            // caret to 2, so counting it down here would wrongly give 1.
            caret = static_cast<int16_t>(at);
            Collapse();
            // Erasing back to the view's first cell brings earlier ones into sight, as left does,
            // and a line grown short enough shows from its start again.
            if (firstVisible >= caret && firstVisible > 0)
                firstVisible = static_cast<int16_t>(std::max(0, firstVisible - 16));
            FitView();
            Changed();
        }
        return;
    case VX_KEY_DELETE:
        if (caret < count) {
            // The cell behind the caret goes, so the caret keeps its index.
            DeleteCell(caret);
            Collapse();
            FitView();
            Changed();
        }
        return;
    case VX_KEY_COPY:
        Copy();
        return;
    case VX_KEY_PASTE:
        Paste();
        return;
    case VX_KEY_ACTION:
    case VX_KEY_F11:
    case VX_KEY_F2:
    case VX_KEY_F3:
        return;
    default:
        // A larger value does not fit one UTF-16 unit, and the cast would turn it into a different
        // letter.
        if (key <= 0xFFFF)
            TypeUnit(static_cast<VXChar>(key));
        return;
    }
}

int VXChatEditor::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    uint32_t code = event->code;
    // Keys act on their release. The press is only answered with 1, so one stroke does not edit
    // twice.
    if (code == VX_INPUT_KEY_DOWN || code == VX_INPUT_KEY_UP) {
        if (!active)
            return 0;
        if (code == VX_INPUT_KEY_UP) {
            // Enter sends: the page's click script.
            if (event->Key() == VX_KEY_RETURN)
                HandlePenClick(event);
            else
                KeyInput(event->key, event->typed);
        }
        return 1;
    }
    bool pointer = code == VX_INPUT_POINTER_DOWN || code == VX_INPUT_POINTER_UP || code == VX_INPUT_POINTER_MOVE ||
                   code == VX_INPUT_DOUBLE_CLICK;
    if (!pointer || !HitTest(event->x, event->y))
        return 0;
    VXControlServices& services = VXGetControlServices();
    if (manager)
        services.SetFocus(manager, this);
    switch (code) {
    case VX_INPUT_POINTER_DOWN:
        SetActive(true);
        // Caret and anchor start together, so a plain click leaves an empty span for Copy.
        caret = anchor = static_cast<int16_t>(CellAt(event->x));
        selecting = 1;
        break;
    case VX_INPUT_POINTER_MOVE:
        // The + 1 takes in the cell under the pointer: pressed on cell 2 and dragged to cell 4,
        // the caret is 5 and Copy takes cells 2 to 4. The min is needed because CellAt can already
        // return count.
        if (selecting)
            caret = static_cast<int16_t>(std::min(CellAt(event->x) + 1, GetCellCount()));
        break;
    case VX_INPUT_POINTER_UP:
        // Only the dragging ends here; anchor and caret stay, so Copy can still take the span.
        selecting = 0;
        break;
    default:
        break;
    }
    return 1;
}
