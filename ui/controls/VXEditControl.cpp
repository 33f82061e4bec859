/*
 * Edits and shows text in three modes: one line, wrapped rows, or a read-only log that the program
 * appends to. The lines keep their line ends, so joined together they give the whole text, and a
 * caret position can be turned into an index in it and back. An edit changes that joined text, and
 * Replace then wraps it anew and sets the caret from the index. Typed and pasted letters pass
 * Accepts first. firstVisible is a row in the multi-line and log modes but a column in a
 * single-line edit.
 */
#include "ui/controls/VXEditControl.h"

#include "core/VXEvent.h"
#include "core/VXMarkup.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsLineEnd(VXChar c) { return c == u'\r' || c == u'\n'; }

// Control characters and halves of surrogate pairs are never text on their own.
bool IsTextCharacter(uint32_t c) { return c >= 0x20 && c != 0x7F && c <= 0xFFFF && !VXIsSurrogate(c); }

// Whether column i of s stands between the two halves of a letter.
bool InsidePair(std::u16string_view s, size_t i) { return i > 0 && i < s.size() && VXIsHighSurrogate(s[i - 1]) && VXIsLowSurrogate(s[i]); }

VXChar UpperCase(VXChar c) { return static_cast<VXChar>(std::towupper(static_cast<wint_t>(c))); }

// GetLine returns a reference, so a missing line needs an object that outlives the call.
const std::u16string kEmpty;

} // namespace

VXUIFonts* VXEditControl::Fonts() { return VXGetControlServices().GetFonts(this); }

int32_t VXEditControl::FontHeight() {
    VXUIFonts* fonts = Fonts();
    int32_t h = fonts ? fonts->GetHeight(fontIndex) : 0;
    // A missing font still gives rows a height, so nothing divides by 0.
    return h > 0 ? h : 16;
}

int32_t VXEditControl::TextWidth(std::u16string_view text) {
    VXUIFonts* fonts = Fonts();
    if (!fonts || text.empty())
        return 0;
    // A view need not end in a zero, but the font call takes only a pointer, so the text is
    // copied.
    std::u16string s(text);
    return fonts->GetTextWidth(s.c_str(), fontIndex);
}

// A line out of range reads as empty, so callers can pass a row without testing it.
const std::u16string& VXEditControl::GetLine(uint32_t i) const { return i < lines.size() ? lines[i] : kEmpty; }

// The length without its line end, which is the last column the caret may take: for "ab" followed
// by CR LF it is 2, while the stored size is 4.
int32_t VXEditControl::LineLength(uint32_t line) const {
    const std::u16string& s = GetLine(line);
    int32_t n = static_cast<int32_t>(s.size());
    while (n > 0 && IsLineEnd(s[size_t(n - 1)]))
        --n;
    return n;
}

std::u16string VXEditControl::WholeText() const {
    std::u16string all;
    for (const std::u16string& s : lines)
        all += s;
    return all;
}

int32_t VXEditControl::CaretIndex() const { return IndexOf(caretLine, caretColumn); }

int32_t VXEditControl::IndexOf(int32_t line, int32_t column) const {
    int32_t index = 0;
    for (int32_t i = 0; i < line && size_t(i) < lines.size(); ++i)
        index += static_cast<int32_t>(lines[size_t(i)].size());
    return index + column;
}

// Gives the ends in text order, so a drag from index 7 back to 3 yields 3 and 7. The clamp keeps
// positions set before a text change inside the present text.
void VXEditControl::SelectionRange(int32_t* a, int32_t* b) const {
    int32_t total = static_cast<int32_t>(WholeText().size());
    int32_t start = std::clamp(IndexOf(selectionStartLine, selectionStart), 0, total);
    int32_t end = std::clamp(IndexOf(selectionEndLine, selectionEnd), 0, total);
    *a = std::min(start, end);
    *b = std::max(start, end);
}

void VXEditControl::ClearSelection() {
    selectionStart = selectionEnd = 0;
    selectionStartLine = selectionEndLine = 0;
}

