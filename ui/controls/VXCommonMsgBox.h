// The modal message box: a background, a text label and an OK button, or OK and Cancel. The
// answer is posted once as client events (902 with the callback, then 2 to close the box).
#pragma once

#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXLabelControl.h"

#include <memory>

inline constexpr uint32_t VX_MSGBOX_STYLE_OK = 1, VX_MSGBOX_STYLE_OK_CANCEL = 2;
inline constexpr uint32_t VX_MSGBOX_OK = 1, VX_MSGBOX_CANCEL = 3;
inline constexpr uint32_t VX_MSGBOX_OK_ID = 8800, VX_MSGBOX_CANCEL_ID = 8900;
inline constexpr uint32_t VX_MSGBOX_BACKGROUND = 90010, VX_MSGBOX_BUTTON = 90011;
inline constexpr uint32_t VX_EVENT_MSGBOX_ANSWER = 902, VX_EVENT_MSGBOX_CLOSE = 2;

class VXCommonMsgBox : public VXAnimationControl {
public:
    explicit VXCommonMsgBox(uint32_t boxStyle) : style(boxStyle) {}
    ~VXCommonMsgBox() override;

    // Makes the buttons and the label.
    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_UI_MESSAGE_BOX; }
    VXResult SetTextColor(uint32_t colour) override;
    VXResult SetFocus(bool on) override;
    VXResult Draw() override;
    VXResult CenterOnSurface() override;
    VXResult DrawFocusFrame() override;
    int HandleMessage(VXUserEvent* event) override;

    VXResult SetText(const VXChar* text) override;
    void SetFont(uint16_t font);
    void SetSurface(VXSurfaceHolder* target);

    std::unique_ptr<VXAniButtonControl> okButton, cancelButton;
    std::unique_ptr<VXLabelControl> label;
    uint32_t style;
    uint32_t result = 0;
    uint32_t callbackId = 0;
    uint32_t callbackValue = 0;
    // The box has answered: later input posts nothing until the box is closed.
    bool answered = false;

private:
    std::unique_ptr<VXAniButtonControl> MakeButton(uint32_t id, const VXChar* caption);
    void PlaceButtons();
};
