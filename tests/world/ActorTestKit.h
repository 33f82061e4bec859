// What the life, actor and gathering tests share: a skill table written in the test, a
// skill-use host and a client host that record what the world asks of them.
#pragma once

#include "core/RecordTable.h"
#include "world/VXScriptData.h"
#include "world/VXSkillUseHost.h"
#include "world/skills/VXSkillTable.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace actortest {

using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

struct SkillSpec {
    uint32_t id;
    Fields fields;
    std::vector<Fields> levels;
};

// Fills `table` with the skills as the loader would read them from their files.
inline void MakeSkillTable(SkillTable& table, const std::vector<SkillSpec>& skills) {
    RecordTable main;
    for (const SkillSpec& s : skills) {
        RecordTableRecord* r = main.AddRecord(s.id);
        for (const auto& [key, value] : s.fields) main.SetValue(r, key.c_str(), value.c_str());
    }
    table.LoadTables(main, [&](uint32_t id, RecordTable& into) {
        for (const SkillSpec& s : skills) {
            if (s.id != id) continue;
            uint32_t n = 0;
            for (const Fields& level : s.levels) {
                RecordTableRecord* r = into.AddRecord(++n);
                for (const auto& [key, value] : level) into.SetValue(r, key.c_str(), value.c_str());
            }
            return true;
        }
        return false;
    });
}

// What the skill-use code is asked for, and the answers a test gives.
class RecordingSkillUse : public VXSkillUseHost {
public:
    VXResult useResult = VX_OK;
    int32_t thornsValue = 0;
    std::vector<std::pair<uint32_t, uint32_t>> applied; // performer id, skill id
    std::vector<std::pair<uint32_t, int32_t>> hits;     // target id, damage
    std::vector<std::pair<uint32_t, uint32_t>> effects; // target id, effect
    std::vector<uint32_t> checkedSkills;

    VXResult UseSkillOnTarget(VXPerformer*, VXPerformer*, uint32_t skillId) override {
        checkedSkills.push_back(skillId);
        return useResult;
    }
    void ApplySkillValues(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel*) override;
    void ShowHit(VXPerformer* target, VXPerformer*, int32_t damage) override;
    void StartEffectOnTarget(VXPerformer* target, uint32_t effect) override;
    int32_t GetThornsAttackValue(VXPerformer*) override { return thornsValue; }
};

struct ScopedSkillUse {
    explicit ScopedSkillUse(VXSkillUseHost* host) { VXSetSkillUseHost(host); }
    ~ScopedSkillUse() { VXSetSkillUseHost(nullptr); }
};

struct SentMessage {
    uint32_t id, a, b, c;
    bool operator==(const SentMessage&) const = default;
};

// The client's world messages, information lines and random numbers, over any client host.
template <class Base> class RecordingWorld : public Base {
public:
    std::vector<SentMessage> sent;
    std::vector<std::u16string> info;
    // Handed out in order; 0 once they run out.
    std::vector<uint32_t> randoms;

    VXResult SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c) override {
        sent.push_back({id, a, b, c});
        return VX_OK;
    }
    void ShowInfoMessage(const VXChar* text) override { info.emplace_back(text ? text : u""); }
    uint32_t NextRandom() override {
        if (randoms.empty()) return 0;
        const uint32_t r = randoms.front();
        randoms.erase(randoms.begin());
        return r;
    }
};

// A client that knows only its object manager (and a zone's identifier, when given one).
class BareWorldHost : public VXScriptDataHost {
public:
    VXSimulationObjectManager* objects = nullptr;
    uint32_t zone = 0;
    VXSimulationObjectManager* GetObjectManager() override { return objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = zone;
        return zone ? VX_OK : VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
};

} // namespace actortest