bool VXEditControl::DeleteSelection() {
    if (!HasSelection())
        return false;
    int32_t a = 0, b = 0;
    SelectionRange(&a, &b);
    // The range is read first and cleared before Replace, because line and column positions mean
    // something else once the text is wrapped anew.
    ClearSelection();
    if (a == b)
        return false;
    std::u16string text = WholeText();
    text.erase(size_t(a), size_t(b - a));
    // The caret lands where the removed part began.
    Replace(text, a);
    ScrollToCaret();
    return true;
}

// Draw and PointToCaret both start a row here, so a click meets the letter that was drawn. With a
// width of 104 and a text of 40, spare is 60: centring starts the text at left + 32, right
// alignment at left + 62. Text too wide for the box starts at the left margin.
int32_t VXEditControl::TextLeft(std::u16string_view visible, const VXUIRect& screen) {
    int32_t x = screen.left + 2;
    if (alignment == 1 || alignment == 2) {
        int32_t spare = screen.Width() - 4 - TextWidth(visible);
        if (spare > 0)
            x += alignment == 1 ? spare / 2 : spare;
    }
    return x;
}

// An empty first line gives null, not an empty string. The pointer leads into lines or joined, so
// the caller must copy the text before it changes.
const VXChar* VXEditControl::GetText() {
    if (lines.empty() || lines[0].empty())
        return nullptr;
    if (!multiLine)
        return lines[0].c_str();
    joined.clear();
    for (const std::u16string& s : lines) {
        // The joined text stops at the first empty line, such as the one SetCaretByIndex opens
        // after a final line end.
        if (s.empty())
            break;
        joined += s;
    }
    return joined.c_str();
}

VXResult VXEditControl::SetText(const VXChar* text) {
    // The text goes into one line as it stands, even in a multi-line edit; SetMultiLineText is the
    // call that wraps.
    lines.assign(1, text ? std::u16string(text) : std::u16string());
    if (upperFirst && !lines[0].empty())
        lines[0][0] = UpperCase(lines[0][0]);
    caretLine = 0;
    firstVisible = 0;
    ClearSelection();
    // Columns are held in 16 bits, so the caret stops at INT16_MAX in a longer text.
    caretColumn = logMode ? 0 : static_cast<int16_t>(std::min<size_t>(lines[0].size(), INT16_MAX));
    if (!logMode)
        ScrollToCaret();
    // New text restarts the idle time that Draw measures.
    lastKeyTick = VXGetControlServices().TickCount();
    return VX_OK;
}

VXResult VXEditControl::AppendLine(const VXChar* text) {
    if (!logMode)
        return VX_E_NOTHING;
    std::u16string line = text ? text : u"";
    if (upperFirst && !line.empty())
        line[0] = UpperCase(line[0]);
    int32_t rows = std::max<int32_t>(1, rowsPerPage);
    // Judged before the line is added: with 10 lines and 4 rows, a view at 6 shows the end and
    // moves to 7, while a view at 3 stays where the reader left it.
    bool atEnd = firstVisible + rows >= static_cast<int32_t>(lines.size());
    // The single empty line of a cleared log is filled, so no blank row stays on top.
    if (lines.size() == 1 && lines[0].empty())
        lines[0] = std::move(line);
    else
        lines.push_back(std::move(line));
    // A full log drops its oldest line.
    if (lines.size() > VX_EDIT_MAX_LINES)
        lines.erase(lines.begin());
    rowsPerPage = static_cast<int16_t>(std::max<int32_t>(1, (bottom - top + 1) / FontHeight()));
    int32_t count = static_cast<int32_t>(lines.size());
    if (atEnd)
        firstVisible = static_cast<int16_t>(std::max<int32_t>(0, count - rowsPerPage));
    // Rounded up: 11 lines at 4 rows make 3 pages.
    pageCount = static_cast<int16_t>((count + rowsPerPage - 1) / rowsPerPage);
    return VX_OK;
}

