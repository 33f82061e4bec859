// Skill use in the running client against the fake world server: script function 1 and the grid's
// skill use send 0x45000, which the server decodes from the wire; the server's 0x45001 replies,
// built from their fields, move the player through the dispatcher.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/VXClientFunctions.h"
#include "client/VXClientWorldServices.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "platform/Utf.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXRecordPerformer.h"
#include "world/skills/VXSkillTable.h"
#include "world/skills/VXSkillUse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

constexpr uint32_t kActorId = 0x2001;
constexpr uint32_t kMend = 1, kChain = 9; // the default table's aim-0 and aim-8 skills

std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b)
        s += digits[c >> 4], s += digits[c & 15];
    return s;
}

// 0x4100c: zone 900 on the default map, then the player's record: Mend in slot 0, Chain
// Lightning in slot 1, the plain attack as its strike, life, power and a camp of its own.
std::string EnterBodyHex() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = kActorId;
    record[56] = record[57] = 1;
    record[64] = 1000;
    record[65] = 700;
    record[35] = 1;   // camp
    record[184] = 1;  // ally mask
    record[58] = 100; // life
    record[59] = 100;
    record[60] = 500; // power
    record[61] = 500;
    record[52] = 20;  // level
    record[302] = kMend;
    record[342] = 1;
    record[303] = kChain;
    record[343] = 1;
    record[860] = VX_SKILL_PHYSICAL_ATTACK;
    VXByteWriter w;
    w.U32(0);
    w.U32(900);
    w.U32(1);
    for (uint32_t v : record)
        w.U32(v);
    return Hex(w.Bytes());
}

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

std::vector<ServerEvent> SkillRequests(const GameServer& server) {
    std::vector<ServerEvent> out;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && e.id == 0x45000)
            out.push_back(e);
    return out;
}

std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint32_t>& words) {
    VXByteWriter w;
    for (uint32_t v : words)
        w.U32(v);
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + w.Bytes().size());
    VXNetWriteHeader(f.data(), uint32_t(f.size()), 2, id);
    std::copy(w.Bytes().begin(), w.Bytes().end(), f.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(f.data(), uint32_t(f.size()));
    f.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    return f;
}

// The effect players the client starts, recorded on top of its own.
class EffectWatchingClient : public VXSimulationClientManager {
public:
    struct Call {
        uint32_t object, animation;
        int32_t start;
        uint32_t layer, looping;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override {
        calls.push_back({objectId, animationId, start, layer, looping});
        return VXSimulationClientManager::CreateEffectPlayer(objectId, animationId, start, layer, looping, effectId);
    }
};

uint32_t CallClientUseSkill(int32_t skill) {
    VXMsgParam arg;
    arg.SetInteger(skill);
    return VXClientFunctions()[0].function(1, &arg);
}

} // namespace

