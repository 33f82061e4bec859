/*
 * Draws one slot holding an icon, a count and a cooldown, and turns pointer and key input on it
 * into a use or a drag. Each draw refreshes the icon, count and item id from the bound integers,
 * and input then works with the values the last draw stored. A press on a filled slot begins a
 * drag at once, and the release decides what it was: back on the same slot it is a use, on another
 * slot it is a drop. The drag record and its floating image live in the manager, so source and
 * target slots share them. Cooldowns run in one of two forms, timed or plain, and CooldownFrame
 * both measures and ends them.
 */
#include "ui/controls/VXGridItemControl.h"

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXText.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

VXGridItemControl::~VXGridItemControl() = default;

namespace {

// The highlight and cooldown players are often made after the page has done its deferred
// loading (the cooldown's at the slot's first use), and nothing else would load them then: a
// deferred one loads at its first draw. Null while it has no picture.
VXAnimPlayer* LoadedForDraw(VXAnimPlayer* p) {
    // loadFailed keeps a picture that could not be loaded from being tried again at every draw.
    if (p && !p->loaded && !p->loadFailed && p->animationId)
        p->LoadById(p->animationId);
    return p && p->loaded ? p : nullptr;
}

} // namespace

// Maps two ranges of control ids onto one unbroken run of entries: 30031 to 30039 give 170 to 178,
// and 30131 to 30139 give 179 to 187. Any other id gives -1, which callers take as "not a quick
// bar slot".
int32_t VXGridItemControl::QuickBarIndex(uint32_t controlId) {
    if (controlId >= 30031 && controlId <= 30039)
        return int32_t(controlId) - 29861;
    if (controlId >= 30131 && controlId <= 30139)
        return int32_t(controlId) - 29952;
    return -1;
}

const VXChar* VXGridItemControl::GetText() {
    VXChar buffer[16];
    int n = FormatWide(buffer, 16, u"%d", itemId);
    // The text is kept in a member so that the returned pointer outlives the call; the next
    // GetText overwrites it. A failed format (negative n) gives an empty text.
    textBuffer.assign(buffer, size_t(std::max(n, 0)));
    return textBuffer.c_str();
}

VXResult VXGridItemControl::SetActive(bool on) {
    VXAnimationControl::SetActive(on);
    // This flag is also what lets the slot take keys in HandleMessage and show a dragged icon in
    // Draw.
    highlighted = on ? 1 : 0;
    if (!on)
        pendingDrag = 0;
    return VX_OK;
}

VXResult VXGridItemControl::Unload() {
    VXAnimationControl::Unload();
    if (highlight)
        highlight->Release();
    return VX_OK;
}

void VXGridItemControl::SetIconAnimation(uint32_t id) {
    highlight = MakeExtraPlayer(id);
}

// Made at first use, so a slot that never runs a timed cooldown carries no player for it.
VXGridItemControl::TimedCooldown& VXGridItemControl::Timed() {
    if (!timed) {
        timed = std::make_unique<TimedCooldown>();
        timed->player = MakeExtraPlayer(VX_GRID_COOLDOWN_ANIMATION);
    }
    return *timed;
}

// Passes the cooldown to the host when this is a quick bar slot whose entry is of kind 1 or 2; for
// any other slot nothing happens.
void VXGridItemControl::ShareQuickBarCooldown(uint32_t now, uint32_t totalMs) {
    if (QuickBarIndex(id) < 0)
        return;
    uint32_t entryKind = 0, entryId = 0;
    if (VXUIGetHost().GetQuickBarEntry(uint32_t(QuickBarIndex(id)), &entryKind, &entryId) &&
        (entryKind == 1 || entryKind == 2))
        VXUIGetHost().SetItemCooldown(now, totalMs);
}

// Starts a cooldown from now unless one is running, in which case neither its times nor the host's
// are touched. Timed mode uses neither kind nor overlay.
void VXGridItemControl::StartCooldown(uint8_t kind, uint32_t totalMs, uint8_t overlay) {
    uint32_t now = VXGetControlServices().TickCount();
    if (timedMode) {
        TimedCooldown& t = Timed();
        if (t.total != 0)
            return; // one already running is kept
        t.total = totalMs;
        t.elapsed = 0;
        t.countedTick = now;
        ShareQuickBarCooldown(now, totalMs);
        return;
    }
    if (!cooldown) {
        cooldown = std::make_unique<Cooldown>();
        // Without its picture the cooldown still runs; only the overlay is missing.
        cooldown->player = MakeExtraPlayer(VX_GRID_COOLDOWN_ANIMATION);
    }
    // Kind 0 marks the plain cooldown as idle, so the kind passed in must not be 0 or the cooldown
    // would not count as started.
    if (cooldown->kind != 0)
        return;
    cooldown->kind = kind;
    cooldown->start = now;
    cooldown->total = totalMs;
    cooldown->overlay = overlay;
    ShareQuickBarCooldown(now, totalMs);
}