void VXEditControl::ClearText() {
    // One empty line has to stay, because Accepts reads the first line and SetCaretByIndex the
    // last one without a test.
    lines.assign(1, std::u16string());
    joined.clear();
    caretColumn = caretLine = firstVisible = 0;
    ClearSelection();
    selecting = 0;
    currentPage = 0;
    pageCount = 1;
}

namespace {

// Cuts text after each line end and wherever the next character would pass width.
std::vector<std::u16string> WrapText(std::u16string_view text, int32_t width, VXUIFonts* fonts, int32_t font) {
    // Every character of the text lands in exactly one piece, which keeps caret indexes valid
    // after wrapping. With letters 10 wide and a width of 30, "abcd" becomes "abc" and "d".
    // Without fonts the widths are 0 and only line ends cut.
    std::vector<std::u16string> out;
    std::u16string line;
    int32_t lineWidth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        VXChar c = text[i];
        if (VXIsHighSurrogate(c) && i + 1 < text.size() && VXIsLowSurrogate(text[i + 1])) {
            // A letter of two units is never cut in half.
            VXChar pair[3] = {c, text[i + 1], 0};
            int32_t w = fonts ? fonts->GetTextWidth(pair, font) : 0;
            // A letter wider than the whole row still goes on an empty line, so no empty piece is
            // made in front of it.
            if (!line.empty() && lineWidth + w > width) {
                out.push_back(std::move(line));
                line.clear();
                lineWidth = 0;
            }
            line.append(pair, 2);
            lineWidth += w;
            ++i;
            continue;
        }
        if (IsLineEnd(c)) {
            line.push_back(c);
            // CR LF stays together at the end of its line and counts as one line end.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                line.push_back(text[++i]);
            out.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            continue;
        }
        VXChar one[2] = {c, 0};
        int32_t w = fonts ? fonts->GetTextWidth(one, font) : 0;
        if (!line.empty() && lineWidth + w > width) {
            out.push_back(std::move(line));
            // A moved-from string has unspecified contents, so it is cleared before it is filled
            // again.
            line.clear();
            lineWidth = 0;
        }
        line.push_back(c);
        lineWidth += w;
    }
    // An empty text still gives one line. A final line end adds none here; Replace counts that
    // extra line and SetCaretByIndex opens it.
    if (!line.empty() || out.empty())
        out.push_back(std::move(line));
    return out;
}

} // namespace

size_t VXEditControl::HeldCount() const {
    size_t held = 0;
    for (const std::u16string& s : lines)
        held += s.size();
    return held;
}

// Puts an edited text in place together with its caret. In a multi-line edit false means that the
// text would need too many lines, and the old text and caret then stand unchanged.
bool VXEditControl::Replace(const std::u16string& text, int32_t caretIndex) {
    if (!multiLine) {
        lines.assign(1, text);
        caretLine = 0;
        caretColumn = static_cast<int16_t>(std::clamp<int32_t>(caretIndex, 0, int32_t(text.size())));
        return true;
    }
    // The wrap width leaves 2 pixels on each side: left 10 and right 209 give 196.
    std::vector<std::u16string> wrapped = WrapText(text, (right - left + 1) - 4, Fonts(), fontIndex);
    // A final line end opens one more line for the caret.
    size_t needed = wrapped.size() + (!text.empty() && IsLineEnd(text.back()) ? 1 : 0);
    if (needed > VX_EDIT_MAX_LINES)
        return false;
    lines = std::move(wrapped);
    SetCaretByIndex(caretIndex);
    return true;
}

void VXEditControl::SetMultiLineText(const VXChar* text) {
    std::vector<std::u16string> wrapped =
        WrapText(text ? std::u16string_view(text) : std::u16string_view(), (right - left + 1) - 4, Fonts(), fontIndex);
    // Lines past the limit are cut off and their text is lost, unlike in Replace, which refuses
    // the whole change.
    if (wrapped.size() > VX_EDIT_MAX_LINES)
        wrapped.resize(VX_EDIT_MAX_LINES);
    lines = std::move(wrapped);
    rowsPerPage = static_cast<int16_t>(std::max<int32_t>(1, (bottom - top + 1) / FontHeight()));
    pageCount = static_cast<int16_t>((int32_t(lines.size()) + rowsPerPage - 1) / rowsPerPage);
    // The caret keeps its place as far as the new lines allow.
    caretLine = static_cast<int16_t>(std::min<int32_t>(caretLine, int32_t(lines.size()) - 1));
    caretColumn = static_cast<int16_t>(std::min<int32_t>(caretColumn, LineLength(uint32_t(caretLine))));
    currentPage = static_cast<int16_t>(caretLine / rowsPerPage);
}

