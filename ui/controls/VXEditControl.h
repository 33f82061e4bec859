// The page control "Editor": a text entry box with a caret, a selection, clipboard copy and
// paste, a password mode and an option that upper-cases the first letter. Single-line by
// default; multi-line it holds up to 80 wrapped lines; in log mode it only shows lines the
// program appends and takes no keys.
#pragma once

#include "core/VXText.h"
#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <string>
#include <vector>

class VXUIFonts;

inline constexpr uint32_t VX_EDIT_MAX_LINES = 80;
inline constexpr uint16_t VX_EDIT_DEFAULT_LENGTH = 80;
// Selection underlay and caret blink.
inline constexpr uint32_t VX_EDIT_SELECTION_COLOUR = 0xC0C000;
inline constexpr uint32_t VX_EDIT_BLINK_MS = 400;

class VXEditControl : public VXAnimationControl {
public:
    VXEditControl() = default;

    uint32_t GetClassId() const override { return VX_CLASS_UI_EDITOR; }
    VXResult Draw() override;
    const VXChar* GetText() override;
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;

    // Log mode only: appends a line, dropping the oldest when 80 are held.
    VXResult AppendLine(const VXChar* text);
    void ClearText();
    // Wraps the text into lines at CR and at the control's width (at most 80 lines).
    void SetMultiLineText(const VXChar* text);
    // Puts the caret at a character index across all lines and scrolls it into view.
    void SetCaretByIndex(int32_t index);
    // VX_E_BAD_ARG when digits-only is set and the text holds anything but digits and ".".
    VXResult CheckDigits() const;
    // Page operations of log mode.
    void FirstLine();
    void LastLine();
    void LineUp();
    void LineDown();
    void PageUp();

    // Alignments 0 to 2; any other value keeps the one held.
    void SetEditAlignment(uint32_t value) {
        if (value < 3)
            alignment = static_cast<uint16_t>(value);
    }

    // Key input of a key-up event (also what the soft keyboard sends); with typed set, key is a
    // typed UTF-16 unit: text even where its code equals a key's. The two halves of a letter
    // outside the first plane come one after the other.
    void KeyInput(uint32_t key, bool typed = false);

    // Lines held (at most 80); line 0 is the text of a single-line edit.
    uint32_t GetLineCount() const { return static_cast<uint32_t>(lines.size()); }
    const std::u16string& GetLine(uint32_t i) const;
    int32_t RowsPerPage() const { return rowsPerPage; }

    // Fields, in the order the system keeps them.
    std::vector<std::u16string> lines{std::u16string()};
    uint8_t logMode = 0;
    uint8_t password = 0;
    uint8_t digitsOnly = 0;
    uint8_t upperFirst = 0;
    uint8_t multiLine = 0;
    uint16_t maxLength = VX_EDIT_DEFAULT_LENGTH;
    // The limit (0 for none) on the characters that stand in the box: counted from the text
    // itself, so whatever leaves it, by any deletion or a new text, can be typed again.
    uint32_t typedLimit = 0;
    uint16_t idleTimeout = 0;
    uint32_t lastKeyTick = 0, lastToggleTick = 0;
    uint16_t caretShown = 0;
    std::u16string joined;
    int16_t caretColumn = 0, caretLine = 0, firstVisible = 0;
    int16_t rowsPerPage = 1, pageCount = 1, currentPage = 0;
    int16_t selectionStart = 0, selectionEnd = 0; // columns
    int16_t margin = 10;
    uint16_t alignment = 0;
    uint8_t selecting = 0;
    // The lines of the selection's start and end, so a selection can span lines.
    int16_t selectionStartLine = 0, selectionEndLine = 0;
    // Typed units joined into letters (a first half waits for its second).
    VXTypedUnits typedUnits;

    bool HasSelection() const { return selectionStart != selectionEnd || selectionStartLine != selectionEndLine; }
    // The selection as [a, b) indices into the whole text.
    void SelectionRange(int32_t* a, int32_t* b) const;

private:
    VXUIFonts* Fonts();
    int32_t FontHeight();
    int32_t TextWidth(std::u16string_view text);
    // The whole text and the caret as an index into it.
    std::u16string WholeText() const;
    int32_t CaretIndex() const;
    int32_t IndexOf(int32_t line, int32_t column) const;
    void ClearSelection();
    // Removes the selected text (the caret goes to its start); false without a selection.
    bool DeleteSelection();
    // Where a row's text starts: the alignment places text narrower than the box.
    int32_t TextLeft(std::u16string_view visible, const VXUIRect& screen);
    // The characters the box holds, over every line.
    size_t HeldCount() const;
    // Replaces the text; false (nothing changed) when it would need more than 80 lines.
    bool Replace(const std::u16string& text, int32_t caretIndex);
    // The characters of a line the caret can stand between (a trailing CR or LF excluded).
    int32_t LineLength(uint32_t line) const;
    // Whether a letter of one or two units may go in at the caret.
    bool Accepts(std::u16string_view letter) const;
    // Inserts one typed letter (one unit, or the two of a surrogate pair) at the caret; false
    // when refused.
    bool InsertTyped(std::u16string_view letter);
    bool InsertTyped(VXChar c) { return InsertTyped(std::u16string_view(&c, 1)); }
    // One typed unit: a letter, or half of one.
    void TypeUnit(VXChar unit);
    void DeleteAt(int32_t index);
    void Copy();
    void Paste();
    void ScrollToCaret();
    void PointToCaret(int32_t x, int32_t y, int16_t* line, int16_t* column);
    std::u16string Shown(uint32_t line) const;
};
