/*
 * Draws a bar picture cut to the share that a value has of its maximum. Draw first refreshes
 * minimum, value and maximum from the bound items, then turns the share into 1024ths with Fraction
 * and clips the bar by it. The bar's rectangle is kept relative to the control, and FullBarRect
 * turns it into screen coordinates for loading and drawing.
 */
#include "ui/controls/VXAniProgressControl.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

// Three bound items: 0 is the minimum, 1 the value and 2 the maximum, as Draw reads them.
VXAniProgressControl::VXAniProgressControl() { SetItemCapacity(3); }
VXAniProgressControl::~VXAniProgressControl() = default;

int32_t VXAniProgressControl::Fraction(int32_t v, int32_t m) {
    if (v < 0)
        return 0;
    // A maximum of 0 counts as full, which also avoids the division. Otherwise 30 of 120 gives
    // 256, a quarter of 1024.
    if (m == 0)
        return 1024;
    // 64 bits: a value of a million times 1024 still fits.
    int64_t f = int64_t(v) * 1024 / m;
    return static_cast<int32_t>(std::clamp<int64_t>(f, 0, 1024));
}

VXUIRect VXAniProgressControl::FullBarRect() const {
    VXUIRect screen = ScreenRect();
    return {screen.left + barRect.left, screen.top + barRect.top, screen.left + barRect.right,
            screen.top + barRect.bottom};
}

VXResult VXAniProgressControl::SetBarAnimation(uint32_t id) {
    barId = id;
    barPlayer = MakeExtraPlayer(id);
    return barPlayer ? VX_OK : VX_E_FILE;
}

VXResult VXAniProgressControl::LoadAnimation(bool drawNow) {
    VXAnimationControl::LoadAnimation(drawNow);
    if (!barPlayer)
        return VX_OK;
    barPlayer->rect = FullBarRect();
    barPlayer->target = surface;
    if (!barPlayer->loaded)
        barPlayer->LoadById(barId);
    barPlayer->Draw(barPlayer->rect, false, drawNow);
    // The picture's size is known only after loading. The right and bottom are inclusive: a left
    // of 4 and a width of 100 give a right of 103.
    if (autoResize && barPlayer->width && barPlayer->height) {
        barRect.right = barRect.left + static_cast<int32_t>(barPlayer->width) - 1;
        barRect.bottom = barRect.top + static_cast<int32_t>(barPlayer->height) - 1;
    }
    return VX_OK;
}

VXResult VXAniProgressControl::Unload() {
    VXAnimationControl::Unload();
    if (barPlayer)
        barPlayer->Release();
    return VX_OK;
}

VXResult VXAniProgressControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    MovePlayer(barPlayer.get(), dx, dy);
    return VX_OK;
}

// Returns the control's own buffer, which the next call overwrites.
const VXChar* VXAniProgressControl::GetText() {
    FormatWide(textBuffer_, 16, u"%d", value);
    return textBuffer_;
}

VXResult VXAniProgressControl::SetText(const VXChar* text) {
    // A value bound to item 1 replaces this one at the next draw.
    value = ParseNumber(text);
    return VX_OK;
}

VXResult VXAniProgressControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    int32_t bound = minimum;
    GetBoundInteger(0, &bound);
    minimum = bound;
    GetBoundInteger(1, &value);
    GetBoundInteger(2, &maximum);
    int32_t shown = std::min(value, maximum);
    VXAnimationControl::Draw();
    if (!barPlayer || shown < 0)
        return VX_OK;
    int32_t f = Fraction(shown, maximum);
    VXUIRect full = FullBarRect();
    VXUIRect cut = full;
    // Direction 1 fills from the left, others from the bottom up. At 256, a bar from 10 to 110 is
    // cut at 35; an upright one from 0 to 100 shows from 75 down.
    if (direction == 1)
        cut.right = full.left + static_cast<int32_t>((int64_t(full.right - full.left) * f) >> 10);
    else
        cut.top = full.top + static_cast<int32_t>((int64_t(full.bottom - full.top) * (1024 - f)) >> 10);
    if (!barPlayer->loaded)
        barPlayer->LoadById(barId);
    barPlayer->target = surface;
    // The player keeps the full rectangle and only the clip shrinks, so the picture is cut off and
    // not squeezed.
    barPlayer->rect = full;
    barPlayer->DrawClipped(cut, !IsEnabled());
    return VX_OK;
}

int VXAniProgressControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    bool on = HitTest(event->x, event->y);
    // A changed event makes a pointer move show the control's tip, and the move goes no further.
    if (event->code == VX_INPUT_POINTER_MOVE && on && GetEvent(VX_UI_EVENT_CHANGED)) {
        VXGetControlServices().ShowControlTip(manager, this);
        return 1;
    }
    if (HandlePenClick(event))
        return 1;
    int taken = 0;
    if (on && (event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
               event->code == VX_INPUT_POINTER_MOVE || event->code == VX_INPUT_DOUBLE_CLICK))
        taken = 1;
    taken |= VXAnimationControl::HandleMessage(event);
    return taken;
}
