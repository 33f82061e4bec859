// The page control "SystemBulletin": at most three system messages one under the other, each
// laid out character by character from rich-text markup, full lines from the left edge and
// the last line of each message centred. It empties itself once its auto-clear time has
// passed since the last message, and takes no input.
#pragma once

#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t VX_BULLETIN_MESSAGES = 3;
// A line closes once its width reaches the control's width less this margin.
inline constexpr int32_t VX_BULLETIN_MARGIN = 16;
inline constexpr int32_t VX_BULLETIN_LINE_GAP = 2;
inline constexpr int32_t VX_BULLETIN_UNDERLINE_Y = 12;

// One character of a message, placed relative to the control's top-left corner on the screen,
// so the messages follow the control wherever it is moved or docked.
struct VXBulletinCell {
    VXChar character = 0;
    uint32_t colour = 0;
    uint16_t font = 0;
    uint16_t underline = 0;
    int32_t x = 0, y = 0;
    int32_t width = 0;  // the character's text width in its font
    int32_t height = 0; // the tallest cell of its line once laid out
};

// A run of a message's markup, kept only while the message is added.
struct VXBulletinRun {
    std::u16string text;
    uint32_t colour = 0;
    uint16_t font = 0;
    uint16_t underline = 0;
};

// Cells that share a line, font, colour and underline and follow one another: drawn as one text.
struct VXBulletinSpan {
    uint32_t first = 0, count = 0;
    std::u16string text;
};

struct VXBulletinMessage {
    int32_t top = 0; // y of the message's first line
    std::vector<VXBulletinCell> cells;
    std::vector<VXBulletinSpan> spans;
};

class VXSystemBulletin : public VXAnimationControl {
public:
    VXSystemBulletin() = default;
    ~VXSystemBulletin() override;

    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_UI_SYSTEM_BULLETIN; }
    VXResult Draw() override;
    VXResult SetText(const VXChar* text) override { return AddMessage(text); }
    // The bulletin takes no input.
    int HandleMessage(VXUserEvent*) override { return 0; }

    // Adds a message (the oldest of three is dropped and the others move up); nothing for a
    // null or empty text.
    VXResult AddMessage(const VXChar* text);
    void Clear();

    uint32_t GetMessageCount() const { return messageCount; }
    const VXBulletinMessage* GetMessage(uint32_t i) const { return i < messageCount ? &messages[i] : nullptr; }

    // The runs of a message's first line: plain text in the control's font and colour, tags in
    // their own.
    std::vector<VXBulletinRun> ParseRuns(const VXChar* text) const;

    // Fields, in the order the system keeps them.
    uint16_t autoClearSeconds = 0; // 0: never
    uint16_t upperFirst = 0;
    uint32_t lastMessageTick = 0;
    uint32_t messageCount = 0;
    VXBulletinMessage messages[VX_BULLETIN_MESSAGES];

private:
    // Lays a message's cells out from the line y given.
    void Layout(VXBulletinMessage& message, int32_t y) const;
    // Moves a message's lines to start at y, keeping its line breaks.
    static void MoveTo(VXBulletinMessage& message, int32_t y);
    int32_t NextMessageTop(uint32_t index) const;
    static void BuildSpans(VXBulletinMessage& message);
};
