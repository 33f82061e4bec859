// What the script-callable functions and the client services beside them need of the client:
// its state, the user interface, the configuration, posting, and the world as far as the
// functions look into it. The running client answers through the one client manager; tests
// install a recording stand-in. World questions answer "none" until the client holds a world.
#pragma once

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXString.h"

#include <cstdint>
#include <vector>

class VXClientConfig;
class VXSimulationObject;
class VXUIManager;
namespace platform {
class Window;
}

class VXClientFunctionHost {
public:
    virtual ~VXClientFunctionHost() = default;

    // The script's 256 globals (#1 to #3 take the functions' results).
    virtual VXMsgParam* GetScriptGlobals() = 0;
    virtual VXUIManager& GetUIManager() = 0;
    virtual VXClientConfig& GetConfig() = 0;
    // Writes the user and options files.
    virtual VXResult SaveConfig() = 0;
    // The client's queue takes the event, also when it cannot keep it.
    virtual void PostEvent(VXEvent* event) = 0;
    virtual bool IsInGame() = 0;
    virtual bool IsRunning() = 0;
    virtual uint32_t TickCount() = 0;
    // The shared item cooldown: start tick and duration (0, 0 when none).
    virtual void GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) = 0;
    // A client string; false (text empty) when there is none.
    virtual bool GetClientString(uint32_t stringId, VXString* text) = 0;
    virtual void ClearParamTable(uint32_t index) = 0;
    // Null while the client has no window (tests, before the frame made it).
    virtual platform::Window* GetMainWindow() = 0;

    // ---- the world ----
    virtual uint32_t GetLocalPlayerId() = 0;
    // The local player's actor; null without one.
    virtual VXSimulationObject* GetLocalActor() = 0;
    // The locked target while in game, else 0.
    virtual uint32_t GetLockedTargetId() = 0;
    // The world object with that id while in game, else null.
    virtual VXSimulationObject* FindWorldObject(uint32_t id) = 0;
    // The current zone's map id; 0 without a zone.
    virtual uint32_t GetZoneMapId() = 0;
    // The ids of the current zone's visible objects, in drawing order; none without a zone.
    virtual void GetVisibleObjectIds(std::vector<uint32_t>* ids) = 0;
    // Locks the object as target and tells the world server (0x42003).
    virtual VXResult SetTarget(uint32_t id) = 0;
    // Script function 1 with no arguments: uses the skill named by #1, answers through #2.
    virtual VXResult UseSkill() = 0;
};

// The host in force: an installed one, else the running client's; null when neither exists.
VXClientFunctionHost* VXGetClientFunctionHost();
// Installs a host (not owned); null goes back to the running client's.
void VXSetClientFunctionHost(VXClientFunctionHost* host);

// Installs a host for the life of the guard and restores the previous one after (tests).
class VXScopedClientFunctionHost {
public:
    explicit VXScopedClientFunctionHost(VXClientFunctionHost& host);
    ~VXScopedClientFunctionHost();
    VXScopedClientFunctionHost(const VXScopedClientFunctionHost&) = delete;
    VXScopedClientFunctionHost& operator=(const VXScopedClientFunctionHost&) = delete;

private:
    VXClientFunctionHost* previous_;
};