// Unlike StartCooldown this overwrites a running cooldown, and it does not share the times with
// the host.
void VXGridItemControl::SetCooldown(uint32_t elapsedMs, uint32_t totalMs) {
    if (timedMode) {
        TimedCooldown& t = Timed();
        t.total = totalMs;
        t.elapsed = elapsedMs;
        // Time already elapsed is stored apart from the tick, so CooldownFrame adds just what
        // passes from here on.
        t.countedTick = VXGetControlServices().TickCount();
        return;
    }
    if (!cooldown) {
        cooldown = std::make_unique<Cooldown>();
        cooldown->player = MakeExtraPlayer(VX_GRID_COOLDOWN_ANIMATION);
    }
    cooldown->kind = 2;
    // The cooldown began elapsed ms ago.
    cooldown->start = VXGetControlServices().TickCount() - elapsedMs;
    cooldown->total = totalMs;
}

void VXGridItemControl::ClearCooldown() {
    if (timed) {
        timed->total = 0;
        timed->elapsed = 0;
    }
    if (!cooldown)
        return;
    cooldown->start = 0;
    cooldown->kind = 0;
    cooldown->total = 0;
}

// Gives the overlay frame for the present moment, or -1 when nothing is cooling. It also changes
// state: it advances the timed count and clears a cooldown that has run out. A timed cooldown goes
// before a plain one.
int32_t VXGridItemControl::CooldownFrame() {
    if (timed && timed->total != 0) {
        uint32_t now = VXGetControlServices().TickCount();
        // Counted in 64 bits and held just past the total: a long gap cannot wrap it back.
        uint64_t elapsed = uint64_t(timed->elapsed) + (now - timed->countedTick);
        timed->elapsed = uint32_t(std::min<uint64_t>(elapsed, uint64_t(timed->total) + 1));
        timed->countedTick = now;
        if (timed->elapsed > timed->total) {
            timed->total = timed->elapsed = 0;
            return -1;
        }
        // Rounds to the nearest frame by adding half the total before dividing: 2500 of 10000 ms
        // gives a quarter of the frame count. At elapsed equal to total the result is the frame
        // count itself, one past the last frame, hence the clamp below.
        uint64_t frame = (uint64_t(timed->elapsed) * VX_GRID_COOLDOWN_FRAMES + timed->total / 2) / timed->total;
        return int32_t(std::min<uint64_t>(frame, VX_GRID_COOLDOWN_FRAMES - 1));
    }
    if (!cooldown || cooldown->kind == 0)
        return -1;
    uint32_t elapsed = VXGetControlServices().TickCount() - cooldown->start;
    // A total of 0 has nothing to show and ends before any division.
    if (cooldown->total == 0 || elapsed > cooldown->total) {
        ClearCooldown();
        return -1;
    }
    uint64_t frame = (uint64_t(elapsed) * VX_GRID_COOLDOWN_FRAMES + cooldown->total / 2) / cooldown->total;
    return int32_t(std::min<uint64_t>(frame, VX_GRID_COOLDOWN_FRAMES - 1));
}

// The outputs start from the values the slot holds, so one that GetBoundInteger does not write
// keeps its present value. The id goes through a signed copy because the call takes an int32_t
// pointer.
void VXGridItemControl::ReadBound(int32_t* icon, int32_t* n, uint32_t* ident) {
    *icon = iconNumber;
    *n = count;
    int32_t value = int32_t(itemId);
    GetBoundInteger(0, icon);
    GetBoundInteger(1, n);
    GetBoundInteger(2, &value);
    *ident = uint32_t(value);
}

