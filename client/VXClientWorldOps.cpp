// The client's world and effect operations: objects and effects in and out of the zone and the
// managers, the draw order, picking, the locked target and the effects the client starts, and
// the in-game steps of the frame that use them.
#include "client/VXSimulationClientManager.h"

#include "client/VXClientFunctions.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "platform/Clock.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSkillUseHost.h"
#include "world/skills/VXSkillUse.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kMarkerHostile = 30003;  // the target shares no side with the actor
constexpr uint32_t kMarkerFriendly = 30005;
constexpr uint32_t kMarkerLayer = 6;
constexpr uint32_t kAttachedLayer = 2;
constexpr uint32_t kPreparedSkillProperty = 5201;
constexpr uint32_t kSideFlagsWord = 35;      // the target's sides, against the actor's word 184
constexpr uint32_t kGatherableState = 4;     // info word 36: attacking it means gathering
constexpr uint32_t kGridColour = 0xFF0000;
constexpr uint32_t kGridOpacity = 128;
constexpr uint32_t kUseSkillVariable = 1;    // #1 carries the skill to ClientUseSkill

bool IsPerformerClass(uint32_t cls) { return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC; }

// Players and non-player characters only: the zone and plain objects share the manager.
VXRecordPerformer* AsPerformer(VXSimulationObject* object) {
    return object && IsPerformerClass(object->GetClassId()) ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

uint32_t Word(VXRecordPerformer* performer, uint32_t word) {
    return performer && word < performer->WordCount() ? performer->Words()[word] : 0;
}

} // namespace

// ---- objects and effects ----

VXResult VXSimulationClientManager::RemoveWorldObject(uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (VXResult r = objects_.Find(id, &object); r != VX_OK)
        return r;
    // The client keeps pointers to both; removing them here would leave those dangling.
    if (object == zone_ || object == localActor_)
        return VX_E_BAD_ARG;
    // A lock on an object that is no more would keep its target box and its ring on screen.
    if (id == lockedTargetId_)
        ReleaseTarget();
    if (zone_) {
        if (object->GetType() == VX_OBJECT_PLAYER)
            zone_->RemovePlayerId(id);
        else if (object->GetType() == VX_OBJECT_NPC)
            zone_->RemoveNpcId(id);
        else
            zone_->RemoveChild(id);
    }
    if (VXRecordPerformer* performer = AsPerformer(object)) {
        if (uint32_t effect = performer->GetAttachedEffectId(); effect != 0) {
            performer->SetAttachedEffectId(0);
            RemoveEffectById(effect);
        }
    }
    objects_.Remove(id);
    delete object;
    if (nearestId_ == id)
        nearestId_ = 0;
    return VX_OK;
}

VXResult VXSimulationClientManager::AddEffect(VXEffectObject* effect) {
    if (!effect)
        return VX_E_BAD_ARG;
    return effects_.AddEffect(effect);
}

VXResult VXSimulationClientManager::RemoveEffectById(uint32_t id) {
    VXResult r = effects_.RemoveEffectById(id);
    if (r == VX_OK) {
        if (id == markerId_)
            markerId_ = 0;
        if (id == weatherId_)
            weatherId_ = 0;
    }
    return r;
}

VXResult VXSimulationClientManager::ClearWorld() {
    if (zone_) {
        // Visible objects leave the zone first, each with its attached effect.
        uint32_t count = 0;
        zone_->GetChildCount(&count);
        for (uint32_t i = count; i-- > 0;) {
            uint32_t id = 0;
            if (zone_->GetChild(i, &id) == VX_OK && (!localActor_ || id != localActor_->GetId()))
                RemoveWorldObject(id);
        }
    }
    DropWorld();
    localPlayerId_ = 0;
    return VX_OK;
}

VXResult VXSimulationClientManager::CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start,
                                                       uint32_t layer, uint32_t looping, uint32_t* effectId) {
    uint32_t id = 0;
    VXResult r = effects_.CreateEffectPlayer(objectId, animationId, start, int32_t(layer), looping != 0, &id);
    if (effectId)
        *effectId = r == VX_OK ? id : 0;
    return r;
}

