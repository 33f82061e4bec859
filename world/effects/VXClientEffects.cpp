/*
 * Creates, draws and deletes the client's effects. Each creation method sets up an effect and
 * passes it to Register, which gives it an identifier and enters it in both the manager's map, for
 * lookup, and ids_, for order. In a frame, AppendGroundEffects supplies sort entries that come
 * back one by one through VisitGroundEffect, while DrawOtherEffects walks the remaining effects.
 * Finished effects are deleted when their turn to draw comes, so an effect that gets no turn stays
 * held.
 */
#include "world/effects/VXClientEffects.h"

#include "world/VXEffectResourceManager.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/effects/VXEffectWeather.h"
#include "world/effects/VXOverheadEffects.h"

#include <algorithm>
#include <memory>

// The manager holds bare pointers and deletes nothing, so the effects have to be deleted here.
VXClientEffects::~VXClientEffects() { ClearEffects(); }

VXResult VXClientEffects::Init() { return manager_.Init(); }

VXEffectObject* VXClientEffects::Find(uint32_t id) const {
    VXEffectObject* effect = nullptr;
    return manager_.Find(id, &effect) == VX_OK ? effect : nullptr;
}

VXResult VXClientEffects::AddEffect(VXEffectObject* effect) {
    // The manager goes first because it can refuse; a refused effect then never reaches ids_ and
    // still belongs to the caller.
    VXResult result = manager_.Add(effect);
    if (result != VX_OK)
        return result;
    ids_.push_back(effect->GetId());
    return VX_OK;
}

VXResult VXClientEffects::RemoveEffectById(uint32_t id) {
    // The identifier leaves the list even if the manager does not know it, so a stale entry is
    // dropped although the call returns an error.
    auto at = std::find(ids_.begin(), ids_.end(), id);
    if (at != ids_.end())
        ids_.erase(at);
    VXEffectObject* effect = nullptr;
    // The pointer is fetched before Remove, since afterwards the map can no longer supply it for
    // the delete.
    VXResult result = manager_.Find(id, &effect);
    if (result != VX_OK)
        return result;
    manager_.Remove(id);
    delete effect;
    return VX_OK;
}

void VXClientEffects::ClearEffects() {
    uint32_t id = 0;
    VXIdHashMap::Value value = 0;
    // The pointers are copied out first because Clear empties the map that holds them. Deleting
    // only after that means the map never refers to a deleted effect.
    std::vector<VXEffectObject*> held;
    for (VXResult r = manager_.GetMap().First(&id, &value); r == VX_OK; r = manager_.GetMap().Next(&id, &value))
        held.push_back(reinterpret_cast<VXEffectObject*>(value));
    manager_.Clear();
    for (VXEffectObject* effect : held)
        delete effect;
    ids_.clear();
}

void VXClientEffects::AppendGroundEffects(std::vector<VXDrawEntry>* out) {
    for (uint32_t id : ids_) {
        VXEffectObject* effect = Find(id);
        if (!effect || effect->GetClassId() != VX_CLASS_GROUND_EFFECT)
            continue;
        int32_t x = 0, y = 0;
        // An effect whose object is gone keys 0: it is removed at its turn.
        if (effect->GetSortPoint(&x, &y) != VX_OK)
            y = 0;
        // NewId hands out 31-bit identifiers, so the top bit is free to mark an effect: identifier
        // 0x12 becomes entry 0x80000012. VisitGroundEffect masks the bit off again before its
        // lookup.
        out->push_back({y, id | VX_DRAW_ORDER_EFFECT});
    }
}

// The effect may be deleted in here, so a caller must not use the pointer afterwards.
VXResult VXClientEffects::Visit(VXEffectObject* effect) {
    if (effect->GetStatus() == VX_EFFECT_FINISHED)
        return RemoveEffectById(effect->GetId());
    return effect->Draw();
}

VXResult VXClientEffects::VisitGroundEffect(uint32_t id) {
    // The effect can have been removed between building the draw order and its turn, hence the
    // lookup by identifier instead of a kept pointer.
    VXEffectObject* effect = Find(id & ~VX_DRAW_ORDER_EFFECT);
    if (!effect)
        return VX_E_NOT_FOUND;
    return Visit(effect);
}

void VXClientEffects::DrawOtherEffects() {
    // A removal shortens the list under the walk; the same index is looked at again then.
    for (size_t i = 0; i < ids_.size();) {
        // Copied out of the vector because RemoveEffectById erases that element while still
        // working with the identifier.
        uint32_t id = ids_[i];
        VXEffectObject* effect = Find(id);
        if (!effect) {
            ++i;
            continue;
        }
        if (effect->GetClassId() == VX_CLASS_GROUND_EFFECT) {
            ++i;
            continue;
        }
        if (effect->GetStatus() == VX_EFFECT_FINISHED) {
            RemoveEffectById(id);
            continue;
        }
        effect->Draw();
        ++i;
    }
}

// Takes ownership in every case: an effect the manager refuses is deleted here, so callers return
// the result and never touch the pointer again. effectId is written only on success.
VXResult VXClientEffects::Register(VXEffectObject* effect, uint32_t* effectId) {
    effect->SetId(manager_.NewId());
    VXResult result = AddEffect(effect);
    if (result != VX_OK) {
        delete effect;
        return result;
    }
    if (effectId)
        *effectId = effect->GetId();
    return VX_OK;
}

