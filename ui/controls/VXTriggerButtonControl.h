// The page control "TriggerBtn": a button with a shadowed caption that, once pressed, posts its
// on-trigger event record when its animation reaches its last frame (type 0) or each time a
// whole interval has passed since it was pressed (type 1). With NeedRepeat it keeps firing;
// without, it fires once a press.
#pragma once

#include "core/VXString.h"
#include "ui/controls/VXAnimationControl.h"

#include <cstdint>

inline constexpr uint8_t VX_TRIGGER_ON_FINISH = 0;
inline constexpr uint8_t VX_TRIGGER_TIMED = 1;

class VXTriggerButtonControl : public VXAnimationControl {
public:
    VXTriggerButtonControl() = default;
    ~VXTriggerButtonControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_TRIGGER; }
    VXResult Draw() override;
    VXResult SetText(const VXChar* text) override { return SetCaption(text); }
    int HandleMessage(VXUserEvent* event) override;

    // Keeps a copy of the caption (none for null).
    VXResult SetCaption(const VXChar* text);
    // Stores the caption alignment when it is below 3 (0 left, 1 centre, 2 right).
    void SetTextAlign(int32_t value);
    // Pressed: nothing when already armed; restarts the animation.
    void Arm();
    void Disarm();
    bool IsArmed() const { return armed != 0; }

    // Fields, in the order the system keeps them.
    int16_t textAlign = 0;
    uint8_t triggerType = VX_TRIGGER_ON_FINISH;
    uint8_t armed = 0;
    uint16_t needRepeat = 0;
    uint32_t interval = 0; // milliseconds
    uint32_t armTick = 0;
    VXString caption;

private:
    bool DueToFire();
    void DrawCaption(const VXUIRect& screen);

    // Whole intervals since arming that have fired already (type 1).
    uint32_t firedIntervals_ = 0;
    // The animation's last-frame mark at the previous draw (type 0 fires as it is reached).
    bool wasAtLastFrame_ = false;
};
