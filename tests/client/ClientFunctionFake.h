// A recording stand-in for the client that the script-callable functions and the client services
// reach: script globals, configuration and its saves, posted events, cleared tables, targets
// locked and skills used, and a small world of real performers held by a real object manager.
// It answers script data references too, so reads through references see the same world.
// Tests pair it with a real UI manager on a headless page (tests/ui/UIPageFixture.h).
#pragma once

#include "client/VXClientConfig.h"
#include "client/VXClientFunctionHost.h"
#include "client/VXClientFunctions.h"
#include "platform/Clock.h"
#include "ui/VXUIManager.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordedEvent {
    uint32_t kind = 0, id = 0;
    std::vector<VXMsgParam> params;
};

class RecordingClient : public VXClientFunctionHost, public VXScriptDataHost {
public:
    RecordingClient(VXUIManager& ui, platform::FakeClock& clock) : ui_(ui), clock_(clock) {
        objects.Init();
        VXSetScriptDataHost(this);
    }
    ~RecordingClient() override { VXSetScriptDataHost(nullptr); }

    // ---- VXClientFunctionHost ----
    VXMsgParam* GetScriptGlobals() override { return globals; }
    VXUIManager& GetUIManager() override { return ui_; }
    VXClientConfig& GetConfig() override { return config; }
    VXResult SaveConfig() override {
        ++saves;
        return VX_OK;
    }
    void PostEvent(VXEvent* event) override {
        std::unique_ptr<VXEvent> owned(event);
        RecordedEvent e;
        e.kind = event->Kind();
        e.id = event->Id();
        VXMsgParamList* list = nullptr;
        event->GetParamList(&list);
        for (uint32_t i = 0; list && i < list->GetCount(); ++i)
            e.params.push_back(*list->At(i));
        posted.push_back(std::move(e));
    }
    bool IsInGame() override { return inGame; }
    bool IsRunning() override { return running; }
    uint32_t TickCount() override { return clock_.TickCount(); }
    void GetItemCooldown(uint32_t* start, uint32_t* duration) override {
        *start = cooldownStart;
        *duration = cooldownMs;
    }
    bool GetClientString(uint32_t id, VXString* text) override {
        auto it = strings.find(id);
        if (it == strings.end()) {
            *text = u"";
            return false;
        }
        *text = it->second.c_str();
        return true;
    }
    void ClearParamTable(uint32_t index) override { clearedTables.push_back(index); }
    platform::Window* GetMainWindow() override { return window; }

    uint32_t GetLocalPlayerId() override { return localPlayerId; }
    VXSimulationObject* GetLocalActor() override { return FindWorldObject(localPlayerId); }
    uint32_t GetLockedTargetId() override { return inGame ? lockedTarget : 0; }
    VXSimulationObject* FindWorldObject(uint32_t id) override {
        VXSimulationObject* object = nullptr;
        if (!inGame || objects.Find(id, &object) != VX_OK)
            return nullptr;
        return object;
    }
    uint32_t GetZoneMapId() override { return zoneMapId; }
    void GetVisibleObjectIds(std::vector<uint32_t>* ids) override { *ids = visible; }
    VXResult SetTarget(uint32_t id) override {
        targets.push_back(id);
        return VX_OK;
    }
    VXResult UseSkill() override {
        skillUses.push_back(Integer(1));
        return useSkill ? useSkill() : VX_OK;
    }

    // ---- VXScriptDataHost ----
    VXSimulationObjectManager* GetObjectManager() override { return inGame ? &objects : nullptr; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = GetLocalActor() ? localPlayerId : 0;
        return *id ? VX_OK : VX_E_NOT_FOUND;
    }
    VXResult GetZoneId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t n) override { return n < 256 ? &globals[n] : nullptr; }

    // ---- the world ----
    template <class T> T* AddPerformer(uint32_t id) {
        auto* object = new T;
        object->SetId(id);
        if (objects.Add(object) != VX_OK) {
            delete object;
            return nullptr;
        }
        return object;
    }
    // Writes text into a performer's record from a word, two units a word, low half first.
    static void PutText(VXRecordPerformer* p, uint32_t word, const std::u16string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t& w = p->Words()[word + i / 2];
            w = i % 2 ? (w & 0xFFFFu) | uint32_t(text[i]) << 16 : (w & 0xFFFF0000u) | text[i];
        }
    }

    // ---- reading results ----
    int32_t Integer(uint32_t n) const {
        int32_t v = -99999;
        globals[n].GetInteger(&v);
        return v;
    }
    // A global as a test reads it: "i:<n>", "s:<text>", "-" for anything else.
    std::string Show(uint32_t n) const {
        const VXMsgParam& p = globals[n];
        int32_t v = 0;
        const VXChar* t = nullptr;
        if (p.GetInteger(&v))
            return "i:" + std::to_string(v);
        if (p.GetString(&t))
            return "s:" + std::string(t, t + std::char_traits<VXChar>::length(t));
        return "-";
    }
    // Marks #1-#3 so a test can see they were left alone.
    void MarkResults() {
        for (uint32_t n = 1; n <= 3; ++n)
            globals[n].SetInteger(int32_t(-1000 - n));
    }
    bool ResultsMarked() const {
        return Integer(1) == -1001 && Integer(2) == -1002 && Integer(3) == -1003;
    }

    VXMsgParam globals[256];
    VXClientConfig config;
    int saves = 0;
    std::vector<RecordedEvent> posted;
    bool inGame = true;
    bool running = true;
    uint32_t cooldownStart = 0, cooldownMs = 0;
    std::map<uint32_t, std::u16string> strings;
    std::vector<uint32_t> clearedTables;
    platform::Window* window = nullptr;
    uint32_t localPlayerId = 0;
    uint32_t lockedTarget = 0;
    uint32_t zoneMapId = 0;
    std::vector<uint32_t> visible;
    std::vector<uint32_t> targets;
    std::vector<int32_t> skillUses; // #1 at each use
    std::function<VXResult()> useSkill;
    VXSimulationObjectManager objects;

private:
    VXUIManager& ui_;
    platform::FakeClock& clock_;
};

// Argument cells.
inline VXMsgParam Int(int32_t v) {
    VXMsgParam p;
    p.SetInteger(v);
    return p;
}
inline VXMsgParam Text(const VXChar* t) {
    VXMsgParam p;
    p.SetString(t);
    return p;
}
inline VXMsgParam BareText() {
    VXMsgParam p;
    p.SetBareString();
    return p;
}
inline VXMsgParam Ref(uint32_t kind, uint32_t n) {
    VXMsgParam p;
    p.SetReference(kind, n);
    return p;
}

// Calls a registered function by its name, as the script engine would.
inline VXResult CallFunction(const char16_t* name, std::vector<VXMsgParam> args) {
    const VXClientFunction* table = VXClientFunctions();
    for (size_t i = 0; i < VX_CLIENT_FUNCTION_COUNT; ++i)
        if (std::u16string(table[i].name) == name)
            return table[i].function(int32_t(args.size()), args.empty() ? nullptr : args.data());
    ADD_FAILURE() << "no function of that name";
    return 0xFFFFFFFF;
}