VXResult VXSimulationClientManager::ReplaceObjectEffect(uint32_t objectId, uint32_t animationId, int32_t loopMode,
                                                        uint32_t* effectId) {
    VXSimulationObject* object = nullptr;
    if (objects_.Find(objectId, &object) != VX_OK)
        return VX_OK;
    VXRecordPerformer* performer = AsPerformer(object);
    if (!performer) {
        if (effectId)
            *effectId = 0;
        return VX_OK;
    }
    if (uint32_t old = performer->GetAttachedEffectId(); old != 0) {
        performer->SetAttachedEffectId(0);
        RemoveEffectById(old);
    }
    if (VXInfo::kAttachedAnimation < performer->WordCount())
        performer->Words()[VXInfo::kAttachedAnimation] = animationId;
    if (animationId != 0) {
        uint32_t id = 0;
        if (CreateEffectPlayer(objectId, animationId, -1, kAttachedLayer, loopMode == -1 ? 1 : 0, &id) == VX_OK)
            performer->SetAttachedEffectId(id);
    }
    if (effectId)
        *effectId = performer->GetAttachedEffectId();
    return VX_OK;
}

VXResult VXSimulationClientManager::UpdateSkillEffect(int32_t x, int32_t y, uint32_t animationId, int32_t loops) {
    return effects_.UpdateSkillEffect(localPlayerId_, x, y, animationId, loops);
}

VXResult VXSimulationClientManager::ShowChatBubble(uint32_t objectId, uint32_t durationMs, const VXChar* text) {
    return effects_.ShowChatBubble(objectId, durationMs, text ? text : u"");
}

VXResult VXSimulationClientManager::ShowNumberOverHead(uint32_t objectId, int32_t value, uint32_t delayMs,
                                                       int32_t direction, int32_t mode, int32_t style) {
    return effects_.ShowNumberOverHead(objectId, localPlayerId_, value, delayMs, direction, mode, style);
}

VXResult VXSimulationClientManager::StartSnow() {
    uint32_t id = 0;
    VXResult r = effects_.StartSnow(localPlayerId_, &id);
    if (r == VX_OK)
        weatherId_ = id;
    return r;
}

VXResult VXSimulationClientManager::StartRain() {
    uint32_t id = 0;
    VXResult r = effects_.StartRain(localPlayerId_, &id);
    if (r == VX_OK)
        weatherId_ = id;
    return r;
}

// ---- drawing order and picking ----

VXResult VXSimulationClientManager::BuildDrawOrder() {
    drawOrder_.clear();
    if (!zone_)
        return VX_OK;
    // The work vectors stay with the manager: a frame allocates nothing for its order.
    std::vector<VXDrawEntry>& entries = drawEntries_;
    entries.clear();
    drawObjects_.clear();
    uint32_t count = 0;
    zone_->GetChildCount(&count);
    entries.reserve(count + effects_.GetIds().size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        VXSimulationObject* object = nullptr;
        if (zone_->GetChild(i, &id) != VX_OK)
            continue;
        int32_t x = 0, y = 0;
        // A child the manager no longer holds keys 0; the culling takes it out this frame.
        if (objects_.Find(id, &object) == VX_OK)
            object->GetMapPosition(&x, &y);
        // The kind travels beside the id: an object id with bit 31 set stays an object.
        entries.push_back({y, id});
        drawObjects_.push_back(object);
    }
    const size_t objectCount = entries.size();
    effects_.AppendGroundEffects(&entries);
    const size_t n = entries.size();
    sortKeys_.resize(n);
    sortPlaces_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sortKeys_[i] = entries[i].key;
        sortPlaces_[i] = uint32_t(i);
    }
    // Equal keys keep the exchange sort's order: what overlaps what depends on it.
    drawSort_.Sort(sortKeys_.data(), sortPlaces_.data(), n);
    drawOrder_.resize(n);
    drawKinds_.resize(n);
    drawHints_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        drawOrder_[i] = entries[sortPlaces_[i]].entry;
        drawKinds_[i] = uint8_t(sortPlaces_[i] >= objectCount);
        drawHints_[i] = sortPlaces_[i] < objectCount ? drawObjects_[sortPlaces_[i]] : nullptr;
    }
    return VX_OK;
}