VXResult VXClientEffects::CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, int32_t layer,
                                             bool looping, uint32_t* effectId) {
    VXResult result = VX_OK;
    auto* player = VXNewInitialised<VXEffectPlayer>(&result);
    if (!player)
        return VX_E_OUT_OF_MEMORY;
    player->BindToObject(objectId);
    player->PlayAt(resources_, animationId, start, layer);
    // The surface is chosen once, at creation. A later SetZoneSurface does not reach players
    // already made, and without a zone surface they draw on the back buffer.
    player->SetTarget(zoneSurface_ ? zoneSurface_ : backBuffer_);
    // A count of -1 stands for endless looping, 1 for a single run.
    player->SetLoops(looping ? -1 : 1);
    return Register(player, effectId);
}

// Each call makes a new player; none that is already running is looked up or changed.
VXResult VXClientEffects::UpdateSkillEffect(uint32_t localPlayerId, int32_t x, int32_t y, uint32_t animationId,
                                            int32_t loops, uint32_t* effectId) {
    VXResult result = VX_OK;
    auto* player = VXNewInitialised<VXEffectPlayer>(&result);
    if (!player)
        return VX_E_OUT_OF_MEMORY;
    player->BindToObject(localPlayerId);
    player->SetFixedPoint(x, y);
    player->PlayAt(resources_, animationId, -1, VX_LAYER_FIXED_POINT);
    player->SetTarget(zoneSurface_ ? zoneSurface_ : backBuffer_);
    player->SetLoops(loops);
    return Register(player, effectId);
}

VXResult VXClientEffects::ShowChatBubble(uint32_t objectId, uint32_t durationMs, const VXChar* text,
                                         uint32_t* effectId) {
    // The cast relies on the factory's row for this class identifier building exactly this type.
    auto* bubble = static_cast<VXHubbleBubbleBox*>(VXCreateEffectObject(VX_CLASS_BUBBLE_BOX));
    if (!bubble)
        return VX_E_OUT_OF_MEMORY;
    bubble->SetTarget(backBuffer_);
    if (bubble->Setup(resources_) != VX_OK) {
        // The bubble is not registered yet, so this method still has to delete it. Any Setup error
        // is reported as lack of memory.
        delete bubble;
        return VX_E_OUT_OF_MEMORY;
    }
    bubble->SetStyle(1, 1, 32, 8);
    bubble->SetDuration(durationMs);
    bubble->SetParam(1, 0xFFFFFF);
    bubble->SetTextParam(3, text);
    bubble->BindToObject(objectId);
    return Register(bubble, effectId);
}

// Mode 2 is tested before style and wins over it. With the bytes in blue, green, red order, value
// 5 in mode 2 gives 0xEB3232, a blue, and style 1 in another mode gives pure green; other styles
// give dark red whatever the value.
uint32_t VXClientEffects::NumberColour(int32_t value, int32_t mode, int32_t style) {
    if (mode == 2)
        return value < 1 ? 0x843C33 : 0xEB3232;
    if (style == 1)
        return value < 1 ? 0x19E6FF : 0x00FF00;
    return 0x00009B;
}

VXResult VXClientEffects::ShowNumberOverHead(uint32_t objectId, uint32_t localPlayerId, int32_t value,
                                             uint32_t delayMs, int32_t direction, int32_t mode, int32_t style,
                                             uint32_t* effectId) {
    // This counts as success but leaves effectId unwritten, so a caller that reads it must set it
    // beforehand.
    if (mode == 2 && value < 1)
        return VX_OK;
    VXSimulationObjectManager* objects = VXGetScriptDataHost().GetObjectManager();
    VXSimulationObject* object = nullptr;
    if (!objects)
        return VX_E_NOT_FOUND;
    // The lookup only proves that the object exists; the number itself is bound by identifier
    // further down.
    VXResult result = objects->Find(objectId, &object);
    if (result != VX_OK)
        return result;
    auto* number = new (std::nothrow) VXNumOverHead;
    if (!number)
        return VX_E_OUT_OF_MEMORY;
    number->SetSource(resources_);
    number->SetTarget(backBuffer_);
    number->SetNumber(value, direction);
    number->SetDuration(delayMs);
    number->SetColor(1, NumberColour(value, mode, style));
    number->BindTo(objectId, localPlayerId);
    number->SetFrames(1);
    return Register(number, effectId);
}

namespace {

// A template because SetSource is not part of the VXEffectObject interface, so the concrete
// weather type is needed.
template <class Weather>
void StartWeather(uint32_t localPlayerId, VXEffectResourceManager* resources, VXSurfaceHolder* backBuffer,
                  int32_t width, int32_t height, Weather* weather) {
    weather->BindToObject(localPlayerId);
    weather->SetSource(resources);
    weather->SetTarget(backBuffer);
    // Weather covers the view.
    weather->SetSize(width, height);
    weather->SetParam(1, 200);
    weather->SetParam(2, 2);
}

} // namespace

VXResult VXClientEffects::StartRain(uint32_t localPlayerId, uint32_t* effectId) {
    VXResult result = VX_OK;
    auto* rain = VXNewInitialised<VXEffectRain>(&result);
    if (!rain)
        return VX_E_OUT_OF_MEMORY;
    // The screen size is read at this moment; a later SetScreenSize does not resize weather
    // already started.
    StartWeather(localPlayerId, resources_, backBuffer_, screenWidth_, screenHeight_, rain);
    return Register(rain, effectId);
}

VXResult VXClientEffects::StartSnow(uint32_t localPlayerId, uint32_t* effectId) {
    VXResult result = VX_OK;
    auto* snow = VXNewInitialised<VXEffectSnow>(&result);
    if (!snow)
        return VX_E_OUT_OF_MEMORY;
    StartWeather(localPlayerId, resources_, backBuffer_, screenWidth_, screenHeight_, snow);
    return Register(snow, effectId);
}
