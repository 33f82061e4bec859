/*
 * Supplies the behaviour controls share: geometry, child links, data bindings, event records and
 * pen and key handling, together with the map that finds a control by identifier. Parents and
 * children are linked by identifier, so GetScreenRect climbs through objectMap to turn a relative
 * position into a surface position. HitTest builds on that result, and the pen handlers use
 * HitTest to decide which event record the manager should run. Bindings need SetItemCapacity
 * before AddItem; the bound getters and setters then reach the data through the host.
 */
#include "ui/VXUIObject.h"

#include "core/VXEvent.h"
#include "core/VXRandom.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"

#include <new>

namespace {
// Deepest parent chain GetScreenRect follows; a chain that loops back stops here.
constexpr int kMaxParentWalk = 64;
} // namespace

// The edges themselves do not count: with left 10 and right 20, x hits from 11 to 19.
int VXRectContains(const VXUIRect& rect, int32_t x, int32_t y) {
    return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

VXUIObject::VXUIObject() = default;
VXUIObject::~VXUIObject() = default;

// Repeated calls do nothing once the first has succeeded. Space is reserved only for more children
// than fit inline, and after a failed reserve the ready flag stays false, so a later call tries
// again.
VXResult VXUIObject::Init() {
    if (childTableReady_)
        return VX_OK;
    if (childCapacity > VX_UI_INLINE_CHILDREN) {
        VXResult result = childIds.Reserve(childCapacity);
        if (result != VX_OK)
            return VX_E_OUT_OF_MEMORY;
    }
    childTableReady_ = true;
    return VX_OK;
}

VXResult VXUIObject::SetRect(const VXUIRect& rect) {
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
    return VX_OK;
}

VXResult VXUIObject::SetTextColor(uint32_t colour) {
    textColour = colour;
    return VX_OK;
}

VXResult VXUIObject::SetActive(bool on) {
    active = on ? 1 : 0;
    return VX_OK;
}

// Only marks this control. HandlePenClick accepts keys when either this mark or the active one is
// set.
VXResult VXUIObject::SetFocus(bool on) {
    highlighted = on ? 1 : 0;
    return VX_OK;
}

int VXUIObject::HitTest(int32_t x, int32_t y) {
    VXUIRect screen;
    GetScreenRect(&screen);
    return VXRectContains(screen, x, y);
}

VXResult VXUIObject::CenterOnSurface() {
    centred = 1;
    if (!surface)
        return VX_OK;
    // Right and bottom are inclusive, hence the added 1. On a surface 800 wide, a control from 0
    // to 199 has width 200 and moves to 300 through 499. A control of 2 pixels or less in either
    // direction stays where it is.
    int32_t width = right - left + 1;
    int32_t height = bottom - top + 1;
    if (width > 2 && height > 2) {
        left = (surface->GetWidth() - width) >> 1;
        top = (surface->GetHeight() - height) >> 1;
        right = left + width - 1;
        bottom = top + height - 1;
    }
    return VX_OK;
}

VXResult VXUIObject::DrawFocusFrame() {
    if (!surface)
        return VX_OK;
    // The listed classes never get a focus frame.
    switch (GetClassId()) {
    case VX_CLASS_UI_EDITOR:
    case VX_CLASS_UI_ANIMATION:
    case VX_CLASS_UI_SMALL_MAP:
    case VX_CLASS_UI_MARQUEE:
    case VX_CLASS_UI_CHAT_BULLETIN:
    case VX_CLASS_UI_PROGRESS:
    case VX_CLASS_UI_HIDE_OBJECT:
    case VX_CLASS_UI_SYSTEM_BULLETIN:
    case VX_CLASS_UI_CHAT_EDITOR:
        return VX_OK;
    default:
        break;
    }
    // Where the control is drawn (a child placed from its parent included). The surface's
    // rectangles end before their right and bottom, so the far edges clamp to the surface's size.
    VXUIRect screen;
    GetScreenRect(&screen);
    // The frame lies 2 pixels inside the control: edges 100 and 199 become 102 and 197.
    VXRect frame{screen.left + 2, screen.top + 2, screen.right - 2, screen.bottom - 2};
    if (frame.left < 0)
        frame.left = 0;
    if (frame.top < 0)
        frame.top = 0;
    if (frame.right > surface->GetWidth())
        frame.right = surface->GetWidth();
    if (frame.bottom > surface->GetHeight())
        frame.bottom = surface->GetHeight();
    surface->DrawRect(&frame, VX_UI_FOCUS_COLOUR, 0, 0);
    return VX_OK;
}

// A disabled control never reaches its callback; 0 reports the event as not handled.
int VXUIObject::HandleMessage(VXUserEvent* event) {
    if (userCallback && (flags & VX_UI_ENABLED))
        return userCallback(event, this);
    return 0;
}

// Adds the left and top of the ancestors to the control's own rectangle. A relative child at left
// 10, in a parent at left 100 under a root at 0, ends at 110. Without relativeToParent the stored
// rectangle is returned as it is.
void VXUIObject::GetScreenRect(VXUIRect* rect) const {
    *rect = GetRect();
    if (!relativeToParent || !objectMap || !parentId)
        return;
    uint32_t next = parentId;
    for (int level = 0; next && level < kMaxParentWalk; ++level) {
        VXUIObject* parent = nullptr;
        // A parent that cannot be found ends the climb with the offsets gathered so far.
        if (objectMap->Find(next, &parent) != VX_OK || !parent || parent == this)
            break;
        rect->left += parent->left;
        rect->top += parent->top;
        rect->right += parent->left;
        rect->bottom += parent->top;
        next = parent->parentId;
    }
}

// Returns 0 for an index out of range. NewId never hands out 0, so it can stand for no child.
uint32_t VXUIObject::GetChildId(uint32_t i) const {
    VXPointerArray::Slot slot = 0;
    if (childIds.GetAt(i, &slot) != VX_OK)
        return 0;
    return static_cast<uint32_t>(slot);
}

VXResult VXUIObject::AddChild(VXUIObject* child) {
    return child ? AddChildId(child->id) : VX_E_BAD_ARG;
}

// Records the link on the parent's side only; the caller sets the child's parentId, as
// CreateBuiltControl does.
VXResult VXUIObject::AddChildId(uint32_t childId) {
    return childIds.Append(static_cast<VXPointerArray::Slot>(childId));
}

// Throws away the old table with all its bindings. The capacity is raised only after the
// allocation succeeds, so a nonzero itemCapacity implies that items exists.
VXResult VXUIObject::SetItemCapacity(uint16_t n) {
    items.reset();
    itemCapacity = 0;
    if (n == 0)
        return VX_OK;
    items.reset(new (std::nothrow) VXUIBindItem[n]);
    if (!items)
        return VX_E_OUT_OF_MEMORY;
    itemCapacity = n;
    return VX_OK;
}

VXResult VXUIObject::AddItem(uint32_t index, uint32_t kindWord, uint32_t dataWord, uint32_t extra) {
    if (!items || index >= itemCapacity)
        return VX_E_NOT_FOUND;
    // Allocated before the entry is touched, so running out of memory leaves the earlier binding
    // whole.
    std::unique_ptr<VXScriptDataRef> ref(new (std::nothrow) VXScriptDataRef());
    if (!ref)
        return VX_E_OUT_OF_MEMORY;
    ref->Set(kindWord, 0, dataWord, extra);
    VXUIBindItem& item = items[index];
    item.index = index;
    item.kindWord = kindWord;
    item.dataWord = dataWord;
    item.ref = std::move(ref); // a reference held before is freed, never leaked
    return VX_OK;
}

// An index out of range gives 0, which looks the same as a data word of 0.
uint32_t VXUIObject::GetItemData(uint32_t i) const {
    return items && i < itemCapacity ? items[i].dataWord : 0;
}

// Without a reference at this index the value is left untouched, so callers should set a default
// first. GetBoundString behaves the same way.
void VXUIObject::GetBoundInteger(uint32_t i, int32_t* value) {
    if (items && i < itemCapacity && items[i].ref)
        VXUIGetHost().GetDataInteger(*items[i].ref, value);
}

void VXUIObject::GetBoundString(uint32_t i, const VXChar** text) {
    if (items && i < itemCapacity && items[i].ref)
        VXUIGetHost().GetDataString(*items[i].ref, text);
}

// A write to an unbound index is dropped silently.
void VXUIObject::SetBoundInteger(uint32_t i, int32_t value) {
    if (items && i < itemCapacity && items[i].ref)
        VXUIGetHost().SetDataInteger(*items[i].ref, value);
}

void VXUIObject::RunChangedEvent() {
    if (manager && events[VX_UI_EVENT_CHANGED])
        manager->RunEventScript(events[VX_UI_EVENT_CHANGED].get());
}

namespace {
bool IsConfirmKey(uint32_t key) { return key == VX_KEY_RETURN || key == VX_KEY_ACTION; }
} // namespace

// A click needs both the press and the release inside the control; pressing inside and letting go
// outside does not count.
bool VXUIObject::IsClickRelease(const VXUserEvent* event) {
    int32_t pressX = 0, pressY = 0;
    return event && event->code == VX_INPUT_POINTER_UP && HitTest(event->x, event->y) &&
           event->GetPress(&pressX, &pressY) && HitTest(pressX, pressY);
}

// Tries the records in a fixed order: direction key, shift-click, click, enter, pen moving. The
// result is 1 when the event was used up and 0 when it may go on to others.
int VXUIObject::HandlePenClick(VXUserEvent* event) {
    if (!event || !manager)
        return 0;
    // A direction key released while the control has the keys runs that key's event record,
    // when the page gave it one.
    if (event->code == VX_INPUT_KEY_UP && (highlighted || active)) {
        VXUIPageScript* record = nullptr;
        switch (event->Key()) {
        case VX_KEY_LEFT: record = events[VX_UI_EVENT_KEY_LEFT].get(); break;
        case VX_KEY_RIGHT: record = events[VX_UI_EVENT_KEY_RIGHT].get(); break;
        case VX_KEY_UP: record = events[VX_UI_EVENT_KEY_UP].get(); break;
        case VX_KEY_DOWN: record = events[VX_UI_EVENT_KEY_DOWN].get(); break;
        default: break;
        }
        // A direction key without a record falls through; it is no confirm key, so nothing below
        // runs for it.
        if (record) {
            manager->RunEventScript(record);
            return 1;
        }
    }
    bool confirmKey = event->code == VX_INPUT_KEY_UP && IsConfirmKey(event->Key());
    // A confirm key counts as a click only while the control is highlighted or active.
    bool counts = IsClickRelease(event) || (confirmKey && (highlighted || active));
    if (events[VX_UI_EVENT_SHIFT_CLICK] && counts && VXUIGetHost().IsShiftHeld()) {
        manager->RunEventScript(events[VX_UI_EVENT_SHIFT_CLICK].get());
        return 1;
    }
    // Without shift a control that has both records still answers a plain click.
    bool posted = false;
    if (events[VX_UI_EVENT_CLICK]) {
        // A control with a click record stops here on anything but a click, so its enter and pen
        // moving records are not tried by this method.
        if (!counts)
            return 0;
        manager->RunEventScript(events[VX_UI_EVENT_CLICK].get());
        posted = true;
    } else if (events[VX_UI_EVENT_SHIFT_CLICK]) {
        return 0;
    } else if (confirmKey && events[VX_UI_EVENT_ENTER]) {
        // This branch asks only for the confirm key, not for the control to be highlighted or
        // active.
        manager->RunEventScript(events[VX_UI_EVENT_ENTER].get());
        posted = true;
    } else if (event->code == VX_INPUT_POINTER_MOVE && events[VX_UI_EVENT_PEN_MOVING] && HitTest(event->x, event->y)) {
        manager->RunEventScript(events[VX_UI_EVENT_PEN_MOVING].get());
        // Running the record does not use up the move.
        return 0;
    }
    if (!posted)
        return 0;
    // Reached after a click or enter record; shift-click and direction keys have already returned.
    if (GetClassId() == VX_CLASS_UI_BUTTON)
        VXUIButtonPlayPress(this);
    return 1;
}

// A pen moving record takes precedence over the hint: a control with both never shows its hint
// from here.
int VXUIObject::HandlePenMove(VXUserEvent* event) {
    if (!event || event->code != VX_INPUT_POINTER_MOVE || !HitTest(event->x, event->y))
        return 0;
    uint32_t now = VXUIGetHost().TickCount();
    // Every suppressed move renews the stamp, so a pen that keeps moving fires once.
    if (events[VX_UI_EVENT_PEN_MOVING]) {
        // A stamp of 0 means no move yet. The unsigned difference survives the tick counter
        // wrapping: from 0xFFFFFFF0 to 0x10 is 32 ticks.
        bool recent = lastMoveEventTick && now - lastMoveEventTick < VX_UI_MOVE_EVENT_PAUSE;
        lastMoveEventTick = now;
        if (!recent && manager)
            manager->RunEventScript(events[VX_UI_EVENT_PEN_MOVING].get());
        return 1;
    }
    if (hintText.GetLength() > 0 || hintStringId) {
        // The hint keeps its own stamp and follows the same rule, so it is asked for again only
        // after the pen has paused.
        bool recent = lastHintTick && now - lastHintTick < VX_UI_MOVE_EVENT_PAUSE;
        lastHintTick = now;
        if (!recent && manager)
            manager->ShowHint(this);
        return 1;
    }
    return 0;
}

// Takes ownership of the record in every case: a slot out of range frees it, so the caller must
// not. A null record empties the slot.
void VXUIObject::SetEvent(VXUIEventSlot slot, VXUIPageScript* record) {
    if (slot < VX_UI_EVENT_COUNT)
        events[slot].reset(record);
    else
        VXUIFreePageScript(record);
}

// ---- object map ----

VXResult VXUIObjectMananger::Init() {
    return map_.Init();
}

// Identifier 0 asks for a new one, which is also written into the object. A nonzero identifier is
// not written back, so the object should already carry it, because RemoveObject looks it up by
// object->id.
VXResult VXUIObjectMananger::Insert(VXUIObject* object, uint32_t id) {
    if (!object)
        return VX_E_BAD_ARG;
    if (id == 0) {
        id = NewId();
        object->id = id;
    }
    return map_.Insert(id, object);
}

VXResult VXUIObjectMananger::Find(uint32_t id, VXUIObject** object) const {
    *object = nullptr;
    if (!map_.HasBuckets())
        return VX_E_NOT_FOUND;
    return map_.Find(id, object);
}

VXResult VXUIObjectMananger::Remove(uint32_t id) {
    if (map_.HasBuckets())
        map_.Remove(id);
    return VX_OK;
}

// Passes the pointer along with the identifier, because two controls may have been registered
// under the same one. VX_OK is returned even when there was nothing to remove.
VXResult VXUIObjectMananger::RemoveObject(VXUIObject* object) {
    if (object && map_.HasBuckets())
        map_.RemoveEntry(object->id, reinterpret_cast<VXIdHashMap::Value>(object));
    return VX_OK;
}

void VXUIObjectMananger::Clear() {
    if (!map_.HasBuckets())
        return;
    // Free is followed by Init so that the map can take the next page's controls at once.
    map_.Free();
    map_.Init();
}

// Draws random numbers until one is neither 0 nor in use. The result is not reserved, so it has to
// be inserted before the next call.
uint32_t VXUIObjectMananger::NewId() const {
    VXRandom random;
    for (;;) {
        uint32_t candidate = random.Next();
        if (candidate == 0)
            continue;
        VXIdHashMap::Value value = 0;
        if (!map_.HasBuckets() || map_.Find(candidate, &value) != VX_OK)
            return candidate;
    }
}
