// The world server's skill-use reply (0x45001) over any body, on a small world: the local player
// casting on two others, a non-player character and skills of every kind of reaction. The reply
// may name, move and strike only these; nothing it says may read past its body.
#include "core/RecordTable.h"
#include "platform/Clock.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"
#include "world/skills/VXSkillTable.h"
#include "world/skills/VXSkillUse.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class FuzzClient : public VXScriptDataHost {
public:
    VXSimulationObjectManager objects;
    VXMsgParam globals[4];
    VXSimulationObjectManager* GetObjectManager() override { return &objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 1;
        return VX_OK;
    }
    uint32_t GetLockedTargetId() override { return 2; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t n) override { return n < 4 ? &globals[n] : nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
    VXResult CreateEffectPlayer(uint32_t, uint32_t, int32_t, uint32_t, uint32_t, uint32_t* id) override {
        *id = ++effects;
        return VX_OK;
    }
    uint32_t effects = 0;
};

struct World {
    SkillTable table;
    FuzzClient client;
    std::unique_ptr<SkillTableScope> scope;
    std::vector<VXRecordPerformer*> performers;

    World() {
        RecordTable main;
        // 1: aim 1 with cast effects and a track; 2: aim 0; 3: aim 6; 4: no aim.
        const char16_t* aims[] = {u"1", u"0", u"6", u"-1"};
        for (uint32_t id = 1; id <= 4; ++id) {
            RecordTableRecord* r = main.AddRecord(id);
            main.SetValue(r, u"MagicAim", aims[id - 1]);
        }
        table.SetLogSink([](const std::string&) {});
        table.LoadTables(main, [](uint32_t, RecordTable& levels) {
            for (uint32_t n = 1; n <= 3; ++n) {
                RecordTableRecord* r = levels.AddRecord(n);
                levels.SetValue(r, u"Effect1", u"11");
                levels.SetValue(r, u"Effect3", u"13");
                levels.SetValue(r, u"Effect5", u"15");
                levels.SetValue(r, u"Cooldown", u"1000");
                levels.SetValue(r, u"EffectEight", u"0x5");
            }
            return true;
        });
        scope = std::make_unique<SkillTableScope>(&table);
        client.objects.Init();
        VXSetScriptDataHost(&client);
        for (uint32_t id = 1; id <= 4; ++id) {
            VXRecordPerformer* p = id == 4 ? static_cast<VXRecordPerformer*>(new VXNPC) : new VXActor;
            p->Init();
            p->SetId(id);
            p->SetMapPosition(int32_t(100 * id), 100);
            client.objects.Add(p);
            performers.push_back(p);
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    // An exact copy, so any read past the body is caught.
    std::unique_ptr<uint8_t[]> body(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(body.get(), data, size);
    UseSkill(size ? body.get() : nullptr, size);
    for (VXRecordPerformer* p : world.performers) {
        p->ClearPendingActions();
        p->SetMapPosition(int32_t(100 * p->GetId()), 100);
    }
    return 0;
}