void VXEditControl::SetCaretByIndex(int32_t index) {
    int32_t rest = std::max<int32_t>(0, index);
    uint32_t line = 0;
    for (; line < lines.size(); ++line) {
        int32_t size = static_cast<int32_t>(lines[line].size());
        if (rest < size || (rest == size && LineLength(line) == size))
            break;
        rest -= size;
    }
    if (line >= lines.size()) {
        // Past the end: a new empty line after a line end, while there is room for one.
        if (lines.size() < VX_EDIT_MAX_LINES && !lines.back().empty() && IsLineEnd(lines.back().back())) {
            lines.emplace_back();
            line = uint32_t(lines.size() - 1);
            rest = 0;
        } else {
            line = uint32_t(lines.size() - 1);
            rest = LineLength(line);
        }
    }
    caretLine = static_cast<int16_t>(line);
    // An index between CR and LF is drawn back in front of the line end, so the caret does not
    // stand inside it.
    caretColumn = static_cast<int16_t>(std::min(rest, LineLength(line)));
    ScrollToCaret();
}

void VXEditControl::ScrollToCaret() {
    if (multiLine || logMode) {
        rowsPerPage = static_cast<int16_t>(std::max<int32_t>(1, (bottom - top + 1) / FontHeight()));
        pageCount = static_cast<int16_t>((int32_t(lines.size()) + rowsPerPage - 1) / rowsPerPage);
        if (caretLine < firstVisible)
            firstVisible = caretLine;
        if (caretLine >= firstVisible + rowsPerPage)
            firstVisible = static_cast<int16_t>(caretLine - rowsPerPage + 1);
        currentPage = static_cast<int16_t>(caretLine / rowsPerPage);
        return;
    }
    if (caretColumn < firstVisible)
        firstVisible = caretColumn;
    int32_t width = (right - left + 1) - 4;
    // Measured as shown, so a password scrolls by the width of its stars.
    const std::u16string shown = Shown(0);
    // Drops one letter at a time from the left until the caret fits. Pairs are looked up in the
    // held text, since the stars of a password do not show them, and a pair is skipped whole.
    while (firstVisible < caretColumn &&
           TextWidth(std::u16string_view(shown).substr(size_t(firstVisible), size_t(caretColumn - firstVisible))) > width)
        firstVisible = static_cast<int16_t>(firstVisible + (InsidePair(GetLine(0), size_t(firstVisible) + 1) ? 2 : 1));
}

// Tests the characters, not the form of a number: "1..2" passes, a line end does not, and an empty
// text does.
VXResult VXEditControl::CheckDigits() const {
    if (!digitsOnly)
        return VX_OK;
    for (const std::u16string& s : lines)
        for (VXChar c : s)
            if (!((c >= u'0' && c <= u'9') || c == u'.'))
                return VX_E_BAD_ARG;
    return VX_OK;
}

// This and the next four methods move only the view; the caret stays, and the next ScrollToCaret
// brings the view back to it.
void VXEditControl::FirstLine() { firstVisible = 0; }

void VXEditControl::LastLine() {
    firstVisible = static_cast<int16_t>(std::max<int32_t>(0, int32_t(lines.size()) - std::max<int16_t>(1, rowsPerPage)));
}

void VXEditControl::LineUp() {
    if (firstVisible > 0)
        --firstVisible;
}

void VXEditControl::LineDown() {
    // The last line can become the top row, which is further than LastLine goes.
    if (firstVisible + 1 < static_cast<int32_t>(lines.size()))
        ++firstVisible;
}

