/*
 * Draws a two-state box and flips its state by click or key. The base animation lies at the
 * bottom, then the picture for the current state, then the caption; LoadAnimations makes the two
 * picture players, and both follow the control's rectangle. HandleMessage and SetText touch no
 * picture: the next Draw picks the one that matches the state.
 */
#include "ui/controls/VXCheckControl.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "ui/controls/VXControlServices.h"

VXCheckControl::VXCheckControl() { SetItemCapacity(2); }
VXCheckControl::~VXCheckControl() = default;

VXResult VXCheckControl::SetRect(const VXUIRect& rect) {
    VXAnimationControl::SetRect(rect);
    if (checkedPlayer)
        checkedPlayer->rect = rect;
    if (uncheckedPlayer)
        uncheckedPlayer->rect = rect;
    return VX_OK;
}

VXResult VXCheckControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    MovePlayer(checkedPlayer.get(), dx, dy);
    MovePlayer(uncheckedPlayer.get(), dx, dy);
    return VX_OK;
}

VXResult VXCheckControl::Unload() {
    VXAnimationControl::Unload();
    // The player objects outlive the release; Draw loads a picture again by its id when its player
    // is not loaded.
    if (checkedPlayer)
        checkedPlayer->Release();
    if (uncheckedPlayer)
        uncheckedPlayer->Release();
    return VX_OK;
}

VXResult VXCheckControl::LoadAnimations() {
    LoadAnimation(false);
    // An id of 0 leaves that state without a player, and Draw then shows no picture for it.
    uncheckedPlayer = uncheckedId ? MakeExtraPlayer(uncheckedId) : nullptr;
    checkedPlayer = checkedId ? MakeExtraPlayer(checkedId) : nullptr;
    return VX_OK;
}

const VXChar* VXCheckControl::GetText() {
    FormatWide(textBuffer_, 16, u"%d", static_cast<int32_t>(checked));
    return textBuffer_;
}

VXResult VXCheckControl::SetText(const VXChar* text) {
    // Null keeps the state; a parsed 7 is stored as 1.
    if (text)
        checked = ParseNumber(text) != 0 ? 1 : 0;
    return VX_OK;
}

VXResult VXCheckControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXUIRect screen = ScreenRect();
    ReadBindings();
    VXAnimationControl::Draw();
    VXAnimPlayer* mark = checked ? checkedPlayer.get() : uncheckedPlayer.get();
    uint32_t markId = checked ? checkedId : uncheckedId;
    if (mark) {
        if (!mark->loaded)
            mark->LoadById(markId);
        mark->target = surface;
        mark->rect = screen;
        mark->Draw(screen, !IsEnabled(), true);
    }
    if (caption.GetLength()) {
        // The checked picture's width counts in both states, so the caption stays still when the
        // state flips.
        int32_t markWidth = checkedPlayer ? static_cast<int32_t>(checkedPlayer->width)
                            : uncheckedPlayer ? static_cast<int32_t>(uncheckedPlayer->width) : 0;
        int32_t x = screen.left + markWidth;
        // The vertical middle: top 10 and bottom 30 give y 20.
        int32_t y = screen.bottom - (screen.bottom - screen.top) / 2;
        VXDrawShadowText(VXGetControlServices().GetFonts(this), surface, x, y, caption.GetBuffer(), fontIndex,
                         textColour);
    }
    return VX_OK;
}

int VXCheckControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    int taken = 0;
    bool pointer = event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
                   event->code == VX_INPUT_POINTER_MOVE || event->code == VX_INPUT_DOUBLE_CLICK;
    bool on = pointer && HitTest(event->x, event->y);
    if (on) {
        VXGetControlServices().SetFocus(manager, this);
        taken = 1;
    }
    // Only the active box toggles by key; it also takes the release of other keys, without acting
    // on them.
    if (event->code == VX_INPUT_KEY_UP) {
        if (!active)
            return taken;
        if (event->Key() == VX_KEY_ACTION || event->Key() == VX_KEY_RETURN)
            checked = checked ? 0 : 1;
        return 1;
    }
    if (IsClickRelease(event)) {
        checked = checked ? 0 : 1;
        taken = 1;
    }
    if (!active)
        return taken;
    taken |= HandlePenClick(event);
    // Once taken is 1, the base class does not see the message.
    if (taken == 1)
        return 1;
    return VXAnimationControl::HandleMessage(event) || taken ? 1 : 0;
}