// Paints from bottom to top: icon, highlight, cooldown overlay, count, then the dragged icon. The
// stored values are refreshed first because the drag and use code reads them between draws.
VXResult VXGridItemControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    int32_t icon = 0, n = 0;
    uint32_t ident = 0;
    ReadBound(&icon, &n, &ident);
    count = n;
    itemId = ident;
    VXUIHost& host = VXUIGetHost();
    if (int32_t index = QuickBarIndex(id); index >= 0) {
        uint32_t kind = 0, entry = 0;
        if (host.GetQuickBarEntry(uint32_t(index), &kind, &entry)) {
            if (kind == 1)
                host.RequestCooldown(VX_REQUEST_SKILL_COOLDOWN, entry);
            else if (kind == 2)
                host.RequestCooldown(VX_REQUEST_ITEM_COOLDOWN, entry);
        }
    }
    // For skill slots the bound number is not the icon itself; the host translates it, and the
    // translated number is what iconNumber keeps.
    if (option & VX_GRID_SKILL_ICON)
        icon = int32_t(host.GetGridSkillIconId(uint32_t(icon)));
    iconNumber = icon;
    // The picture's name is set when the number changes, not at each draw; icon 7 gives
    // "00007.s01". An empty slot is remembered too, so the same icon coming back later counts as a
    // change.
    if (icon != loadedIcon) {
        loadedIcon = icon;
        if (icon > 0) {
            VXChar rest[64];
            FormatWide(rest, 64, u"resource\\icon\\%05d.s01", icon);
            SetAnimationName(UiRootedPath(VXGetControlServices().GetResourceRoot(manager), rest).GetBuffer());
        }
    }
    if (icon <= 0)
        return VX_OK;
    VXAnimationControl::Draw();
    VXUIRect screen = ScreenRect();
    if (highlighted && LoadedForDraw(highlight.get())) {
        highlight->target = surface;
        highlight->rect = screen;
        highlight->Draw(screen, false, true);
    }
    // Must come before the player is chosen, since it may end the timed cooldown and reset the
    // total tested below.
    int32_t frame = CooldownFrame();
    VXAnimPlayer* overlay = frame < 0 ? nullptr
                            : LoadedForDraw(timed && timed->total != 0 ? timed->player.get()
                                            : cooldown                 ? cooldown->player.get()
                                                                       : nullptr);
    if (overlay) {
        overlay->target = surface;
        overlay->DrawFrame(uint32_t(frame), screen);
    }
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    // A single item shows no number. The text is right-aligned 2 pixels inside the edge: with the
    // right edge at 100 and a width of 12 it starts at 86.
    if (count > 1 && fonts && surface) {
        VXChar buffer[16];
        FormatWide(buffer, 16, u"%d", count);
        int32_t w = fonts->GetTextWidth(buffer, fontIndex);
        VXDrawShadowText(fonts, surface, screen.right - 2 - w, screen.bottom - 14, buffer, fontIndex, 0xFFFFFF);
    }
    // Over a highlighted slot the dragged icon shows where it would drop.
    if (highlighted && manager && manager->drag.sourceId && manager->drag.sourceId != id && manager->dragImage) {
        VXUIObject* image = manager->dragImage.get();
        image->SetRect(screen);
        image->surface = surface;
        image->Draw();
    }
    return VX_OK;
}

// Fills the manager's drag record and makes the floating copy of the icon. Nothing starts on a
// slot without an icon, under dragLock, or with Shift held over a slot that has an item id.
void VXGridItemControl::StartDrag(int32_t x, int32_t y) {
    if (!manager || dragLock || iconNumber <= 0)
        return;
    if (itemId && VXGetControlServices().IsShiftHeld())
        return;
    VXUIDragRecord& drag = manager->drag;
    VXUIRect screen = ScreenRect();
    drag = {};
    drag.sourceId = id;
    drag.dataWord = uint32_t(iconNumber);
    // The bound number takes precedence over iconNumber, which in a skill slot holds the
    // translated icon; the drop script receives this word.
    int32_t bound = iconNumber;
    GetBoundInteger(0, &bound);
    drag.dataWord = uint32_t(bound);
    drag.itemId = itemId;
    drag.count = static_cast<uint16_t>(count);
    // Where inside the slot the pointer took hold, relative to its top left corner.
    drag.grabX = x - screen.left;
    drag.grabY = y - screen.top;
    drag.currentX = drag.startX = x;
    drag.currentY = drag.startY = y;
    auto image = std::make_unique<VXAnimationControl>();
    image->imageCache = imageCache;
    image->manager = manager;
    image->surface = surface;
    image->SetRect(screen);
    image->textColour = textColour;
    image->flags = uint16_t(flags | VX_UI_FLOATING);
    image->autoResize = 0;
    image->SetAnimationName(animationName.GetBuffer());
    // The manager takes ownership, and an image left from an earlier drag is destroyed here.
    manager->dragImage = std::move(image);
    manager->dragStartTick = VXGetControlServices().TickCount();
    pendingDrag = 1;
}