void VXEditControl::PageUp() { firstVisible = static_cast<int16_t>(std::max<int32_t>(0, firstVisible - rowsPerPage)); }

// Decides on one letter, given as one unit or as a full pair. Typing and pasting both come through
// here; SetText and AppendLine do not.
bool VXEditControl::Accepts(std::u16string_view letter) const {
    // A typedLimit of 0 sets no limit. The count covers all lines and includes their line ends.
    if (letter.empty() || (typedLimit && HeldCount() + letter.size() > typedLimit))
        return false;
    const VXChar c = letter[0];
    if (letter.size() == 1) {
        // CR is decided here, before the digit and length tests, so a full line can still be
        // broken.
        if (c == u'\r')
            return multiLine != 0;
        if (!IsTextCharacter(c))
            return false;
    } else if (letter.size() != 2 || !VXIsHighSurrogate(c) || !VXIsLowSurrogate(letter[1])) {
        return false;
    }
    if (digitsOnly && !((c >= u'0' && c <= u'9') || c == u'.'))
        return false;
    // A letter of two units goes in whole or not at all.
    int32_t length = multiLine ? LineLength(uint32_t(caretLine)) : static_cast<int32_t>(lines[0].size());
    // In a multi-line edit maxLength holds for the caret's line. With maxLength 10 and 9 units
    // there, a single unit fits and a pair does not.
    return length + static_cast<int32_t>(letter.size()) <= maxLength;
}

bool VXEditControl::InsertTyped(std::u16string_view letter) {
    if (!Accepts(letter))
        return false;
    int32_t index = CaretIndex();
    std::u16string add(letter);
    // Only a single unit at the very start of the text is raised; a pair goes in as typed.
    if (upperFirst && index == 0 && add.size() == 1)
        add[0] = UpperCase(add[0]);
    std::u16string text = WholeText();
    text.insert(size_t(index), add);
    if (!Replace(text, index + static_cast<int32_t>(add.size())))
        return false;
    // In a single-line edit Replace sets the caret without scrolling, so the view has to follow
    // here.
    ScrollToCaret();
    return true;
}

void VXEditControl::TypeUnit(VXChar unit) {
    // A unit may be only half a letter; a result of 0 means there is nothing to insert yet.
    const uint32_t letter = typedUnits.Take(unit);
    VXChar units[2];
    VXSplitLetter(letter, &units[0], &units[1]);
    if (letter)
        InsertTyped(std::u16string_view(units, units[1] ? 2 : 1));
}

void VXEditControl::DeleteAt(int32_t index) {
    std::u16string text = WholeText();
    // Delete with the caret at the end of the text comes here with an index equal to the size and
    // changes nothing.
    if (index < 0 || size_t(index) >= text.size())
        return;
    text.erase(size_t(index), InsidePair(text, size_t(index) + 1) ? 2 : 1);
    Replace(text, index);
    ScrollToCaret();
}

void VXEditControl::Copy() {
    // A password never leaves the box. The text goes as the box shows it.
    if (password || !HasSelection())
        return;
    int32_t a = 0, b = 0;
    SelectionRange(&a, &b);
    VXUIGetHost().SetClipboardText(WholeText().substr(size_t(a), size_t(b - a)));
}

// Feeds the clipboard through InsertTyped letter by letter, so each typing limit holds. A refused
// letter is left out and the rest still goes in.
void VXEditControl::Paste() {
    std::u16string text;
    if (!VXUIGetHost().GetClipboardText(&text))
        return;
    for (size_t i = 0; i < text.size(); ++i) {
        VXChar c = text[i];
        // The CR before it already made the line break: "a", CR, LF, "b" gives two lines, or "ab"
        // in a single-line edit, where CR is refused.
        if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
            continue;
        if (VXIsHighSurrogate(c) && i + 1 < text.size() && VXIsLowSurrogate(text[i + 1])) {
            InsertTyped(std::u16string_view(text).substr(i, 2));
            ++i;
            continue;
        }
        InsertTyped(c == u'\n' ? u'\r' : c);
    }
}

