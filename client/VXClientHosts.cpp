/*
 * Three adapter classes let the user interface, the script engine and the script data references
 * reach the running client without holding its state themselves. Most calls pass straight through
 * to client_ or to a free function of the world code, and what is added here is mainly guarding:
 * in-game checks, range checks, and null text turned into empty text. Data reads and writes from
 * the interface and from scripts go through the VXScriptData functions. The script globals are one
 * array owned by the client, which all three classes reach.
 */
#include "client/VXClientHosts.h"

#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "core/VXText.h"
#include "core/VXTypes.h"
#include "ui/controls/VXAnimPlayer.h"
#include "world/VXClientZone.h"
#include "world/VXEffectResourceManager.h"
#include "world/VXRecordPerformer.h"
#include "world/effects/VXEffectObject.h"
#include "world/skills/VXSkillUse.h"

// Returns a pointer into the client's own array, so writing through it changes the global itself.
// Any other kind of reference, or an index at or past VX_SCRIPT_GLOBAL_COUNT, gives null, which
// callers use to tell a global from the other kinds.
VXMsgParam* VXClientGlobalOf(VXSimulationClientManager& client, const VXScriptDataRef& ref) {
    if (ref.kind != VX_DATAREF_GLOBAL || ref.propertyId >= VX_SCRIPT_GLOBAL_COUNT)
        return nullptr;
    return &client.GetScriptGlobals()[ref.propertyId];
}

// ---- user interface ----

void VXClientUIHost::PostEvent(VXEvent* event) { client_.PostEvent(event); }

// On failure the text is emptied as well as false returned, so a caller that ignores the result
// shows nothing rather than an old string.
bool VXClientUIHost::GetClientString(uint32_t stringId, VXString* text) {
    const VXChar* found = nullptr;
    if (client_.GetStringManager().GetString(stringId, &found) != VX_OK || !found) {
        *text = u"";
        return false;
    }
    *text = found;
    return true;
}

void VXClientUIHost::PlayPageMusic(uint32_t musicId, uint32_t volume, uint32_t loop) {
    client_.PlayMusic(musicId, volume, loop);
}

void VXClientUIHost::PlayUISound(uint32_t soundId) { StartUISound(soundId); }

// Returns the handle that StopUISound takes, or 0 when the sound could not be started. PlayUISound
// comes through here too and drops the handle, so a sound started that way cannot be stopped by
// its caller.
uint32_t VXClientUIHost::StartUISound(uint32_t soundId) {
    uint32_t handle = 0;
    // A control's sounds play at a quarter of unity, as every animation's frame sounds do.
    if (client_.PlaySoundFile(soundId, 0, &handle, 0, VX_UI_SOUND_VOLUME, 0) != VX_OK)
        return 0;
    return handle;
}

void VXClientUIHost::StopUISound(uint32_t handle) { client_.StopSound(handle); }

VXParamTable* VXClientUIHost::GetParamTable(uint32_t index) { return client_.GetParamTable(index); }

void VXClientUIHost::ClearParamTable(uint32_t index) { client_.ClearParamTable(index); }

VXResult VXClientUIHost::GetDataInteger(VXScriptDataRef& ref, int32_t* value) {
    return VXScriptDataGetInteger(ref, value);
}

// The pointer handed out is the buffer of the member text_, which the next call rewrites. A caller
// that needs the text for longer must copy it.
VXResult VXClientUIHost::GetDataString(VXScriptDataRef& ref, const VXChar** text) {
    // A bound control shows a global's number as text, or the client string it names.
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    int32_t number = 0;
    if (global && global->GetInteger(&number)) {
        // With a string base of 1000, a global holding 5 shows client string 1005; with a base of
        // 0 it shows the text "5". The sum is unsigned and wraps, so -1 with base 1000 gives 999.
        if (ref.stringBase != 0) {
            if (!GetClientString(static_cast<uint32_t>(number) + ref.stringBase, &text_))
                return VX_E_NOT_FOUND;
        } else {
            text_.Format(u"%d", number);
        }
    } else {
        // text_ still holds the result of the previous call, so it is cleared before the read.
        text_ = u"";
        VXResult r = VXScriptDataGetString(ref, &text_);
        if (r != VX_OK)
            return r;
        // A global that holds no text leaves nothing to show.
        if (global && global->GetType() != VX_PARAM_STRING)
            return VX_E_NOT_FOUND;
    }
    *text = text_.GetBuffer();
    return VX_OK;
}

VXResult VXClientUIHost::SetDataInteger(VXScriptDataRef& ref, int32_t value) {
    return VXScriptDataSetInteger(ref, value);
}

uint32_t VXClientUIHost::GetLockedTargetId() { return client_.IsInGame() ? client_.GetLockedTarget() : 0; }

