// Input the client script leaves: the user interface sees it first, and what it does not take
// becomes the local actor's walking, targeting and the hover highlight with its cursor.
#include "client/VXSimulationClientManager.h"

#include "client/VXClientWorldServices.h"
#include "core/VXEvent.h"
#include "platform/Clock.h"
#include "resources/VXFontManager.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSkillUseHost.h"

namespace {

constexpr uint32_t kKeyTab = 9;
// A held pointer orders a new walk at most this often.
constexpr uint32_t kRepeatWalkMs = 1000;
// The walk's search bound, and its retry toward the actor when the point itself has no path.
constexpr uint32_t kWalkLimit = 0x0FFFFFFF;
constexpr uint32_t kWalkRetry = 1;
constexpr uint32_t kWalkMarkerAnimation = 30006;

// Record words the input reads besides the performer's own (VXInfo).
constexpr uint32_t kWordFlags = 35; // compared with the local actor's flags for the cursor
constexpr uint32_t kKindTrader = 7;
constexpr uint32_t kKindNoFight = 4;

// Cursors over a performer.
constexpr uint32_t kCursorArrow = 0;
constexpr uint32_t kCursorFlagsMissing = 1;
constexpr uint32_t kCursorPeaceful = 2;
constexpr uint32_t kCursorFlagsShared = 4;

bool IsDirectionKey(uint32_t key) { return key >= VX_KEY_UP && key <= VX_KEY_RIGHT; }

// The performer of an actor or non-player character, else null.
VXRecordPerformer* AsPerformer(VXSimulationObject* object) {
    if (!object)
        return nullptr;
    const uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

} // namespace

VXResult VXSimulationClientManager::OnInputEvent(VXEvent* event) {
    VXUserEvent* input = nullptr;
    if (event->Kind() == VX_EVENT_INPUT)
        event->GetUserEvent(&input);

    // The window lost the keys: a held arrow's release goes to another window, so the walk by
    // keys ends here as that release would have ended it.
    if (input && input->code == VX_INPUT_KEYS_LOST) {
        EndKeyWalk();
        return VX_OK;
    }

    // 1. Walking by keys exists only in game; anywhere else every input event clears it.
    if (input) {
        if (!InWorld()) {
            keyWalk_ = 0;
            // Nor is a pointer held over a world that is gone.
            pointerHeld_ = 0;
        } else if (input->code == VX_INPUT_KEY_UP && input->Key() == VX_KEY_F11) {
            keyWalk_ ^= 1;
            // The keys now walk: a menu left open could only be put away by a click. An arrow
            // still held when they stop would be released to the windows and never stop the walk.
            if (keyWalk_)
                ui_.CloseMenus();
            else
                EndKeyWalk();
        }
        // A released pointer ends the held walk wherever it lands, the user interface included,
        // or the walk would be ordered again every second until the next release on the ground.
        if (input->code == VX_INPUT_POINTER_UP)
            pointerHeld_ = 0;
        // The press that targeted and ended walking by keys has done its one thing: its release
        // reaches no window, where it would answer the question standing. A new press of that
        // key means its release was lost.
        if (spentKey_ != 0 && input->Key() == spentKey_) {
            if (input->code == VX_INPUT_KEY_UP) {
                spentKey_ = 0;
                return VX_OK;
            }
            if (input->code == VX_INPUT_KEY_DOWN)
                spentKey_ = 0;
        }
    }

    // While the world is being entered ("Entering the world..." shows), the page behind waits:
    // its buttons would act on a world that is not there yet (leave it, show its map).
    if (input && enteringWorld_ && !InWorld() && IsLoadingControlShown(ui_))
        return VX_OK;

    int consumed = 0;
    if (input && (input->code == VX_INPUT_KEY_DOWN || input->code == VX_INPUT_KEY_UP)) {
        // 2. Tab targets the nearest object when one is known; keys never reach the world while
        // key-walk mode is off.
        if (input->code == VX_INPUT_KEY_UP && input->Key() == kKeyTab && nearestId_ != 0) {
            HandleTargetMessage(nearestId_);
            return VX_OK;
        }
        if (!keyWalk_)
            return ui_.HandleCommand(event, &consumed);
    } else {
        // 3.
        ui_.HandleCommand(event, &consumed);
        if (consumed)
            return VX_OK;
        // A press on a drawn part of the interface (a panel, a bar, the chat view) is the
        // interface's even when no control acts on it: no walk, no target beneath it.
        if (input && input->code == VX_INPUT_POINTER_DOWN && ui_.pointerCaptured)
            return VX_OK;
    }

    // 4. What the user interface leaves goes to the world, which exists only in game.
    if (!input || !InWorld())
        return VX_OK;
    if (localActor_->Words()[VXInfo::kActive] == 0)
        return VX_OK;

    // 5.
    switch (input->code) {
    case VX_INPUT_KEY_DOWN:
        if (IsDirectionKey(input->Key()))
            KeyWalkStart(input->Key());
        else if ((input->Key() == VX_KEY_ACTION || input->Key() == VX_KEY_RETURN) && nearestId_ != 0) {
            HandleTargetMessage(nearestId_);
            keyWalk_ = 0;
            spentKey_ = input->Key();
            SendWorldMessage(0x42003, 0, 0, 0);
            EndKeyWalk();
        }
        break;
    case VX_INPUT_KEY_UP:
        if (IsDirectionKey(input->Key()))
            KeyWalkStop();
        break;
    case VX_INPUT_POINTER_DOWN:
        PointerDown(input->x, input->y);
        break;
    case VX_INPUT_POINTER_MOVE:
        PointerMove(input->x, input->y);
        break;
    case VX_INPUT_POINTER_UP:
        pointerX_ = input->x;
        pointerY_ = input->y;
        break;
    default:
        break;
    }
    return VX_OK;
}

void VXSimulationClientManager::KeyWalkStart(uint32_t key) {
    int32_t action = 0;
    localActor_->GetAction(&action);
    // A walk by the pointer gives way: a path under the keys would carry the actor through
    // walls in the key's direction.
    localActor_->StopPath();
    localActor_->SetAction(action == int32_t(VX_ACTION_RUN_STAND) || action == int32_t(VX_ACTION_RUN)
                               ? int32_t(VX_ACTION_RUN)
                               : int32_t(VX_ACTION_WALK));
    localActor_->SetKeyWalking(true);
    localActor_->SetDirection(int32_t(key - VX_KEY_UP)); // up 0, down 1, left 2, right 3
}

void VXSimulationClientManager::KeyWalkStop() {
    int32_t action = 0;
    localActor_->GetAction(&action);
    localActor_->SetKeyWalking(false);
    localActor_->SetAction(action == int32_t(VX_ACTION_RUN_STAND) || action == int32_t(VX_ACTION_RUN)
                               ? int32_t(VX_ACTION_RUN_STAND)
                               : int32_t(VX_ACTION_STAND));
    int32_t x = 0, y = 0;
    localActor_->GetMapPosition(&x, &y);
    // Where the keys left the actor: the server's walk ends there (an order, never thinned).
    SendWorldMessage(0x42004, uint32_t(x), uint32_t(y), 0);
}

void VXSimulationClientManager::EndKeyWalk() {
    if (InWorld() && localActor_->IsKeyWalking())
        KeyWalkStop();
}

void VXSimulationClientManager::PointerDown(int32_t x, int32_t y) {
    pointerX_ = x;
    pointerY_ = y;
    uint32_t hit = 0, id = 0;
    VXSimulationObject* object = nullptr;
    if (PickObjectAt(x, y, &hit, &id) == VX_OK && hit && objects_.Find(id, &object) == VX_OK) {
        // A trader is spoken to; anything else is selected or acted on.
        if (object->GetClassId() == VX_CLASS_NPC &&
            static_cast<VXRecordPerformer*>(object)->Words()[VXInfo::kState] == kKindTrader)
            SendWorldMessage(0x4200e, id, 0, 0);
        else
            HandleTargetMessage(id);
        return;
    }
    pointerHeld_ = 1;
    OrderPointerWalk(x, y, true);
}

void VXSimulationClientManager::PointerMove(int32_t x, int32_t y) {
    pointerX_ = x;
    pointerY_ = y;
    uint32_t hit = 0, id = 0;
    VXSimulationObject* object = nullptr;
    if (PickObjectAt(x, y, &hit, &id) == VX_OK && hit && objects_.Find(id, &object) == VX_OK) {
        if (VXRecordPerformer* performer = AsPerformer(object)) {
            ClearHighlight(id);
            performer->SetName(performer->RecordName().GetBuffer());
            highlightedId_ = id;
            if (id != localPlayerId_ && object != localActor_) {
                const uint32_t* words = performer->Words();
                uint32_t cursor = kCursorPeaceful;
                if (words[VXInfo::kState] != kKindNoFight && words[VXInfo::kState] != kKindTrader &&
                    words[VXInfo::kPosture] != VX_POSTURE_DEAD) {
                    uint32_t missing = 0;
                    localActor_->TestFlagMissing(words[kWordFlags], &missing);
                    cursor = missing ? kCursorFlagsMissing : kCursorFlagsShared;
                }
                LoadCursorAni(cursor);
            }
        }
    } else {
        ClearHighlight(0);
        highlightedId_ = 0;
        LoadCursorAni(kCursorArrow);
    }
    // A held pointer leads the walk where it goes, at most once a second.
    if (pointerHeld_ && platform::TickCount() - walkTick_ > kRepeatWalkMs)
        OrderPointerWalk(x, y, true);
}

void VXSimulationClientManager::ClearHighlight(uint32_t keep) {
    if (highlightedId_ == 0 || highlightedId_ == keep || highlightedId_ == lockedTargetId_)
        return;
    VXSimulationObject* object = nullptr;
    if (objects_.Find(highlightedId_, &object) == VX_OK)
        if (VXRecordPerformer* performer = AsPerformer(object))
            performer->SetName(u"");
}

void VXSimulationClientManager::OrderPointerWalk(int32_t screenX, int32_t screenY, bool fromPointer) {
    walkTick_ = platform::TickCount();
    int32_t left = 0, top = 0;
    zone_->GetViewOrigin(&left, &top);
    const int32_t x = screenX + left, y = screenY + top;
    if (!IsStateAllowing(localActor_->Words()[VXInfo::kStatusFlags]))
        return;
    // The pointer's own orders end an attack; the repeat by the frame only walks on.
    if (fromPointer && localActor_->Words()[VXInfo::kPosture] == VX_POSTURE_ATTACKING)
        localActor_->SetPosture(VX_POSTURE_NORMAL);
    const VXResult walked = localActor_->WalkTo(x, y, kWalkLimit, kWalkRetry);
    SendWorldMessage(0x42004, uint32_t(x), uint32_t(y), 0);
    if (fromPointer && walked == VX_OK)
        UpdateSkillEffect(x, y, kWalkMarkerAnimation, 1);
}

void VXSimulationClientManager::RepeatPointerWalk() {
    if (!pointerHeld_ || !InWorld())
        return;
    // A question that opens takes the pointer: the held button steers no more, and its release
    // over the question is no order either.
    if (ui_.IsQuestionShown()) {
        pointerHeld_ = 0;
        return;
    }
    if (platform::TickCount() - walkTick_ > kRepeatWalkMs)
        OrderPointerWalk(pointerX_, pointerY_, false);
}