void VXEditControl::KeyInput(uint32_t key, bool typed) {
    // Counted before the log mode test and for keys that change nothing, so any key that gets here
    // restarts the idle time.
    lastKeyTick = VXGetControlServices().TickCount();
    if (logMode)
        return;
    // A typed character whose code equals a key's is typed all the same.
    if (typed && VXIsKeyCode(key)) {
        TypeUnit(static_cast<VXChar>(key));
        return;
    }
    // A key between the two halves of a letter leaves the first half alone: it goes.
    if (key < 0x20 || VXIsKeyCode(key))
        typedUnits.Reset();
    switch (key) {
    case VX_KEY_LEFT:
        if (caretColumn > 0) {
            // One column back, and one more if that lands inside a pair. Right and Down step
            // forward over a pair in the same way.
            --caretColumn;
            if (InsidePair(GetLine(uint32_t(caretLine)), size_t(caretColumn)))
                --caretColumn;
        } else if (multiLine && caretLine > 0) {
            --caretLine;
            caretColumn = static_cast<int16_t>(LineLength(uint32_t(caretLine)));
        }
        ScrollToCaret();
        return;
    case VX_KEY_RIGHT:
        if (caretColumn < LineLength(uint32_t(caretLine))) {
            ++caretColumn;
            if (InsidePair(GetLine(uint32_t(caretLine)), size_t(caretColumn)))
                ++caretColumn;
        } else if (multiLine && caretLine + 1 < static_cast<int32_t>(lines.size())) {
            // After a wrapped line this changes the caret's row but not its index: the end of
            // "abc" and the start of the "d" below it are both index 3.
            ++caretLine;
            caretColumn = 0;
        }
        ScrollToCaret();
        return;
    case VX_KEY_DOWN:
        if (multiLine && caretLine + 1 < static_cast<int32_t>(lines.size())) {
            ++caretLine;
            // A shorter line cuts the column, and the old column is not remembered for the next
            // step.
            caretColumn = static_cast<int16_t>(std::min<int32_t>(caretColumn, LineLength(uint32_t(caretLine))));
            if (InsidePair(GetLine(uint32_t(caretLine)), size_t(caretColumn)))
                ++caretColumn;
            ScrollToCaret();
        }
        return;
    case VX_KEY_DELETE:
        // With a selection the key removes only that, not the next letter as well.
        if (!DeleteSelection())
            DeleteAt(CaretIndex());
        return;
    case VX_KEY_COPY:
        Copy();
        return;
    case VX_KEY_BACKSPACE: {
        if (DeleteSelection())
            return;
        int32_t index = CaretIndex();
        if (index > 0) {
            // A line end of CR LF goes as one.
            std::u16string text = WholeText();
            // Working on the joined text lets Backspace at column 0 remove the line end above and
            // so join two lines.
            int32_t from = index - 1;
            // So does a letter of two units.
            if (from > 0 && ((text[size_t(from)] == u'\n' && text[size_t(from - 1)] == u'\r') ||
                             InsidePair(text, size_t(from))))
                --from;
            text.erase(size_t(from), size_t(index - from));
            Replace(text, from);
            ScrollToCaret();
        }
        return;
    }
    case VX_KEY_RETURN:
        // In a single-line edit Return inserts nothing; HandleMessage offers it to HandlePenClick
        // first.
        if (multiLine)
            InsertTyped(u'\r');
        return;
    case VX_KEY_PASTE:
        Paste();
        return;
    case VX_KEY_UP:
    case VX_KEY_ACTION:
    case VX_KEY_F11:
    case VX_KEY_F2:
    case VX_KEY_F3:
        return;
    default:
        // Values beyond 16 bits are no single unit and would be cut by the cast, so they are
        // dropped.
        if (key <= 0xFFFF)
            TypeUnit(static_cast<VXChar>(key));
        return;
    }
}