// The state is zeroed first, so each failure leaves 0 in it. Only actors and NPCs are answered; an
// object of another class counts as not found even though it exists.
VXResult VXClientUIHost::GetObjectState(uint32_t objectId, uint32_t* state) {
    *state = 0;
    VXSimulationObject* object = nullptr;
    // The in-game test comes first, so the object manager is not searched outside a game.
    if (!client_.IsInGame() || client_.GetObjectManager().Find(objectId, &object) != VX_OK)
        return VX_E_NOT_FOUND;
    const uint32_t cls = object->GetClassId();
    if (cls != VX_CLASS_ACTOR && cls != VX_CLASS_NPC)
        return VX_E_NOT_FOUND;
    *state = VXClientInfoWord(object, VXInfo::kPosture);
    return VX_OK;
}

bool VXClientUIHost::IsSoftKeyboardOn() { return client_.GetConfig().softKeyboard != 0; }

VXMsgParam* VXClientUIHost::GetSharedEventArgument() { return client_.GetSharedEventArgument(); }

void VXClientUIHost::GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) {
    client_.GetItemCooldown(startTick, durationMs);
}

void VXClientUIHost::SetItemCooldown(uint32_t startTick, uint32_t durationMs) {
    client_.SetItemCooldown(startTick, durationMs);
}

namespace {

VXZoneMarker AsZoneMarker(const VXZoneMarkerEntry& e) {
    VXZoneMarker m;
    m.objectId = e.objectId;
    m.x = int32_t(e.x);
    m.y = int32_t(e.y);
    m.kind = e.kind;
    m.subKind = e.subKind;
    m.name = e.name;
    return m;
}

} // namespace

// All or nothing: 7 sets the three lowest bits together, and without a game or a zone none is set.
uint32_t VXClientUIHost::GetZoneInfoFlags() { return client_.IsInGame() && client_.GetZone() ? 7 : 0; }

void VXClientUIHost::CollectZoneMarkers(std::vector<VXZoneMarker>* markers) {
    markers->clear();
    uint32_t count = 0;
    std::unique_ptr<VXZoneMarkerEntry[]> entries;
    // The leading :: selects the free function; the member of the same name would otherwise hide
    // it. The array it fills belongs to entries and is freed on return, so each entry is converted
    // into the caller's vector first.
    if (::CollectZoneMarkers(&count, &entries) != VX_OK)
        return;
    for (uint32_t i = 0; i < count; ++i)
        markers->push_back(AsZoneMarker(entries[i]));
}

void VXClientUIHost::CollectZonePlayers(std::vector<VXZoneMarker>* players) {
    players->clear();
    for (const VXZoneMarkerEntry& e : ::CollectZonePlayers())
        players->push_back(AsZoneMarker(e));
}

// When this returns false the caller's marker is left untouched, so it must not be read.
bool VXClientUIHost::GetLocalPlayerMarker(VXZoneMarker* marker) {
    VXZoneMarkerEntry entry;
    if (!client_.IsInGame() || !::LocalPlayerMarker(&entry))
        return false;
    *marker = AsZoneMarker(entry);
    return true;
}

VXAnimationSource* VXClientUIHost::GetEffectAnimations() { return client_.GetEffectResourceManager(); }

bool VXClientUIHost::KeysGoToWorld() { return client_.IsKeyWalkOn(); }

uint32_t VXClientUIHost::GetLocalPlayerId() {
    VXActor* actor = client_.IsInGame() ? client_.GetLocalActor() : nullptr;
    return actor ? actor->GetId() : 0;
}

// Without the leading :: this would call itself without end.
uint32_t VXClientUIHost::GetGridSkillIconId(uint32_t packed) { return ::GetGridSkillIconId(packed); }

void VXClientUIHost::ShowSkillError(uint32_t code) { SkillErrorMessage(code); }

bool VXClientUIHost::GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id) {
    return ::GetQuickBarEntry(index, kind, id);
}

// Both outputs are written whatever the answer, so the delay can be read even when false is
// returned.
bool VXClientUIHost::QueryItemUse(uint32_t id, uint32_t* delayMs, int32_t* count) {
    uint32_t cooldown = 0, flag = 0;
    const uint32_t usable = UseSkillFromGrid(id, &cooldown, &flag);
    *delayMs = cooldown;
    *count = int32_t(flag);
    return usable != 0;
}

void VXClientUIHost::StartUseDelay(uint32_t id, uint32_t delayMs) { ::StartGridItemCooldown(id, delayMs); }

void VXClientUIHost::GetPerformerSlotIcon(uint32_t who, uint32_t slot, uint32_t* icon, uint32_t* value) {
    ::GetPerformerSlotIcon(who, slot, icon, value);
}

// ---- script engine ----

VXMsgParam* VXClientScriptHost::GetScriptGlobals() { return client_.GetScriptGlobals(); }

void VXClientScriptHost::PostEvent(VXEvent* event) { client_.PostEvent(event); }

// False means there is no such control, and text is then unchanged. A control without text still
// succeeds, with an empty string.
bool VXClientScriptHost::GetUIText(uint32_t controlId, VXString* text) {
    VXUIObject* control = client_.GetUIManager().FindControl(controlId);
    if (!control)
        return false;
    const VXChar* current = control->GetText();
    *text = current ? current : u"";
    return true;
}

