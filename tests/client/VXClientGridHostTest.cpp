// The grid slots' services as the client's UI host answers them: a slot's use goes through the
// client's skill use from a grid slot, its delay through the grid cooldowns, its quick-bar entry
// through the script's globals and the performer slot icons through the client's service; and
// the sample's quick bar, clicked in the running client, asks for its skill once per click.
#include "client/VXClientHosts.h"
#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "tests/client/ClientFunctionFake.h"
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"
#include "tests/ui/UIPageFixture.h"

#include "client/net/VXNetConnection.h"
#include "core/RecordTable.h"
#include "core/VXByteReader.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXGridItemControl.h"
#include "world/VXRecordPerformer.h"
#include "world/skills/VXSkillTable.h"
#include "world/skills/VXSkillUse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::ServerEvent;

namespace {

constexpr uint32_t kSkill = 12;       // in the table: aim 0 (the caster), cooldown 4000 ms
constexpr uint32_t kUnknown = 13;     // in the player's slots, not in the table
constexpr uint32_t kSkillCooldown = 4000;
constexpr uint32_t kSlot = 30032;     // a quick-bar slot (entry 171)
constexpr uint32_t kUseEvent = 5301;

constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tChatBulletin:30040;10,100,300,100;Attr:3;\n"
    "\tGridItem:30032;540,10,32,32;Attr:3;\n"
    "\t.EventOnUsingItem:UIEvent:1,5301,12\n"
    "\tGridItem:30033;580,10,32,32;Attr:3;\n";

// The client with what skill use asks of it: requests and information lines recorded, the grid
// cooldowns the client's own.
class GridClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    VXResult SendSkillUseRequest(const VXSkillUseRequest& request) override {
        sent.push_back(request.skillId);
        return VX_OK;
    }
    void StartGridItemCooldown(uint32_t skillId, uint32_t ms) override { ::StartGridItemCooldown(skillId, ms); }
    void StopGridItemCooldown(uint32_t skillId) override { ::StopGridItemCooldown(skillId); }
    void ShowInfoMessage(const VXChar* text) override { info.push_back(text ? text : u""); }

    std::vector<uint32_t> sent;
    std::vector<std::u16string> info;
};

// The client's UI host with its posts and the answers of its grid services recorded.
class WatchedUIHost : public VXClientUIHost {
public:
    using VXClientUIHost::VXClientUIHost;
    struct Answer {
        bool usable;
        uint32_t delay;
        int32_t count;
    };
    void PostEvent(VXEvent* event) override {
        posted.push_back(event->Id());
        delete event;
    }
    bool QueryItemUse(uint32_t id, uint32_t* delayMs, int32_t* count) override {
        const bool usable = VXClientUIHost::QueryItemUse(id, delayMs, count);
        answers.push_back({usable, *delayMs, *count});
        return usable;
    }
    void StartUseDelay(uint32_t id, uint32_t delayMs) override {
        delays.push_back(delayMs);
        VXClientUIHost::StartUseDelay(id, delayMs);
    }
    std::vector<uint32_t> posted;
    std::vector<Answer> answers;
    std::vector<uint32_t> delays;
};

struct GridHost : UIPageFixture {
    GridClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};
    VXSimulationClientManager manager; // lends the UI host its client; not started
    WatchedUIHost uiHost{manager};
    VXUIScopedHost scopedUIHost{uiHost};
    SkillTable skills;
    SkillTableScope scopedSkills{&skills};
    VXActor* me = nullptr;

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        // Skill 12: aim 0, no cost, one level (Cooldown 4000, Continuance 31).
        RecordTable main;
        RecordTableRecord* skill = main.AddRecord(kSkill);
        main.SetValue(skill, u"MagicAim", u"0");
        main.SetValue(skill, u"GoodBad", u"1");
        skills.LoadTables(main, [](uint32_t, RecordTable& levels) {
            RecordTableRecord* r = levels.AddRecord(1);
            levels.SetValue(r, u"Cooldown", u"4000");
            levels.SetValue(r, u"Continuance", u"31");
            return true;
        });
        client.localPlayerId = 7;
        me = client.AddPerformer<VXActor>(7);
        ASSERT_TRUE(me);
        me->Words()[58] = me->Words()[59] = 100; // life
        me->Words()[302] = kSkill;
        me->Words()[342] = 1;
        me->Words()[303] = kUnknown;
        me->Words()[343] = 1;
        me->Words()[860] = VX_SKILL_PHYSICAL_ATTACK;
        me->Words()[35] = 1;  // camp
        me->Words()[184] = 1; // ally mask: its own camp is friendly
        client.useSkill = [] { return VXResult(ClientUseSkill(0, nullptr)); };
    }
    VXGridItemControl* Slot(uint32_t id) { return dynamic_cast<VXGridItemControl*>(Find(id)); }
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

} // namespace