// Clears the manager's record whichever slot began the drag, so a drop target can end a drag it
// did not start.
void VXGridItemControl::EndDrag() {
    pendingDrag = 0;
    if (!manager)
        return;
    manager->drag = {};
    manager->dragImage.reset();
    manager->dragStartTick = 0;
}

void VXGridItemControl::RunUseScript() {
    if (useScript)
        VXGetControlServices().RunEventScript(manager, useScript.get());
}

// With useOnly set the script runs at once, skipping the blocking test, the cooldown and the use
// delay. Otherwise input is ignored while the manager is blocking, and a cooling slot refuses.
void VXGridItemControl::Use(bool fromInput) {
    if (!useScript)
        return;
    if (useOnly) {
        RunUseScript();
        return;
    }
    VXUIHost& host = VXUIGetHost();
    if (fromInput && manager && manager->blocking)
        return;
    // Calling CooldownFrame here ends a cooldown that ran out since the last draw, so it cannot
    // refuse this use.
    if (IsCooling() && CooldownFrame() >= 0) {
        VXUIObject* chat = nullptr;
        if (objectMap)
            objectMap->Find(VX_GRID_CHAT_VIEW, &chat);
        if (chat && chat->GetClassId() == VX_CLASS_UI_CHAT_BULLETIN)
            host.ShowSkillError(VX_SKILL_ERROR_COOLING);
        return;
    }
    uint32_t delay = 0;
    int32_t n = 0;
    host.QueryItemUse(itemId, &delay, &n);
    // The delay starts before any script runs, with the default when the host reports 0. A
    // positive n from the query starts the delay but leaves the script unrun.
    host.StartUseDelay(itemId, delay ? delay : VX_GRID_DEFAULT_DELAY);
    if (n <= 0)
        RunUseScript();
}

int VXGridItemControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    VXControlServices& services = VXGetControlServices();
    bool on = (event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
               event->code == VX_INPUT_POINTER_MOVE) &&
              VXRectContains(ScreenRect(), event->x, event->y);
    switch (event->code) {
    case VX_INPUT_POINTER_MOVE:
        if (on && manager) {
            services.SetFocus(manager, this);
            manager->drag.currentX = event->x;
            manager->drag.currentY = event->y;
            // A slot tells what it holds as any control does: its hint under the pointer.
            HandlePenMove(event);
            return 1;
        }
        return 0;
    case VX_INPUT_POINTER_DOWN:
        if (!on)
            return 0;
        StartDrag(event->x, event->y);
        return 1;
    case VX_INPUT_POINTER_UP: {
        // A release elsewhere is reported as unhandled and leaves the drag record alone, so the
        // slot under the pointer can still take the drop.
        if (!on)
            return 0;
        uint32_t source = manager ? manager->drag.sourceId : 0;
        // A use is a click on the slot; a drop comes from a drag begun on another slot.
        int32_t pressX = 0, pressY = 0;
        bool pressedHere = event->GetPress(&pressX, &pressY) && VXRectContains(ScreenRect(), pressX, pressY);
        // Source 0 means the press began no drag, as on a slot without an icon; source equal to id
        // means the icon came back to its own slot. Both count as a click if the press was here
        // too.
        if (source == 0 || source == id) {
            if (pressedHere)
                Use(true);
        } else if (GetEvent(VX_UI_EVENT_MOVING_ITEM)) {
            // The dragged word goes into the shared argument before the script runs, and the
            // record is cleared after it, so both are available to the script.
            if (VXMsgParam* shared = VXUIGetHost().GetSharedEventArgument())
                shared->SetInteger(int32_t(manager->drag.dataWord));
            services.RunEventScript(manager, GetEvent(VX_UI_EVENT_MOVING_ITEM));
        }
        EndDrag();
        return 1;
    }
    case VX_INPUT_KEY_UP:
        if (!highlighted)
            return 0;
        if (event->Key() == VX_KEY_ACTION || event->Key() == VX_KEY_RETURN)
            Use(true);
        else if (event->Key() == VX_KEY_F2)
            StartDrag(ScreenRect().left, ScreenRect().top);
        else if (event->Key() == VX_KEY_F3 || event->Key() == VX_KEY_BACKSPACE)
            EndDrag();
        else
            return 0;
        return 1;
    default:
        return VXAnimationControl::HandleMessage(event);
    }
}