bool VXClientScriptHost::SetUIText(uint32_t controlId, const VXChar* text) {
    VXUIObject* control = client_.GetUIManager().FindControl(controlId);
    if (!control)
        return false;
    control->SetText(text ? text : u"");
    return true;
}

// Resolving happens on a local copy, so the caller's reference stays as it was and is resolved
// afresh on its next use.
VXResult VXClientScriptHost::SetDataInteger(const VXScriptDataRef& ref, int32_t value) {
    VXScriptDataRef resolved = ref; // kinds 1-3 write the resolved id back
    return VXScriptDataSetInteger(resolved, value);
}

VXResult VXClientScriptHost::SetDataString(const VXScriptDataRef& ref, const VXChar* text) {
    VXScriptDataRef resolved = ref;
    return VXScriptDataSetString(resolved, text ? text : u"");
}

// ---- script data references ----

VXSimulationObjectManager* VXClientDataHost::GetObjectManager() { return &client_.GetObjectManager(); }

// Without a local actor the id is set to 0 and the call fails, so both signs agree.
VXResult VXClientDataHost::GetLocalActorId(uint32_t* id) {
    VXActor* actor = client_.GetLocalActor();
    *id = actor ? actor->GetId() : 0;
    return actor ? VX_OK : VX_E_NOT_FOUND;
}

uint32_t VXClientDataHost::GetLockedTargetId() { return client_.IsInGame() ? client_.GetLockedTarget() : 0; }

VXResult VXClientDataHost::GetZoneId(uint32_t* id) {
    VXClientZone* zone = client_.GetZone();
    *id = zone ? zone->GetId() : 0;
    return zone ? VX_OK : VX_E_NOT_FOUND;
}

// The range check guards the array access: valid numbers run from 0 to VX_SCRIPT_GLOBAL_COUNT - 1,
// and others give null.
VXMsgParam* VXClientDataHost::GetGlobal(uint32_t n) {
    return n < VX_SCRIPT_GLOBAL_COUNT ? &client_.GetScriptGlobals()[n] : nullptr;
}

bool VXClientDataHost::GetClientString(uint32_t stringId, VXString* text) {
    return client_.GetUIHost().GetClientString(stringId, text);
}

// Indexes 0 to 2 are accepted; 3 and above give null without asking the client.
VXSurfaceHolder* VXClientDataHost::GetWorkSurface(uint32_t index) {
    return index < 3 ? client_.GetWorkSurface(int(index)) : nullptr;
}

bool VXClientDataHost::ShowGameGrid() { return client_.GetConfig().showGameGrid != 0; }

// Nothing is sent unless the client is in a game and has a local actor. SendSkillUseRequest keeps
// the same rule.
VXResult VXClientDataHost::SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
    if (!client_.IsInGame() || !client_.GetLocalActor())
        return VX_E_NOT_FOUND;
    return client_.SendWorldMessage(id, a, b, c);
}

void VXClientDataHost::ShowInfoMessage(const VXChar* text) { client_.GetUIManager().ShowInfoMessage(text); }

uint32_t VXClientDataHost::NextRandom() { return client_.GetRandom().Next(); }

VXResult VXClientDataHost::SendSkillUseRequest(const VXSkillUseRequest& request) {
    if (!client_.IsInGame() || !client_.GetLocalActor())
        return VX_E_NOT_FOUND;
    return client_.SendMessage45000(VX_MSG_SKILL_USE, request);
}

void VXClientDataHost::StartGridItemCooldown(uint32_t skillId, uint32_t ms) { ::StartGridItemCooldown(skillId, ms); }

void VXClientDataHost::StopGridItemCooldown(uint32_t skillId) { ::StopGridItemCooldown(skillId); }

// The caller may pass null for effectId. The client therefore always gets a local variable to
// fill, and a failed call reports 0 instead of whatever was left there.
VXResult VXClientDataHost::CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t direction,
                                              uint32_t layer, uint32_t looping, uint32_t* effectId) {
    uint32_t id = 0;
    const VXResult r = client_.CreateEffectPlayer(objectId, animationId, direction, layer, looping, &id);
    if (effectId)
        *effectId = r == VX_OK ? id : 0;
    return r;
}

VXAnimationSource* VXClientDataHost::GetEffectAnimations() { return client_.GetEffectResourceManager(); }

VXResult VXClientDataHost::CreateEffectAtPoint(int32_t x, int32_t y, uint32_t animationId, uint32_t,
                                               uint32_t* effectId) {
    if (effectId)
        *effectId = 0;
    return client_.UpdateSkillEffect(x, y, animationId, 1);
}

VXResult VXClientDataHost::RemoveEffectById(uint32_t effectId) { return client_.RemoveEffectById(effectId); }

VXResult VXClientDataHost::AddEffect(VXEffectObject* effect) {
    if (!effect)
        return VX_E_BAD_ARG;
    // The drawing target and a new id are set before the effect is handed over, so AddEffect
    // receives it with both in place.
    effect->SetTarget(client_.GetBackBuffer());
    effect->SetId(client_.GetEffects().GetManager().NewId());
    return client_.AddEffect(effect);
}
