// The page control "ChatBulletin": the chat log. Shows a rich-text box over its background,
// appends incoming marked-up lines, scrolls by pages and clears itself after a quiet period.
#pragma once

#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXRichTextBox.h"

#include <cstdint>
#include <memory>

// Older lines are dropped above this height.
inline constexpr int32_t VX_CHAT_LOG_MAX_HEIGHT = 1200;

class VXChatBulletin : public VXAnimationControl {
public:
    VXChatBulletin() = default;

    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_UI_CHAT_BULLETIN; }
    VXResult Draw() override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    // Appends a text that may hold several lines.
    void AddLine(const VXChar* text);
    // Appends one line; an empty text is ignored.
    void AddText(const VXChar* text);
    bool IsAtEnd() const;
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollUp();
    void ScrollDown();

    VXRichTextBox* GetBox() const { return box.get(); }

    // Fields, in the order the system keeps them.
    std::unique_ptr<VXRichTextBox> box;
    int16_t autoClear = 0; // seconds; 0 never
    uint16_t upperFirst = 0;
    uint32_t lastTextTick = 0;

private:
    // Sets the box up from the control on first use.
    void Prepare();
    std::u16string Shifted(const VXChar* text) const;
    bool prepared_ = false;
};