// A slot's use in the client: the use query uses the skill through the client (its cooldown the
// delay, #2's 1 the count), the delay veils the slot, and the slot's script runs unless the count
// is positive; a slot still cooling only says so.
TEST_F(GridHost, ASlotsUseGoesThroughTheClientsSkillUse) {
    struct Row {
        const char* what;
        bool inGame;
        uint32_t skill;
        bool cooling;        // the slot's veil already runs
        int32_t second;      // #2 before the use (-1: no number)
        // what follows
        std::vector<WatchedUIHost::Answer> answer;
        std::vector<uint32_t> sent;
        uint32_t veil;       // the slot's cooldown total after, 0: none
        bool scriptRan;
        const char* line;    // the information line's text, "" none
    };
    const std::vector<Row> rows = {
        {"in game", true, kSkill, false, -1, {{true, kSkillCooldown, 0}}, {kSkill}, kSkillCooldown, true, ""},
        {"a 1 left in #2 is not the use's answer", true, kSkill, false, 1, {{true, kSkillCooldown, 0}}, {kSkill},
         kSkillCooldown, true, ""},
        {"out of game", false, kSkill, false, -1, {{false, 0, 0}}, {}, 1500, true, ""},
        {"unknown skill", true, kUnknown, false, -1, {{false, 0, 0}}, {}, 1500, true, "That skill does not exist"},
        {"the plain attack", true, VX_SKILL_PHYSICAL_ATTACK, false, -1, {{true, 0, 0}}, {VX_SKILL_PHYSICAL_ATTACK},
         0, true, ""},
        {"cooldown running", true, kSkill, true, -1, {}, {}, kSkillCooldown, false, "The skill has not been prepared."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clock.Advance(60000); // every earlier cooldown and the plain attack's pause are over
        VXGridItemControl* slot = Slot(kSlot);
        ASSERT_TRUE(slot);
        slot->ClearCooldown();
        slot->itemId = r.skill;
        if (r.cooling)
            slot->StartCooldown(2, kSkillCooldown, 1);
        client.inGame = r.inGame;
        if (r.second >= 0)
            client.globals[2].SetInteger(r.second);
        else
            client.globals[2].SetString(u"no number");
        client.sent.clear();
        client.info.clear();
        uiHost.posted.clear();
        uiHost.answers.clear();

        slot->Use(true);

        ASSERT_EQ(uiHost.answers.size(), r.answer.size());
        for (size_t i = 0; i < r.answer.size(); ++i) {
            EXPECT_EQ(uiHost.answers[i].usable, r.answer[i].usable);
            EXPECT_EQ(uiHost.answers[i].delay, r.answer[i].delay);
            EXPECT_EQ(uiHost.answers[i].count, r.answer[i].count);
        }
        EXPECT_EQ(client.sent, r.sent);
        EXPECT_EQ(slot->IsCooling(), r.veil != 0);
        if (r.veil) {
            EXPECT_EQ(slot->cooldown->total, r.veil);
        }
        EXPECT_EQ(uiHost.posted, r.scriptRan ? std::vector<uint32_t>{kUseEvent} : std::vector<uint32_t>{});
        std::string lines;
        for (const std::u16string& line : client.info)
            lines += Narrow(line) + "|";
        EXPECT_EQ(lines, *r.line ? std::string(r.line) + "|" : "");
    }
}

// The delay reaches every filled slot as the grid cooldowns start it: the other slot briefly.
TEST_F(GridHost, TheUseDelayIsTheGridCooldown) {
    Slot(kSlot)->itemId = kSkill;
    Slot(30033)->itemId = 2;
    uiHost.StartUseDelay(kSkill, 2500);
    ASSERT_TRUE(Slot(kSlot)->IsCooling());
    EXPECT_EQ(Slot(kSlot)->cooldown->kind, 2);
    EXPECT_EQ(Slot(kSlot)->cooldown->total, 2500u);
    ASSERT_TRUE(Slot(30033)->IsCooling());
    EXPECT_EQ(Slot(30033)->cooldown->kind, 1);
    EXPECT_EQ(Slot(30033)->cooldown->total, 1500u);
}

// Quick-bar entries are the script's globals 170-187 with the slot's identifier; a marked slot's
// cooldown becomes the client's shared one.
TEST_F(GridHost, QuickBarEntriesAreTheScriptsGlobals) {
    Slot(kSlot)->itemId = kSkill;
    struct Entry {
        uint32_t index;
        int32_t global; // -1: a text there
        bool found;
        uint32_t kind, id;
    } entries[] = {
        {171, 1, true, 1, kSkill},  // 30032
        {172, 2, true, 2, 0},       // 30033 holds nothing
        {179, 1, true, 1, 0},       // 30131 is not on the page
        {173, -1, false, 0, 0},
        {169, 1, false, 0, 0},
        {188, 1, false, 0, 0},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.index);
        if (e.index < 256) {
            if (e.global >= 0)
                client.globals[e.index].SetInteger(e.global);
            else
                client.globals[e.index].SetString(u"1");
        }
        uint32_t kind = 9, id = 9;
        EXPECT_EQ(uiHost.GetQuickBarEntry(e.index, &kind, &id), e.found);
        EXPECT_EQ(kind, e.kind);
        EXPECT_EQ(id, e.id);
    }
    // Marked as a skill entry, the slot's veil sets the shared cooldown too.
    clock.Advance(1000);
    Slot(kSlot)->StartCooldown(2, 3000, 1);
    uint32_t start = 0, duration = 0;
    manager.GetItemCooldown(&start, &duration);
    EXPECT_EQ(start, clock.TickCount());
    EXPECT_EQ(duration, 3000u);
}