VXResult VXSimulationClientManager::PickObjectAt(int32_t x, int32_t y, uint32_t* hit, uint32_t* id) {
    uint32_t found = 0, foundId = 0;
    if (zone_) {
        int32_t left = 0, top = 0;
        zone_->GetViewOrigin(&left, &top);
        const int32_t mx = x + left, my = y + top;
        uint32_t count = 0;
        zone_->GetChildCount(&count);
        // The last in the zone's order is drawn on top, so it is asked first.
        for (uint32_t i = count; i-- > 0 && !found;) {
            uint32_t childId = 0;
            VXSimulationObject* object = nullptr;
            if (zone_->GetChild(i, &childId) != VX_OK || objects_.Find(childId, &object) != VX_OK)
                continue;
            uint32_t h = 0;
            if (object->HitTest(mx, my, &h) == VX_OK && h) {
                found = 1;
                foundId = childId;
            }
        }
    }
    if (hit)
        *hit = found;
    if (id)
        *id = foundId;
    return VX_OK;
}

VXResult VXSimulationClientManager::DrawGameGrid() {
    if (!backBuffer_)
        return VX_E_NOTHING;
    const int32_t bottom = screenHeight_ - 1, right = screenWidth_ - 1;
    for (int32_t x = 8; x <= screenWidth_; x += 16)
        backBuffer_->DrawLine(x, 0, x, bottom, kGridColour, GFX_DRAW_OPACITY, kGridOpacity);
    for (int32_t y = 4; y <= screenHeight_; y += 8)
        backBuffer_->DrawLine(0, y, right, y, kGridColour, GFX_DRAW_OPACITY, kGridOpacity);
    return VX_OK;
}

// ---- the locked target ----

VXResult VXSimulationClientManager::SetTarget(uint32_t id) {
    if (id == lockedTargetId_)
        return VX_OK;
    lockedTargetId_ = id;
    return SendWorldMessage(0x42003, 0, 0, 0);
}

void VXSimulationClientManager::ReleaseTarget() {
    const uint32_t previous = lockedTargetId_;
    lockedTargetId_ = 0;
    if (markerId_ != 0)
        RemoveEffectById(markerId_);
    markerId_ = 0;
    VXSimulationObject* old = nullptr;
    if (previous != 0 && objects_.Find(previous, &old) == VX_OK) {
        old->SetUserValue(0);
        if (AsPerformer(old))
            old->SetName(u"");
    }
}

VXResult VXSimulationClientManager::CastEffectOnTarget(uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (objects_.Find(id, &object) != VX_OK)
        return VX_OK;
    if (markerId_ != 0)
        RemoveEffectById(markerId_);
    markerId_ = 0;
    VXRecordPerformer* target = AsPerformer(object);
    if (!target)
        return VX_OK;
    uint32_t missing = 1;
    if (localActor_)
        localActor_->TestFlagMissing(Word(target, kSideFlagsWord), &missing);
    const uint32_t animation = missing ? kMarkerHostile : kMarkerFriendly;
    uint32_t effect = 0;
    VXResult r = CreateEffectPlayer(id, animation, -1, kMarkerLayer, 1, &effect);
    if (r == VX_OK)
        markerId_ = effect;
    return r;
}

