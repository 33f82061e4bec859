// The client's side of the services the user interface and the script engine ask of the program
// around them. Both forward to the one client manager; what belongs to the world (objects, the
// locked target) answers "none" while no world exists.
#pragma once

#include "script/VXScriptHost.h"
#include "ui/VXUIHost.h"
#include "world/VXScriptData.h"

class VXSimulationClientManager;

class VXClientUIHost : public VXUINullHost {
public:
    explicit VXClientUIHost(VXSimulationClientManager& client) : client_(client) {}

    void PostEvent(VXEvent* event) override;
    bool GetClientString(uint32_t stringId, VXString* text) override;
    void PlayPageMusic(uint32_t musicId, uint32_t volume, uint32_t loop) override;
    void PlayUISound(uint32_t soundId) override;
    uint32_t StartUISound(uint32_t soundId) override;
    void StopUISound(uint32_t handle) override;
    VXParamTable* GetParamTable(uint32_t index) override;
    void ClearParamTable(uint32_t index) override;
    VXResult GetDataInteger(VXScriptDataRef& ref, int32_t* value) override;
    VXResult GetDataString(VXScriptDataRef& ref, const VXChar** text) override;
    VXResult SetDataInteger(VXScriptDataRef& ref, int32_t value) override;
    // The locked target in game, 0 out of game.
    uint32_t GetLockedTargetId() override;
    // A performer's state word (53, 3 when dead); VX_E_NOT_FOUND for anything else.
    VXResult GetObjectState(uint32_t objectId, uint32_t* state) override;
    bool IsSoftKeyboardOn() override;
    VXMsgParam* GetSharedEventArgument() override;
    void GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) override;
    void SetItemCooldown(uint32_t startTick, uint32_t durationMs) override;
    // The small map: every marker flag while a zone is current (no record of the zone carries
    // them), the markers among the zone's visible objects, and the other players there.
    uint32_t GetZoneInfoFlags() override;
    void CollectZoneMarkers(std::vector<VXZoneMarker>* markers) override;
    void CollectZonePlayers(std::vector<VXZoneMarker>* players) override;
    // The tip's frame pieces come from the client's effect animations.
    VXAnimationSource* GetEffectAnimations() override;
    // The local actor's id in game, 0 out of game.
    uint32_t GetLocalPlayerId() override;
    bool GetLocalPlayerMarker(VXZoneMarker* marker) override;
    // While walking by keys is on, every key goes to the walk.
    bool KeysGoToWorld() override;
    // The skill table's icon of a grid slot's skill, and skill errors on the information line.
    uint32_t GetGridSkillIconId(uint32_t packed) override;
    void ShowSkillError(uint32_t code) override;
    // A grid slot's use goes through the client's skill use (UseSkillFromGrid: the answer's
    // cooldown is the delay, its flag the count), its delay through the grid cooldowns; the
    // quick-bar entries are the script's globals 170-187. The draw's cooldown request keeps the
    // default: the slot takes nothing from an answer.
    bool GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id) override;
    bool QueryItemUse(uint32_t id, uint32_t* delayMs, int32_t* count) override;
    void StartUseDelay(uint32_t id, uint32_t delayMs) override;
    void GetPerformerSlotIcon(uint32_t who, uint32_t slot, uint32_t* icon, uint32_t* value) override;

private:
    VXSimulationClientManager& client_;
    // The text a string read hands out; valid until the next call.
    VXString text_;
};

class VXClientScriptHost : public VXScriptHost {
public:
    explicit VXClientScriptHost(VXSimulationClientManager& client) : client_(client) {}

    VXMsgParam* GetScriptGlobals() override;
    void PostEvent(VXEvent* event) override;
    bool GetUIText(uint32_t controlId, VXString* text) override;
    bool SetUIText(uint32_t controlId, const VXChar* text) override;
    VXResult SetDataInteger(const VXScriptDataRef& ref, int32_t value) override;
    VXResult SetDataString(const VXScriptDataRef& ref, const VXChar* text) override;

private:
    VXSimulationClientManager& client_;
};

// What the world needs of the client: for script data references its object manager, the local
// actor, the locked target, the zone, the globals and the client strings; for performers and
// skill use its work surfaces, the grid setting, the world connection, the information line and
// its random generator.
class VXClientDataHost : public VXScriptDataHost {
public:
    explicit VXClientDataHost(VXSimulationClientManager& client) : client_(client) {}

    VXSimulationObjectManager* GetObjectManager() override;
    VXResult GetLocalActorId(uint32_t* id) override;
    uint32_t GetLockedTargetId() override;
    VXResult GetZoneId(uint32_t* id) override;
    VXMsgParam* GetGlobal(uint32_t n) override;
    bool GetClientString(uint32_t stringId, VXString* text) override;
    VXSurfaceHolder* GetWorkSurface(uint32_t index) override;
    bool ShowGameGrid() override;
    // Out of game VX_E_NOT_FOUND and nothing sent: world messages speak for the local actor.
    VXResult SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c) override;
    void ShowInfoMessage(const VXChar* text) override;
    uint32_t NextRandom() override;
    // Skill use: the request (in game only, like world messages), the grid slots' cooldown
    // display, and effects through the client's effect operations.
    VXResult SendSkillUseRequest(const VXSkillUseRequest& request) override;
    void StartGridItemCooldown(uint32_t skillId, uint32_t ms) override;
    void StopGridItemCooldown(uint32_t skillId) override;
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t direction, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override;
    VXAnimationSource* GetEffectAnimations() override;
    // A fixed-point player is the client's skill effect (drawn on its own layer); it gives no id.
    VXResult CreateEffectAtPoint(int32_t x, int32_t y, uint32_t animationId, uint32_t layer,
                                 uint32_t* effectId) override;
    VXResult RemoveEffectById(uint32_t effectId) override;
    VXResult AddEffect(VXEffectObject* effect) override;

private:
    VXSimulationClientManager& client_;
};

// A script global named by a kind-4 reference; null for another kind or a number past the globals.
VXMsgParam* VXClientGlobalOf(VXSimulationClientManager& client, const VXScriptDataRef& ref);