TEST(ClientSkillUse, RequestsAndRepliesAgainstTheWorldServer) {
    // The world server: the player enters, then two replies a moment later: one whose target
    // count runs past its body (ignored whole), then one that moves the player.
    const std::string script =
        "{\"connections\": [[{\"send\": {\"id\": " + std::to_string(0x4100c) + ", \"body\": \"" + EnterBodyHex() +
        "\"}}, {\"sleep_ms\": 300},"
        " {\"send\": {\"skill_reply\": {\"caster\": " + std::to_string(kActorId) +
        ", \"skill\": 1, \"level\": 1, \"centre\": 0, \"targets\": [], \"count\": 4294967295,"
        " \"moves\": [1, 0, 50, 60]}}},"
        " {\"send\": {\"skill_reply\": {\"caster\": " + std::to_string(kActorId) +
        ", \"skill\": 1, \"level\": 1, \"centre\": 0, \"targets\": [], \"no_cooldown\": 1,"
        " \"moves\": [7, 1, 0, 1200, 640]}}}]]}";
    GameServer server;
    ASSERT_TRUE(server.Start("client-skill-use", script));
    InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    ClientHarness h(spec);
    // The default skill table, drawn by the builder in the test's folder.
    std::string error;
    ASSERT_TRUE(VXResBuild("skills resource/skill\n  default\nend\n", h.folder, &error)) << error;
    SkillTable table;
    table.Load(platform::FromUtf8(h.folder + "/resource/skill/").c_str()); // where the client reads it again at start
    ASSERT_GE(table.GetSkillCount(), 29u);
    SkillTableScope scope(&table);
    {
        VXMapDescription map;
        ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
        ASSERT_TRUE(VXBuildMap(map, h.folder, &error)) << error;
    }
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();

    // Out of game there is no player to use it.
    EXPECT_EQ(CallClientUseSkill(kMend), 0x20002u);
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    ASSERT_TRUE(h.StepUntil([&] { return c.GetLocalActor() != nullptr; }));

    // The reply that lies about its count changes nothing; the next one moves the player.
    ASSERT_TRUE(h.StepUntil([&] {
        int32_t x = 0, y = 0;
        c.GetLocalActor()->GetMapPosition(&x, &y);
        return x == 1200 && y == 640;
    }));

    // Mend (aim 0) on the player itself; Chain Lightning (aim 8) with nobody around sends an
    // empty list; each request is its own message, so they go more than 500 ms apart.
    EXPECT_EQ(CallClientUseSkill(kMend), VX_OK);
    h.clock.Advance(600);
    EXPECT_EQ(CallClientUseSkill(kChain), VX_OK);
    // The plain attack without a target: once, then not at 2999 ms, then again at 3000 ms.
    h.clock.Advance(600);
    EXPECT_EQ(CallClientUseSkill(9999), VX_OK);
    h.clock.Advance(2999);
    EXPECT_EQ(CallClientUseSkill(9999), VX_OK);
    h.clock.Advance(1);
    EXPECT_EQ(CallClientUseSkill(9999), VX_OK);
    // A grid slot's skill goes through #1 and function 1: Mend's cooldown has passed. (Within
    // 500 ms of the last request the connection would drop it as a repeat.)
    h.clock.Advance(600);
    uint32_t cooldown = 0, flag = 9;
    EXPECT_EQ(UseSkillFromGrid(kMend, &cooldown, &flag), 1u);
    EXPECT_EQ(cooldown, 1500u);
    EXPECT_EQ(flag, 0u);
    ASSERT_TRUE(h.StepUntil([&] { return SkillRequests(server).size() >= 5; }, 1000000, 3000))
        << [&] { std::string all; for (const ServerEvent& e : server.Events()) all += e.json + "\n"; return all; }();
    h.Frames(3);

    const std::vector<ServerEvent> sent = SkillRequests(server);
    ASSERT_EQ(sent.size(), 5u);
    const std::string self = std::to_string(kActorId);
    const std::string expected[] = {
        "\"caster\": " + self + ", \"skill\": 1, \"centre\": " + self + ", \"targets\": [" + self +
            "], \"extra\": [], \"extra_bytes\": 0, \"fits\": true",
        "\"caster\": " + self + ", \"skill\": 9, \"centre\": " + self +
            ", \"targets\": [], \"extra\": [], \"extra_bytes\": 0, \"fits\": true",
        "\"caster\": " + self + ", \"skill\": 9999, \"centre\": 0, \"targets\": [0], \"extra\": [], "
            "\"extra_bytes\": 0, \"fits\": true",
        "\"caster\": " + self + ", \"skill\": 9999, \"centre\": 0, \"targets\": [0]",
        "\"caster\": " + self + ", \"skill\": 1, \"centre\": " + self + ", \"targets\": [" + self + "]",
    };
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i].ok) << i;
        EXPECT_EQ(sent[i].channel, 2) << i;
        EXPECT_NE(sent[i].json.find(expected[i]), std::string::npos) << i << ": " << sent[i].json;
    }
    // The player's last use of Mend is the grid's, after the first's.
    EXPECT_NE(c.GetLocalActor()->Words()[643], 0u);
    h.Stop();
}

// The client installs the skill code: buff records (0x40022) show their buffs through its effect
// players, and a performer in an invisible state is drawn by the skill code's rule.
TEST(ClientSkillUse, BuffRecordsShowTheirEffects) {
    InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    ClientHarness h(spec);
    std::string error;
    ASSERT_TRUE(VXResBuild("skills resource/skill\n  default\nend\n", h.folder, &error)) << error;
    SkillTable table;
    table.Load(platform::FromUtf8(h.folder + "/resource/skill/").c_str()); // where the client reads it again at start
    SkillTableScope scope(&table);
    VXMapDescription map;
    ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
    ASSERT_TRUE(VXBuildMap(map, h.folder, &error)) << error;
    auto* watcher = new EffectWatchingClient;
    h.Create(watcher);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();

    std::vector<uint32_t> enter = {0, 900, 1};
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = kActorId;
    record[56] = record[57] = 1;
    record[64] = 1000;
    record[65] = 700;
    enter.insert(enter.end(), record.begin(), record.end());
    std::vector<uint8_t> f = Frame(0x4100c, enter);
    c.OnMessage(f.data(), f.size());
    ASSERT_NE(c.GetLocalActor(), nullptr);
    watcher->calls.clear();

    // Buff slots 0 and 5: the auras below (22, position 0) and in front (25, position 3).
    std::vector<uint32_t> buffs = {kActorId, 0, 22u << 16 | 1, 0, 0, 0, 0, 25u << 16 | 1, 0, 0, 0, 0, 0, 0};
    f = Frame(0x40022, buffs);
    c.OnMessage(f.data(), f.size());
    EXPECT_EQ(watcher->calls, (std::vector<EffectWatchingClient::Call>{{kActorId, 3101, -1, 4, 1},
                                                                       {kActorId, 3104, -1, 1, 1}}));
    // Again: the two are replaced, not added to.
    const size_t effectsBefore = c.GetEffects().GetManager().GetCount();
    c.OnMessage(f.data(), f.size());
    EXPECT_EQ(c.GetEffects().GetManager().GetCount(), effectsBefore);

    uint32_t opacity = 0, mode = 0, value = 0;
    c.GetLocalActor()->Words()[54] = 0x40;
    VXGetSkillUseHost().GetPerformerDrawStyle(c.GetLocalActor(), &opacity, &mode, &value);
    EXPECT_EQ(opacity, 128u);
    h.Stop();
}