TEST_F(GridHost, PerformerSlotIconsThroughTheHost) {
    me->Words()[382 + 1] = kSkill << 16 | 1; // slot 1: skill 12 at level 1, value 55
    me->Words()[388 + 1] = 55;
    uint32_t icon = 9, value = 9;
    uiHost.GetPerformerSlotIcon(1, 1, &icon, &value);
    EXPECT_EQ(icon, 31u);
    EXPECT_EQ(value, 55u);
    uiHost.GetPerformerSlotIcon(2, 1, &icon, &value); // no target locked
    EXPECT_EQ(icon + value, 0u);
    uiHost.GetPerformerSlotIcon(1, 12, &icon, &value);
    EXPECT_EQ(icon + value, 0u);
    VXUINullHost none;
    icon = value = 9;
    none.GetPerformerSlotIcon(1, 1, &icon, &value);
    EXPECT_EQ(icon + value, 0u);
}

// ---- the sample's quick bar in the running client ----

namespace {

std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b)
        s += digits[c >> 4], s += digits[c & 15];
    return s;
}

// 0x4100c into the sample's zone: Brena (102) at the start cell with Mend (aim 0, cooldown
// 1500 ms) in slot 0 and power to spend.
std::string SampleEnterHex() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = 102;
    record[38] = record[39] = kVXSamplePlayerFigure;
    record[56] = record[57] = 1;
    record[35] = 1;   // camp
    record[184] = 1;  // ally mask
    record[52] = 20;  // level
    record[58] = record[59] = 100;
    record[60] = record[61] = 500;
    record[64] = 20 * 16 + 8;
    record[65] = 20 * 8 + 4;
    record[302] = kVXSampleQuickBarSkills[0];
    record[342] = 1;
    record[860] = VX_SKILL_PHYSICAL_ATTACK;
    VXByteWriter w;
    w.U32(0);
    w.U32(kVXSampleZone);
    w.U32(kVXSampleMap);
    for (uint32_t v : record)
        w.U32(v);
    return Hex(w.Bytes());
}

