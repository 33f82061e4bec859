// Reads and writes through a script data reference: a field of a world object named by object
// and property identifier, or one of the client script's 256 globals. The client supplies what
// the world cannot know (its managers, the local actor, the locked target, the zone, the
// globals, its strings) through VXScriptDataHost; the UI and script hosts call these.
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXScriptDataRef.h"
#include "core/VXString.h"

#include <cstdint>

class VXAnimationSource;
class VXEffectObject;
class VXSimulationObjectManager;
class VXSurfaceHolder;
struct VXSkillUseRequest;

inline constexpr uint32_t VX_SCRIPT_GLOBALS = 256;
inline constexpr uint32_t VX_PARAM_TABLES = 16;
// A text field holds at most 32 units with its terminator.
inline constexpr uint32_t VX_FIELD_TEXT_UNITS = 32;

class VXScriptDataHost {
public:
    virtual ~VXScriptDataHost() = default;
    // Null when the client has none yet.
    virtual VXSimulationObjectManager* GetObjectManager() = 0;
    // VX_E_NOT_FOUND when there is no local actor.
    virtual VXResult GetLocalActorId(uint32_t* id) = 0;
    // 0 when no target is locked.
    virtual uint32_t GetLockedTargetId() = 0;
    // VX_E_NOT_FOUND when there is no zone.
    virtual VXResult GetZoneId(uint32_t* id) = 0;
    // Global variable n (0..255); null when the host keeps none.
    virtual VXMsgParam* GetGlobal(uint32_t n) = 0;
    // The client string of an identifier; false when there is none.
    virtual bool GetClientString(uint32_t stringId, VXString* text) = 0;

    // What performers draw with. Work surface 0, 1 or 2 (A, B, C), at least as large as a
    // frame; null when the client keeps none, and performers then draw their frames without
    // the brightening, tint, colour effects and covered blend.
    virtual VXSurfaceHolder* GetWorkSurface(uint32_t /*index*/) { return nullptr; }
    // The configuration's SHOWGAMEGRID.
    virtual bool ShowGameGrid() { return false; }

    // A world message to the server (message id and its words; the client fills in the player).
    virtual VXResult SendWorldMessage(uint32_t /*id*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) { return VX_OK; }
    // A line on the user interface's information line.
    virtual void ShowInfoMessage(const VXChar* /*text*/) {}
    // The client's random generator; the default draws from one of the world's own.
    virtual uint32_t NextRandom();

    // What skill use needs of the client; a client without it sends and shows nothing.
    // The skill-use request to the world server (message 0x45000).
    virtual VXResult SendSkillUseRequest(const VXSkillUseRequest& /*request*/) { return VX_E_NOTHING; }
    // The grid slots' cooldown display of a skill: started for ms milliseconds, or stopped.
    virtual void StartGridItemCooldown(uint32_t /*skillId*/, uint32_t /*ms*/) {}
    virtual void StopGridItemCooldown(uint32_t /*skillId*/) {}
    // An effect player of an animation on a world object (direction -1: none; looping 0 plays
    // once); its identifier in effectId, 0 when none was started.
    virtual VXResult CreateEffectPlayer(uint32_t /*objectId*/, uint32_t /*animationId*/, int32_t /*direction*/,
                                        uint32_t /*layer*/, uint32_t /*looping*/, uint32_t* effectId) {
        if (effectId) *effectId = 0;
        return VX_E_NOTHING;
    }
    // An effect player that stays at a map point (layer as above; plays once).
    virtual VXResult CreateEffectAtPoint(int32_t /*x*/, int32_t /*y*/, uint32_t /*animationId*/, uint32_t /*layer*/,
                                         uint32_t* effectId) {
        if (effectId) *effectId = 0;
        return VX_E_NOTHING;
    }
    virtual VXResult RemoveEffectById(uint32_t /*effectId*/) { return VX_E_NOTHING; }
    // The animations effects are drawn from; null without.
    virtual VXAnimationSource* GetEffectAnimations() { return nullptr; }
    // Takes an effect made by the world: the client gives it a fresh identifier and the back
    // buffer and owns it from then on. On failure the caller keeps (and deletes) it.
    virtual VXResult AddEffect(VXEffectObject* /*effect*/) { return VX_E_NOTHING; }
};

// The host in force (not owned); null restores the one that knows nothing.
void VXSetScriptDataHost(VXScriptDataHost* host);
VXScriptDataHost& VXGetScriptDataHost();

// The id a reference kind stands for: 1 the local actor, 2 the locked target (0 when none),
// 3 the zone. Kind 1 without an actor, 3 without a zone and every other kind: id 0 and
// VX_E_NOT_FOUND.
VXResult ResolveScriptObjectId(uint32_t kind, uint32_t* id);

// Failures: VX_E_NOT_FOUND when the object does not resolve or is not held, the field mapping's
// own error, VX_E_BAD_ARG for a variable above 255 or a write to the object id (property 1000),
// and the object's own refusal of a write to a field it derives (CommitFieldWrite).
// Nothing is written on failure.
VXResult VXScriptDataGetInteger(VXScriptDataRef& ref, int32_t* value);
VXResult VXScriptDataSetInteger(VXScriptDataRef& ref, int32_t value);
// The field's text up to its terminator, 32 units or the end of the record; with a string base,
// the client string of the field's value plus the base.
VXResult VXScriptDataGetString(VXScriptDataRef& ref, VXString* text);
// At most 31 units and the terminator, stopping at the end of the record.
VXResult VXScriptDataSetString(VXScriptDataRef& ref, const VXChar* text);

// The client's 16 parameter tables, filled by server replies and script requests.
struct VXParamTables {
    VXParamTable tables[VX_PARAM_TABLES];
    // VX_E_RANGE above 15.
    VXResult GetParamTable(uint32_t index, VXParamTable** table);
    VXResult ClearParamTable(uint32_t index);
};
