// The push button: a normal, a pressed and a hover picture, a caption in the control's font and
// the object's own small text; clicks run the button's page script.
#pragma once

#include "core/VXString.h"
#include "ui/controls/VXAnimationControl.h"

#include <memory>

// Caption alignments; 3 and more are final and show no caption.
inline constexpr int16_t VX_UI_ALIGN_LEFT = 0, VX_UI_ALIGN_CENTRE = 1, VX_UI_ALIGN_RIGHT = 2, VX_UI_ALIGN_FINAL = 3;

class VXAniButtonControl : public VXAnimationControl {
public:
    VXAniButtonControl() = default;
    ~VXAniButtonControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_BUTTON; }
    VXResult SetRect(const VXUIRect& rect) override;
    VXResult Draw() override;
    VXResult Unload() override;
    const VXChar* GetText() override { return nullptr; }
    VXResult SetText(const VXChar* text) override { return SetCaption(text); }
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    // The pressed picture; VX_E_FILE when it cannot be loaded (no player is kept).
    VXResult SetExtraAnimation1(uint32_t id);
    // The hover picture, loaded at once.
    VXResult SetExtraAnimation2(uint32_t id);
    void SetCaptionAlign(int16_t alignment);
    VXResult SetCaption(const VXChar* text);
    void SetState(uint16_t value) { state = value; }
    VXResult LoadWithPressedSize();
    // Plays the pressed picture's sounds once (a click).
    void PlayPress();

    std::unique_ptr<VXAnimPlayer> pressedPlayer;
    std::unique_ptr<VXAnimPlayer> hoverPlayer;
    uint16_t state = 0;
    int16_t captionAlign = 0;
    VXString caption;
    uint32_t pressedId = 0, hoverId = 0;
    // A hover picture that failed to load is not tried again on every frame.
    uint8_t hoverFailed = 0;

private:
    void DrawExtra(VXAnimPlayer* player, uint32_t id, const VXUIRect& screen);
    void DrawTexts(const VXUIRect& screen);
};
