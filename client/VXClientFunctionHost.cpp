/*
 * Chooses which object answers the script functions' questions about the client and gives the
 * answer for a running one. An installed host comes first; otherwise a single static adapter is
 * pointed at the current client manager and forwards each call to it. The setter and the scoped
 * guard change the same installed pointer that the getter reads, so a change takes effect at the
 * next lookup. The adapter turns a missing zone, object or string into 0, null or empty text.
 */
#include "client/VXClientFunctionHost.h"

#include "client/VXClientFunctions.h"
#include "client/VXSimulationClientManager.h"
#include "platform/Clock.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

namespace {

// The running client.
class ManagerFunctionHost : public VXClientFunctionHost {
public:
    // Must run before any other method, because the forwarding calls use client_ without a null
    // check.
    void Use(VXSimulationClientManager* client) { client_ = client; }

    VXMsgParam* GetScriptGlobals() override { return client_->GetScriptGlobals(); }
    VXUIManager& GetUIManager() override { return client_->GetUIManager(); }
    VXClientConfig& GetConfig() override { return client_->GetConfig(); }
    VXResult SaveConfig() override { return client_->SaveConfig(); }
    void PostEvent(VXEvent* event) override { client_->PostEvent(event); }
    bool IsInGame() override { return client_->IsInGame(); }
    bool IsRunning() override { return client_->IsRunning(); }
    uint32_t TickCount() override { return platform::TickCount(); }
    void GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) override {
        client_->GetItemCooldown(startTick, durationMs);
    }
    bool GetClientString(uint32_t stringId, VXString* text) override {
        const VXChar* found = nullptr;
        // A lookup can succeed and still leave no text, so both are tested; text is written on
        // either path.
        if (client_->GetStringManager().GetString(stringId, &found) != VX_OK || !found) {
            *text = u"";
            return false;
        }
        *text = found;
        return true;
    }
    void ClearParamTable(uint32_t index) override {
        if (VXParamTable* table = client_->GetParamTable(index))
            table->Clear();
    }
    platform::Window* GetMainWindow() override { return client_->GetMainWindow(); }

    uint32_t GetLocalPlayerId() override { return client_->GetLocalPlayerId(); }
    VXSimulationObject* GetLocalActor() override { return client_->GetLocalActor(); }
    uint32_t GetLockedTargetId() override { return client_->IsInGame() ? client_->GetLockedTarget() : 0; }
    VXSimulationObject* FindWorldObject(uint32_t id) override {
        VXSimulationObject* object = nullptr;
        // The in-game test comes first, so the object manager is not asked outside a game.
        if (!client_->IsInGame() || client_->GetObjectManager().Find(id, &object) != VX_OK)
            return nullptr;
        return object;
    }
    uint32_t GetZoneMapId() override {
        uint32_t mapId = 0;
        if (VXClientZone* zone = client_->GetZone())
            zone->GetMapId(&mapId);
        return mapId;
    }
    // The zone's visible objects (its child list), in the zone's order.
    void GetVisibleObjectIds(std::vector<uint32_t>* ids) override {
        // Emptied before the early return, so a reused vector never keeps ids from an earlier
        // call.
        ids->clear();
        VXClientZone* zone = client_->IsInGame() ? client_->GetZone() : nullptr;
        if (!zone)
            return;
        uint32_t count = 0;
        zone->GetChildCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            // Ids whose object cannot be found are left out, so the result may be shorter than the
            // child count.
            if (zone->GetChild(i, &id) == VX_OK && FindWorldObject(id))
                ids->push_back(id);
        }
    }
    VXResult SetTarget(uint32_t id) override {
        return client_->IsInGame() ? client_->SetTarget(id) : VX_E_NOTHING;
    }
    VXResult UseSkill() override {
        // Function 1, whatever body the skill code registered for it.
        return VXClientFunctions()[0].function(0, nullptr);
    }

private:
    VXSimulationClientManager* client_ = nullptr;
};

VXClientFunctionHost* g_installed = nullptr;

} // namespace

VXClientFunctionHost* VXGetClientFunctionHost() {
    if (g_installed)
        return g_installed;
    VXSimulationClientManager* client = VXGetClientManager();
    if (!client)
        return nullptr;
    // The adapter keeps nothing but the manager it forwards to.
    static ManagerFunctionHost adapter;
    // Pointed anew at each lookup, so a pointer from an earlier manager is not reused.
    adapter.Use(client);
    return &adapter;
}

void VXSetClientFunctionHost(VXClientFunctionHost* host) { g_installed = host; }

// The old host is saved before the body replaces it. Nested guards must end in reverse order: with
// A then B, B's end brings back A.
VXScopedClientFunctionHost::VXScopedClientFunctionHost(VXClientFunctionHost& host) : previous_(g_installed) {
    g_installed = &host;
}

VXScopedClientFunctionHost::~VXScopedClientFunctionHost() { g_installed = previous_; }
