// The page control "ChatEditor": the one-line chat input. Its content is a row of cells:
// characters with their own colour and font, hot links (a text carrying a server script id and
// an object id) and link images (a small UI animation). The text goes in and out as rich-text
// markup: GetText exports the cells, SetText and paste import markup.
#pragma once

#include "core/VXText.h"
#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t VX_CHAT_MAX_CELLS = 1024;
inline constexpr uint16_t VX_CHAT_NEW_GROUP = 0xFFFF;
inline constexpr uint32_t VX_CHAT_CARET_COLOUR = 0x00FFFF;
inline constexpr uint32_t VX_CHAT_LINK_COLOUR = 0x215573;

enum VXChatCellKind : uint32_t { VX_CHAT_CHARACTER = 0, VX_CHAT_LINK_TEXT = 1, VX_CHAT_LINK_IMAGE = 2 };

struct VXChatCell {
    uint32_t kind = VX_CHAT_CHARACTER;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    // The colour (0x00BBGGRR), or a link image's animation id.
    uint32_t colour = 0;
    uint16_t font = 0;
    std::unique_ptr<VXAnimPlayer> player;
    VXChar character = 0;
    // The second unit of a letter outside the first plane (character holds the first); else 0.
    VXChar low = 0;
    uint16_t group = VX_CHAT_NEW_GROUP;
    std::u16string linkText;
    uint32_t serverScriptId = 0;
    uint32_t objectId = 0;
};

class VXChatEditor : public VXAnimationControl {
public:
    VXChatEditor() = default;

    uint32_t GetClassId() const override { return VX_CLASS_UI_CHAT_EDITOR; }
    VXResult Draw() override;
    const VXChar* GetText() override;
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;

    // Inserts at the caret; ignored when 1024 cells are held.
    void InsertCell(VXChatCell cell);
    void DeleteCell(int32_t index);
    // A letter (a code point, also one outside the first plane); control characters and lone
    // surrogate halves are not text.
    void InsertChar(uint32_t character);
    void Clear();
    // The markup of cells [first, end).
    const std::u16string& ExportMarkup(int32_t first, int32_t end);
    void ImportMarkup(const VXChar* text);
    void Layout();
    // A key-up event's key, or with typed set a typed UTF-16 unit: text even where its code
    // equals a key's. The two halves of a letter outside the first plane come one after the other.
    void KeyInput(uint32_t key, bool typed = false);
    // Moves the view on until the caret stands inside the line.
    void ScrollToCaret();
    // Moves the view back while the cells from the one before it to the end still fit, so a line
    // made shorter shows from as early as it can.
    void FitView();
    // The letter or link text a cell shows; empty for an image.
    static std::u16string CellText(const VXChatCell& cell);

    int32_t GetCellCount() const { return static_cast<int32_t>(cells.size()); }
    const VXChatCell& GetCell(int32_t i) const { return cells[size_t(i)]; }

    // Fields, in the order the system keeps them.
    std::vector<VXChatCell> cells;
    int16_t firstVisible = 0, lastVisible = 0, caret = 0, anchor = 0;
    uint16_t selecting = 0;
    std::u16string exported;
    uint16_t groupCounter = 0;
    uint16_t caretShown = 0, lineHeight = 0;
    uint32_t blinkTick = 0;
    // Typed units joined into letters (a first half waits for its second).
    VXTypedUnits typedUnits;

private:
    // Reads one tag body into a cell; false when it names nothing to insert.
    bool ParseTag(std::u16string_view body, VXChatCell* cell, std::u16string* text);
    void ParseAttribute(std::u16string_view piece, VXChatCell* cell, std::u16string* text, bool* hasText);
    int32_t CellAt(int32_t x) const;
    void Changed();
    void Copy();
    void Paste();
    // One typed unit: a letter, or half of one.
    void TypeUnit(VXChar unit);
    // Drops the selection: the anchor comes to the caret.
    void Collapse() { anchor = caret; }
};