VXResult VXSimulationClientManager::HandleTargetMessage(uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (VXResult r = objects_.Find(id, &object); r != VX_OK)
        return r;
    uint32_t visible = 0;
    object->IsVisible(&visible);
    if (!visible)
        return VX_E_BAD_ARG;
    // Only players and non-player characters are targets; the zone shares the manager.
    VXRecordPerformer* target = AsPerformer(object);
    if (!target)
        return VX_E_BAD_ARG;

    const uint32_t previous = lockedTargetId_;
    lockedTargetId_ = id;
    if (previous != 0 && previous != id) {
        // A previous target that has gone meanwhile is simply skipped.
        VXSimulationObject* old = nullptr;
        if (objects_.Find(previous, &old) == VX_OK) {
            old->SetUserValue(0);
            if (AsPerformer(old))
                old->SetName(u"");
        }
    }
    target->SetUserValue(1);
    target->SetName(target->RecordName().GetBuffer());
    SendWorldMessage(0x42003, 0, 0, 0);
    CastEffectOnTarget(id);

    if (!localActor_)
        return VX_OK;
    uint32_t* location = nullptr;
    uint32_t left = 0;
    const uint32_t skill =
        localActor_->GetFieldOffset(kPreparedSkillProperty, &location, &left) == VX_OK && location && left ? *location : 0;
    if (skill == 0)
        return VX_OK;
    const uint32_t now = platform::TickCount();
    const uint32_t elapsed = now - targetTick_;
    if (elapsed <= VX_CLIENT_TARGET_REPEAT_MS && previous == id)
        targetRepeat_ = 1;
    else if (elapsed > VX_CLIENT_TARGET_REPEAT_MS)
        targetRepeat_ = 0;
    targetTick_ = now;
    if (!targetRepeat_)
        return VX_OK;
    targetRepeat_ = 0;
    const VXResult checked = VXGetSkillUseHost().UseSkillOnTarget(localActor_, target, skill);
    // Every refusal stands but a gatherable's to the plain attack, which the gathering tick takes too.
    const bool gather = skill == VX_SKILL_PHYSICAL_ATTACK && RefusalLetsGather(target, checked);
    if (checked != VX_OK && checked != VX_E_SKILL_TOO_FAR && !gather)
        return VX_OK;
    if (skill == VX_SKILL_PHYSICAL_ATTACK) {
        const uint32_t posture = Word(target, VXInfo::kState) == kGatherableState ? VX_POSTURE_GATHERING
                                                                                   : VX_POSTURE_ATTACKING;
        localActor_->SetPosture(posture);
        if (VXInfo::kTarget < localActor_->WordCount())
            localActor_->Words()[VXInfo::kTarget] = id;
        SendWorldMessage(0x42000, 0, 0, 0);
    } else {
        globals_[kUseSkillVariable].SetInteger(int32_t(skill));
        VXClientFunctions()[0].function(0, nullptr);
    }
    return VX_OK;
}

// ---- the state frame ----

VXResult VXSimulationClientManager::SendStateFrame() {
    if (!inGame_ || !zone_ || !localActor_)
        return VX_E_NOT_FOUND;
    int32_t x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
    localActor_->GetMapPosition(&x, &y);
    localActor_->GetMapRect(&left, &top, &right, &bottom);
    std::vector<uint32_t> ids;
    uint32_t count = 0;
    zone_->GetChildCount(&count);
    for (uint32_t i = 0; i < count && ids.size() < VX_CLIENT_STATE_MAX_IDS; ++i) {
        uint32_t id = 0;
        if (zone_->GetChild(i, &id) == VX_OK && id != localPlayerId_)
            ids.push_back(id);
    }
    VXByteWriter w;
    w.Bytes().reserve(32 + 4 * ids.size());
    w.U32(localPlayerId_);
    w.U32(uint32_t(x));
    w.U32(uint32_t(y));
    w.U32(uint32_t(left));
    w.U32(uint32_t(right));
    w.U32(uint32_t(top));
    w.U32(uint32_t(bottom));
    w.U32(uint32_t(ids.size()));
    for (uint32_t id : ids)
        w.U32(id);
    return SendFrame(VX_NET_CHANNEL_GAME, 0x42008, w.Bytes(), VXRepeatRule::Thin);
}

// ---- the world's part of a frame ----

void VXSimulationClientManager::UpdateWorld() {
    BuildDrawOrder();
    zone_->Step();
    uint32_t count = 0;
    zone_->GetChildCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        VXSimulationObject* object = nullptr;
        if (zone_->GetChild(i, &id) == VX_OK && objects_.Find(id, &object) == VX_OK)
            object->Step();
    }
    if (frameCounter_ % 10 == 0)
        FindNearestObject();
    zone_->UpdateCamera();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    zone_->GetLoadedMapRect(&left, &top, &right, &bottom);
    localActor_->SetMapRect(left, top, right, bottom);
    if (config_.drawWorld)
        DrawWorld();
    if (config_.showGameGrid)
        DrawGameGrid();
    zone_->OnTick();
    // A tick may end the world (a message it sends cannot, but a script could): ask again.
    if (!InWorld())
        return;
    localActor_->OnTick();
    if (!InWorld())
        return;
    CullObjects();
    effects_.DrawOtherEffects();
    // Markers and weather that finished are gone from the effects: forget them too.
    if (markerId_ && !effects_.Find(markerId_))
        markerId_ = 0;
    if (weatherId_ && !effects_.Find(weatherId_))
        weatherId_ = 0;
}

