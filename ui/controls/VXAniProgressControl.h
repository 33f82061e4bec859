// The progress bar: a bar picture cut to the value's share of the maximum, from the left or
// from the bottom; value and maximum come from bindings 1 and 2 or from SetText.
#pragma once

#include "ui/controls/VXAnimationControl.h"

#include <memory>

class VXAniProgressControl : public VXAnimationControl {
public:
    VXAniProgressControl();
    ~VXAniProgressControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_PROGRESS; }
    VXResult Draw() override;
    VXResult Unload() override;
    const VXChar* GetText() override;
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    VXResult SetBarAnimation(uint32_t id);
    void SetProgressRect(const VXUIRect& rect) { barRect = rect; }
    VXResult LoadAnimation(bool drawNow);
    // The filled share in 1024ths: 1024 for maximum 0, 0 for a negative value.
    static int32_t Fraction(int32_t value, int32_t maximum);

    uint32_t barId = 0;
    std::unique_ptr<VXAnimPlayer> barPlayer;
    int32_t minimum = 0;
    int32_t value = 1000;
    int32_t maximum = 1000;
    // Offsets of the bar from the control's screen left and top.
    VXUIRect barRect;
    uint32_t direction = 1;

private:
    VXUIRect FullBarRect() const;
    VXChar textBuffer_[16] = {};
};
