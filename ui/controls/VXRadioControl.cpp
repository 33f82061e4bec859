/*
 * Turns clicks, keys and number text into one checked button within a group. No group object is
 * kept: Group() walks the parent's children afresh on each call, so membership follows the current
 * parent and group number. User input goes through Select(), which runs the changed event, while
 * SetText() goes through CheckInGroup(), which does not.
 */
#include "ui/controls/VXRadioControl.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "ui/controls/VXControlServices.h"

VXRadioControl::VXRadioControl() { SetItemCapacity(2); }
VXRadioControl::~VXRadioControl() = default;

// Child ids that do not resolve and children of other types are skipped. The result is never
// empty, since the button itself stands in when the walk finds nothing, so callers need no empty
// check.
std::vector<VXRadioControl*> VXRadioControl::Group() {
    std::vector<VXRadioControl*> members;
    VXUIObject* parent = nullptr;
    if (parentId && objectMap && objectMap->Find(parentId, &parent) == VX_OK && parent && parent != this) {
        for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
            VXUIObject* child = nullptr;
            if (objectMap->Find(parent->GetChildId(i), &child) != VX_OK)
                continue;
            auto* radio = dynamic_cast<VXRadioControl*>(child);
            if (radio && radio->group == group)
                members.push_back(radio);
        }
    }
    if (members.empty())
        members.push_back(this);
    return members;
}

// Writes each member's flag, so the old choice is cleared in the same pass: n = 1 in a group of
// three gives 0, 1, 0. An n outside the group, such as -1 or 3 here, leaves all of them unchecked.
void VXRadioControl::CheckInGroup(int32_t n) {
    int32_t k = 0;
    for (VXRadioControl* radio : Group())
        radio->checked = (k++ == n) ? 1 : 0;
}

int32_t VXRadioControl::CheckedIndex() {
    int32_t k = 0;
    for (VXRadioControl* radio : Group()) {
        if (radio->checked)
            return k;
        ++k;
    }
    return 0;
}

void VXRadioControl::UncheckGroup() {
    for (VXRadioControl* radio : Group())
        radio->checked = 0;
}

int VXRadioControl::UpdateGroup() {
    if (!GetEvent(VX_UI_EVENT_CHANGED))
        return 0;
    RunChangedEvent();
    return 1;
}

// A button already checked raises no second event. The flags are settled before UpdateGroup() so
// that a changed handler calling GetText() reads the new index.
void VXRadioControl::Select() {
    if (checked)
        return;
    UncheckGroup();
    checked = 1;
    UpdateGroup();
}

VXResult VXRadioControl::SetRect(const VXUIRect& rect) {
    VXAnimationControl::SetRect(rect);
    if (dotPlayer)
        dotPlayer->rect = rect;
    return VX_OK;
}

VXResult VXRadioControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    MovePlayer(dotPlayer.get(), dx, dy);
    return VX_OK;
}

VXResult VXRadioControl::LoadAnimations() {
    LoadAnimation(false);
    dotPlayer = dotId ? MakeExtraPlayer(dotId) : nullptr;
    return VX_OK;
}

const VXChar* VXRadioControl::GetText() {
    FormatWide(textBuffer_, 16, u"%d", CheckedIndex());
    return textBuffer_;
}

VXResult VXRadioControl::SetText(const VXChar* text) {
    CheckInGroup(ParseNumber(text));
    return VX_OK;
}

VXResult VXRadioControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    ReadBindings();
    VXUIRect screen = ScreenRect();
    VXAnimationControl::Draw();
    if (checked && dotPlayer) {
        if (!dotPlayer->loaded)
            dotPlayer->LoadById(dotId);
        dotPlayer->target = surface;
        dotPlayer->rect = screen;
        dotPlayer->Draw(screen, !IsEnabled(), true);
    }
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (caption.GetLength() && showCaption && fonts) {
        int32_t x = screen.left + (dotPlayer ? static_cast<int32_t>(dotPlayer->width) : 0);
        // Edges are inclusive, hence the + 1: top 10, bottom 29 and a font height of 12 give 10 +
        // (20 - 12) / 2 = 14.
        int32_t y = screen.top + (screen.bottom - screen.top + 1 - fonts->GetHeight(fontIndex)) / 2;
        VXDrawShadowText(fonts, surface, x, y, caption.GetBuffer(), fontIndex, textColour);
    }
    return VX_OK;
}

int VXRadioControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    int taken = 0;
    bool pointer = event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
                   event->code == VX_INPUT_POINTER_MOVE || event->code == VX_INPUT_DOUBLE_CLICK;
    if (pointer && HitTest(event->x, event->y)) {
        VXGetControlServices().SetFocus(manager, this);
        taken = 1;
        if (IsClickRelease(event))
            Select();
    }
    if (highlighted && event->code == VX_INPUT_KEY_UP && (event->Key() == VX_KEY_ACTION || event->Key() == VX_KEY_RETURN)) {
        Select();
        taken = 1;
    }
    taken |= HandlePenClick(event);
    taken |= VXAnimationControl::HandleMessage(event);
    return taken ? 1 : 0;
}
