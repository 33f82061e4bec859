/*
 * A press arms the button, and Draw then decides frame by frame whether the trigger is due and
 * runs its event script. HandleMessage calls Arm on a click release or a confirming key; Arm
 * restarts the animation and clears the record of what has fired. Draw plays the animation while
 * armed and shows frame 0 otherwise. Firing is checked in Draw alone, so a hidden button does not
 * fire.
 */
#include "ui/controls/VXTriggerButtonControl.h"

#include "core/VXEvent.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXControlServices.h"

VXTriggerButtonControl::~VXTriggerButtonControl() = default;

VXResult VXTriggerButtonControl::SetCaption(const VXChar* text) {
    caption = text ? text : u"";
    return VX_OK;
}

void VXTriggerButtonControl::SetTextAlign(int32_t value) {
    if (value >= 0 && value < VX_UI_ALIGN_FINAL)
        textAlign = static_cast<int16_t>(value);
}

void VXTriggerButtonControl::Arm() {
    if (armed)
        return;
    armed = 1;
    if (triggerType == VX_TRIGGER_TIMED)
        armTick = VXGetControlServices().TickCount();
    // Progress left from an earlier press would otherwise hold back the first firing of this one.
    firedIntervals_ = 0;
    wasAtLastFrame_ = false;
    player.loop = needRepeat ? 1 : 0;
    LoadAnimation(false);
}

void VXTriggerButtonControl::Disarm() {
    armed = 0;
    armTick = 0;
}

bool VXTriggerButtonControl::DueToFire() {
    if (triggerType == VX_TRIGGER_ON_FINISH) {
        // Once each time the last frame is reached: a looping animation fires every pass.
        bool atLast = IsAnimationFinished();
        // Only the change to the last frame counts: draws seeing no, yes, yes, no, yes fire at the
        // second and the fifth.
        bool reached = atLast && !wasAtLastFrame_;
        wasAtLastFrame_ = atLast;
        return reached;
    }
    if (triggerType != VX_TRIGGER_TIMED || interval == 0)
        return false;
    // Frames seldom fall on an exact millisecond: fire once a draw whenever another whole
    // interval has passed since arming.
    uint32_t passed = (VXGetControlServices().TickCount() - armTick) / interval;
    if (passed <= firedIntervals_)
        return false;
    // Missed intervals are not made up. With an interval of 1000, draws at 900, 2100, 2900 and
    // 3000 after arming give 0, 2, 2 and 3, so it fires at 2100 and 3000.
    firedIntervals_ = passed;
    return true;
}

void VXTriggerButtonControl::DrawCaption(const VXUIRect& screen) {
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (!fonts || caption.GetLength() == 0 || fontIndex == 0 || textAlign < 0 || textAlign >= VX_UI_ALIGN_FINAL)
        return;
    int32_t h = fonts->GetHeight(fontIndex);
    int32_t w = fonts->GetTextWidth(caption.GetBuffer(), fontIndex);
    // The rect's right and bottom are inclusive, hence the + 1: top 10, bottom 29 and a font
    // height of 12 give 20 / 2 - 6 = 4.
    int32_t dy = (screen.bottom - screen.top + 1) / 2 - h / 2;
    int32_t width = screen.right - screen.left + 1;
    int32_t x = screen.left;
    if (textAlign == VX_UI_ALIGN_CENTRE)
        x = screen.left + (width - w) / 2;
    else if (textAlign == VX_UI_ALIGN_RIGHT)
        x = screen.left + width - w;
    VXDrawShadowText(fonts, surface, x, screen.top + dy, caption.GetBuffer(), fontIndex, textColour);
}

VXResult VXTriggerButtonControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    if (armed)
        VXAnimationControl::Draw();
    else
        DrawAnimationFrame(0);
    DrawCaption(ScreenRect());
    if (armed && DueToFire()) {
        // Disarmed before the script runs, so a script that arms the button again is not undone.
        if (!needRepeat)
            armed = 0;
        VXGetControlServices().RunEventScript(manager, GetEvent(VX_UI_EVENT_TRIGGER));
    }
    return VX_OK;
}

int VXTriggerButtonControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    bool key = event->code == VX_INPUT_KEY_DOWN || event->code == VX_INPUT_KEY_UP;
    if (key && !active)
        return 0;
    VXControlServices& services = VXGetControlServices();
    if (HandlePenMove(event) == 1) {
        services.SetFocus(manager, this);
        return 1;
    }
    if (HandlePenClick(event)) {
        services.SetFocus(manager, this);
        return 1;
    }
    int taken = 0;
    bool pen = event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
               event->code == VX_INPUT_POINTER_MOVE;
    if (pen && HitTest(event->x, event->y)) {
        services.SetFocus(manager, this);
        // Any pen event over the button takes focus and is consumed, but only a click release arms
        // it.
        if (IsClickRelease(event))
            Arm();
        taken = 1;
    }
    if (event->code == VX_INPUT_KEY_UP && active && (event->Key() == VX_KEY_RETURN || event->Key() == VX_KEY_ACTION)) {
        Arm();
        taken = 1;
    }
    // Runs even when the event is already taken, and calls VXUIObject directly, passing over the
    // handler of VXAnimationControl.
    if (VXUIObject::HandleMessage(event) == 1) {
        services.SetFocus(manager, this);
        taken = 1;
    }
    return taken;
}