void VXSimulationClientManager::FindNearestObject() {
    int32_t x = 0, y = 0;
    localActor_->GetMapPosition(&x, &y);
    const uint32_t self = localActor_->GetId();
    uint32_t best = 0;
    int64_t bestDistance = 0;
    uint32_t count = 0;
    zone_->GetChildCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        VXSimulationObject* object = nullptr;
        if (zone_->GetChild(i, &id) != VX_OK || id == self || objects_.Find(id, &object) != VX_OK)
            continue;
        int32_t ox = 0, oy = 0;
        object->GetMapPosition(&ox, &oy);
        const int64_t distance = std::llabs(int64_t(ox) - x) + std::llabs(int64_t(oy) - y);
        // Ties keep the earlier child.
        if (best == 0 || distance < bestDistance) {
            best = id;
            bestDistance = distance;
        }
    }
    nearestId_ = best;
}

void VXSimulationClientManager::DrawWorld() {
    zone_->Update();
    for (size_t i = 0; i < drawOrder_.size(); ++i) {
        const uint32_t entry = drawOrder_[i];
        if (drawKinds_[i]) {
            RemoveOrDrawGround(entry);
            continue;
        }
        // The objects are far apart in memory: ask for one a few places on while this one draws.
        // Only a hint (an object the steps removed is never used through it): the look-up
        // below decides.
        if (i + 4 < drawHints_.size() && drawHints_[i + 4])
            __builtin_prefetch(drawHints_[i + 4]);
        VXSimulationObject* object = nullptr;
        if (objects_.Find(entry, &object) == VX_OK)
            object->Update();
    }
}

void VXSimulationClientManager::RemoveOrDrawGround(uint32_t entry) {
    const uint32_t id = entry & ~VX_DRAW_ORDER_EFFECT;
    VXEffectObject* effect = effects_.Find(id);
    if (!effect)
        return;
    if (effect->GetStatus() == VX_EFFECT_FINISHED)
        RemoveEffectById(id);
    else
        effect->Draw();
}

void VXSimulationClientManager::CullObjects() {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    zone_->GetLoadedMapRect(&left, &top, &right, &bottom);
    const uint32_t self = localActor_->GetId();
    uint32_t count = 0;
    zone_->GetChildCount(&count);
    for (uint32_t i = 0; i < count;) {
        uint32_t id = 0;
        VXSimulationObject* object = nullptr;
        if (zone_->GetChild(i, &id) != VX_OK || id == self) {
            ++i;
            continue;
        }
        if (objects_.Find(id, &object) != VX_OK) {
            zone_->RemoveChild(id);
        } else {
            int32_t x = 0, y = 0;
            object->GetMapPosition(&x, &y);
            if (left <= x && x <= right && top <= y && y <= bottom) {
                ++i;
                continue;
            }
            const bool locked = id == lockedTargetId_;
            if (RemoveWorldObject(id) != VX_OK) {
                ++i;
                continue;
            }
            if (locked)
                SendWorldMessage(0x42003, 0, 0, 0); // the removal let go of the lock
        }
        // The same index holds the next child now.
        uint32_t after = 0;
        zone_->GetChildCount(&after);
        if (after >= count)
            ++i; // nothing left the list: move on rather than look at it again forever
        count = after;
    }
}

void VXSimulationClientManager::SendWorldState() {
    int32_t action = 0;
    localActor_->GetAction(&action);
    const bool moving = action == int32_t(VX_ACTION_WALK) || action == int32_t(VX_ACTION_RUN);
    if (moving && frameCounter_ % 10 == 0) {
        int32_t x = 0, y = 0;
        localActor_->GetMapPosition(&x, &y);
        // Progress on the way: the next report, or the state frame, says the same and more.
        SendWorldMessage(0x42004, uint32_t(x), uint32_t(y), 0, VXRepeatRule::Thin);
    }
    if (frameTick_ - lastStateTick_ > 1000) {
        if (config_.clientType == 3)
            SendLogonMessage(0x41012, 0, 0, 0, VXRepeatRule::Thin);
        SendStateFrame();
        lastStateTick_ = frameTick_;
    }
}