// The client's data host, in force while this lives, with the skill requests counted before the
// connection's repeat window could hide a second one.
class CountingDataHost : public VXScriptDataHost {
public:
    CountingDataHost() : inner_(VXGetScriptDataHost()) { VXSetScriptDataHost(this); }
    ~CountingDataHost() override { VXSetScriptDataHost(&inner_); }
    VXSimulationObjectManager* GetObjectManager() override { return inner_.GetObjectManager(); }
    VXResult GetLocalActorId(uint32_t* id) override { return inner_.GetLocalActorId(id); }
    uint32_t GetLockedTargetId() override { return inner_.GetLockedTargetId(); }
    VXResult GetZoneId(uint32_t* id) override { return inner_.GetZoneId(id); }
    VXMsgParam* GetGlobal(uint32_t n) override { return inner_.GetGlobal(n); }
    bool GetClientString(uint32_t id, VXString* text) override { return inner_.GetClientString(id, text); }
    VXSurfaceHolder* GetWorkSurface(uint32_t index) override { return inner_.GetWorkSurface(index); }
    bool ShowGameGrid() override { return inner_.ShowGameGrid(); }
    VXResult SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c) override {
        return inner_.SendWorldMessage(id, a, b, c);
    }
    void ShowInfoMessage(const VXChar* text) override {
        lines.push_back(text ? text : u"");
        inner_.ShowInfoMessage(text);
    }
    uint32_t NextRandom() override { return inner_.NextRandom(); }
    VXResult SendSkillUseRequest(const VXSkillUseRequest& request) override {
        requests.push_back(request.skillId);
        return inner_.SendSkillUseRequest(request);
    }
    void StartGridItemCooldown(uint32_t skillId, uint32_t ms) override { inner_.StartGridItemCooldown(skillId, ms); }
    void StopGridItemCooldown(uint32_t skillId) override { inner_.StopGridItemCooldown(skillId); }
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t direction, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override {
        return inner_.CreateEffectPlayer(objectId, animationId, direction, layer, looping, effectId);
    }
    VXResult CreateEffectAtPoint(int32_t x, int32_t y, uint32_t animationId, uint32_t layer,
                                 uint32_t* effectId) override {
        return inner_.CreateEffectAtPoint(x, y, animationId, layer, effectId);
    }
    VXResult RemoveEffectById(uint32_t effectId) override { return inner_.RemoveEffectById(effectId); }
    VXAnimationSource* GetEffectAnimations() override { return inner_.GetEffectAnimations(); }
    VXResult AddEffect(VXEffectObject* effect) override { return inner_.AddEffect(effect); }

    std::vector<uint32_t> requests;
    std::vector<std::u16string> lines;

private:
    VXScriptDataHost& inner_;
};

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

size_t SkillFrames(const GameServer& server) {
    size_t n = 0;
    for (const ServerEvent& e : server.Events())
        n += e.event == "frame" && e.id == 0x45000;
    return n;
}

} // namespace

// A click on the quick bar's Mend asks for it once and veils the slot; a click while the veil
// runs asks for nothing and says why; after the cooldown a click asks again.
TEST(SampleQuickBar, AClickUsesItsSkillOnce) {
    GameServer server;
    ASSERT_TRUE(server.Start("sample-quick-bar",
                             "{\"connections\": [[{\"send\": {\"id\": " + std::to_string(0x4100c) +
                                 ", \"body\": \"" + SampleEnterHex() + "\"}}]]}"));
    vxtest::InstallationSpec spec;
    spec.fonts = false;
    ClientHarness h(spec);
    VXSampleOptions options;
    options.folder = h.folder;
    options.doorPort = 4100;
    options.worldPort = 4200;
    std::string error;
    ASSERT_TRUE(VXBuildSample(options, &error)) << error;
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    const int32_t character = 102;
    ASSERT_EQ(c.PostEventWithParams(1, kVXSampleEnterEvent, 1, &character), VX_OK);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleGamePage; }, 20));
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    ASSERT_TRUE(h.StepUntil([&] { return c.GetLocalActor() != nullptr; }));
    h.Frames(3);

    CountingDataHost counting;
    auto* slot = dynamic_cast<VXGridItemControl*>(h.UI().FindControl(kVXSampleQuickSlot));
    ASSERT_NE(slot, nullptr);
    VXUIRect r{};
    slot->GetScreenRect(&r);
    auto click = [&] {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        h.system.PushPointer(platform::EventKind::PointerMove, x, y);
        h.system.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        h.system.PushPointer(platform::EventKind::PointerUp, x, y);
        h.Frames(4);
    };
    auto lines = [&] {
        std::string all;
        for (const std::u16string& line : counting.lines)
            all += Narrow(line) + "|";
        return all;
    };

    click();
    EXPECT_EQ(counting.requests, std::vector<uint32_t>{kVXSampleQuickBarSkills[0]});
    EXPECT_EQ(lines(), "");
    EXPECT_TRUE(slot->IsCooling());
    ASSERT_TRUE(slot->cooldown);
    EXPECT_EQ(slot->cooldown->total, 1500u); // Mend's cooldown
    EXPECT_GE(slot->CooldownFrame(), 0);

    click(); // within the veil
    EXPECT_EQ(counting.requests.size(), 1u);
    EXPECT_EQ(lines(), "The skill has not been prepared.|");

    h.clock.Advance(2000);
    h.Frames(2);
    EXPECT_FALSE(slot->IsCooling());
    click();
    EXPECT_EQ(counting.requests.size(), 2u);
    ASSERT_TRUE(h.StepUntil([&] { return SkillFrames(server) >= 2; }, 1000000, 3000));
    h.Frames(10);
    EXPECT_EQ(SkillFrames(server), 2u);
}