void VXEditControl::PointToCaret(int32_t x, int32_t y, int16_t* line, int16_t* column) {
    VXUIRect screen = ScreenRect();
    int32_t h = FontHeight();
    int32_t row = 0;
    if (multiLine || logMode)
        row = std::clamp<int32_t>(firstVisible + (y - screen.top - 2) / h, 0, int32_t(lines.size()) - 1);
    int32_t first = (multiLine || logMode) ? 0 : firstVisible;
    std::u16string shown = Shown(uint32_t(row));
    int32_t length = LineLength(uint32_t(row));
    int32_t col = first;
    // substr throws when it starts past the end, so the first column is held to the text's size.
    first = std::min<int32_t>(first, static_cast<int32_t>(shown.size()));
    int32_t textLeft = TextLeft(std::u16string_view(shown).substr(size_t(first)), screen);
    // The longest prefix whose width still ends left of x, a letter at a time.
    const std::u16string& held = GetLine(uint32_t(row));
    for (;;) {
        // With letters 10 wide, the text at 100 and x 125, the ends at 110 and 120 pass and 130
        // does not, so the column is 2. Pairs come from the held text, widths from the shown one.
        const int32_t step = InsidePair(held, size_t(col) + 1) ? 2 : 1;
        if (col + step > length ||
            textLeft + TextWidth(std::u16string_view(shown).substr(size_t(first), size_t(col + step - first))) >= x)
            break;
        col += step;
    }
    *line = static_cast<int16_t>(row);
    *column = static_cast<int16_t>(col);
}

int VXEditControl::HandleMessage(VXUserEvent* event) {
    if (!event || logMode || !IsShownAndEnabled())
        return 0;
    VXControlServices& services = VXGetControlServices();
    if (event->code == VX_INPUT_KEY_DOWN || event->code == VX_INPUT_KEY_UP) {
        // Keys count only while the edit is highlighted or active.
        if (!highlighted && !active)
            return 0;
        // Enter of a single-line edit is its submit: the click or Enter script.
        if (!multiLine && HandlePenClick(event))
            return 1;
        // Text changes on the release alone; the press is taken without effect, so one stroke does
        // not type twice.
        if (event->code == VX_INPUT_KEY_UP)
            KeyInput(event->key, event->typed);
        return 1;
    }
    bool on = HitTest(event->x, event->y) != 0;
    int taken = 0;
    if (on) {
        HandlePenMove(event);
        int16_t line = 0, column = 0;
        switch (event->code) {
        case VX_INPUT_POINTER_DOWN:
            SetActive(true);
            if (manager)
                services.SetFocus(manager, this);
            PointToCaret(event->x, event->y, &line, &column);
            caretLine = line;
            caretColumn = column;
            // Both ends start at the pressed column, so the selection is empty until the pointer
            // moves.
            selectionStart = selectionEnd = column;
            selectionStartLine = selectionEndLine = line;
            selecting = 1;
            taken = 1;
            break;
        case VX_INPUT_POINTER_MOVE:
            // A drag moves only the far end of the selection; the caret follows at the release.
            if (selecting) {
                PointToCaret(event->x, event->y, &line, &column);
                selectionEnd = column;
                selectionEndLine = line;
                taken = 1;
            }
            break;
        case VX_INPUT_POINTER_UP:
            PointToCaret(event->x, event->y, &line, &column);
            caretLine = line;
            caretColumn = column;
            if (selecting) {
                selectionEnd = column;
                selectionEndLine = line;
            }
            selecting = 0;
            // A click without a drag leaves no selection, and its ends go back to 0.
            if (!HasSelection())
                ClearSelection();
            taken = 1;
            break;
        default:
            break;
        }
    }
    // The base class sees pointer messages even when they were taken here; key messages have
    // returned before this.
    return VXAnimationControl::HandleMessage(event) | taken;
}

// The line without its line end, with one star for each unit of a password, so columns are the
// same in the shown and the held text.
std::u16string VXEditControl::Shown(uint32_t line) const {
    std::u16string s = GetLine(line);
    while (!s.empty() && IsLineEnd(s.back()))
        s.pop_back();
    if (password)
        return std::u16string(s.size(), u'*');
    return s;
}

