// The check box: a checked and an unchecked picture over the base animation, a caption, and two
// bindings (the state as a number, the caption as a text).
#pragma once

#include "ui/controls/VXToggleControl.h"

#include <memory>

class VXCheckControl : public VXToggleControl {
public:
    VXCheckControl();
    ~VXCheckControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_CHECKBOX; }
    VXResult SetRect(const VXUIRect& rect) override;
    VXResult Draw() override;
    VXResult Unload() override;
    const VXChar* GetText() override;
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    VXResult LoadAnimations();
    // The page's pictures: base, checked and unchecked; the state pictures are loaded again.
    VXResult SetCheckAnimations(uint32_t base, uint32_t checkedAnimation, uint32_t uncheckedAnimation) {
        SetAnimationId(base);
        checkedId = checkedAnimation;
        uncheckedId = uncheckedAnimation;
        return LoadAnimations();
    }
    void SetState(uint32_t value) { checked = value ? 1 : 0; }
    uint32_t IsChecked() const { return checked; }

    std::unique_ptr<VXAnimPlayer> checkedPlayer, uncheckedPlayer;
    uint32_t uncheckedId = 0, checkedId = 0;

private:
    // Each check box formats its own text.
    VXChar textBuffer_[16] = {};
};