VXResult VXEditControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXControlServices& services = VXGetControlServices();
    uint32_t now = services.TickCount();
    // Cleared before anything is painted, so the old text does not show again. An idleTimeout of
    // 60 takes effect once 61000 ms have passed, because the division drops the fraction; 0 turns
    // it off.
    if (idleTimeout && (now - lastKeyTick) / 1000 > idleTimeout) {
        ClearText();
        lastKeyTick = now;
    }
    VXAnimationControl::Draw();
    VXUIFonts* fonts = Fonts();
    if (!fonts || !surface)
        return VX_OK;
    VXUIRect screen = ScreenRect();
    int32_t h = FontHeight();
    bool rows = multiLine || logMode;
    int32_t count = rows ? std::max<int32_t>(1, rowsPerPage) : 1;
    for (int32_t r = 0; r < count; ++r) {
        uint32_t line = uint32_t(rows ? firstVisible + r : 0);
        if (line >= lines.size())
            break;
        // Rows start 2 pixels below the top, as PointToCaret expects; a single line is centred in
        // the height.
        int32_t y = rows ? screen.top + 2 + r * h : screen.top + (screen.Height() - h) / 2;
        std::u16string shown = Shown(line);
        size_t first = rows ? 0 : std::min<size_t>(size_t(firstVisible), shown.size());
        int32_t x = TextLeft(std::u16string_view(shown).substr(first), screen);
        bool caretRow = static_cast<int32_t>(line) == caretLine;
        if (HasSelection()) {
            // The part of the selection on this row, in its columns.
            int32_t from = 0, to = 0, rowStart = IndexOf(int32_t(line), 0);
            SelectionRange(&from, &to);
            // For a selection from 4 to 9 and a row of 5 characters starting at index 3, a is 1
            // and b is 5. On rows outside the selection both ends meet, and nothing is filled.
            int32_t a = std::clamp<int32_t>(from - rowStart, int32_t(first), int32_t(shown.size()));
            int32_t b = std::clamp<int32_t>(to - rowStart, int32_t(first), int32_t(shown.size()));
            int32_t xa = x + TextWidth(std::u16string_view(shown).substr(first, size_t(a) - first));
            int32_t xb = x + TextWidth(std::u16string_view(shown).substr(first, size_t(b) - first));
            VXRect under{xa, y, xb, y + h};
            // Filled before the text is drawn, so the letters stand on top of it.
            if (xb > xa)
                surface->FillRect(&under, VX_EDIT_SELECTION_COLOUR, 0, 0);
        }
        std::u16string visible = shown.substr(first);
        uint32_t colour = textColour;
        int32_t font = fontIndex;
        // What a person typed shows as it stands; lines the program appends may carry markup.
        if (logMode && !password && visible.find(u'<') != std::u16string::npos) {
            uint32_t runColour = 0;
            int32_t runFont = 0;
            if (StripMarkupWithStyle(visible.data(), &runColour, &runFont)) {
                colour = runColour;
                font = runFont;
            }
            // The text was shortened in place through its buffer, so the string's size is set
            // again from the terminating zero.
            visible.resize(std::char_traits<VXChar>::length(visible.c_str()));
        }
        if (!visible.empty())
            VXDrawShadowText(fonts, surface, x, y, visible.c_str(), font, colour);
        // The caret shows where the keys go: the manager's focus, which holds the active byte
        // (the highlight can stand on a button while the keys stay here).
        if (caretRow && active) {
            // The blink advances only when the control is drawn, by one change at most for each
            // Draw.
            if (now - lastToggleTick > VX_EDIT_BLINK_MS) {
                caretShown = !caretShown;
                lastToggleTick = now;
            }
            if (caretShown) {
                // The column is kept between the first shown one and the end of the row, so substr
                // stays in range and the caret is not placed left of the visible text.
                size_t upto = std::clamp<size_t>(size_t(std::max<int16_t>(caretColumn, 0)), first, shown.size());
                int32_t cx = x + TextWidth(std::u16string_view(shown).substr(first, upto - first));
                VXRect caret{cx, y, cx + 2, y + h};
                surface->FillRect(&caret, textColour, 0, 0);
            }
        }
    }
    return VX_OK;
}
