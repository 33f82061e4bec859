// The repeat window of the client's senders on a fake clock, read at the fake world server: no
// two frames of one kind go out within 500 ms, yet nothing a person asked for is lost. Chat lines
// and skill uses wait their turn and go out in order, a walk order or a target lock waits and the
// latest one counts, a request sent again unchanged is a repeat, progress reports are thinned as
// before (another frame between lets one through), and what waited for a link that has gone
// never reaches the next.
#include "tests/client/WorldOpsKit.h"

#include "client/VXSimulationClientManager.h"
#include "platform/Utf.h"
#include "world/skills/VXSkillUse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace worldkit;

namespace {

constexpr uint32_t kSentinel = 0x7F001; // a frame the test sends itself to mark the server's log

// One step of a case: at `at` ms from the case's start, `act`, then what reached the server.
struct Step {
    uint32_t at;
    std::function<void(VXSimulationClientManager&)> act;
    std::vector<std::string> out;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// What the case's frames are called in `out`.
std::string Name(const ServerEvent& e) {
    std::vector<uint8_t> body;
    for (size_t i = 0; i + 1 < e.body.size(); i += 2)
        body.push_back(uint8_t(std::stoul(e.body.substr(i, 2), nullptr, 16)));
    auto word = [&](size_t i) { return i * 4 + 4 <= body.size() ? VXLoadLE32(body.data() + i * 4) : 0u; };
    switch (uint32_t(e.id)) {
    case 0x20000: {
        std::u16string text;
        for (size_t at = 76; at + 1 < body.size() && (body[at] | body[at + 1]); at += 2)
            text.push_back(char16_t(body[at] | body[at + 1] << 8));
        return "chat " + platform::ToUtf8(text);
    }
    case 0x42003: return "lock " + std::to_string(word(1));
    case 0x42004: return "walk " + std::to_string(word(1));
    case 0x4200e: return "talk " + std::to_string(word(1));
    case 0x42008: return "state";
    case 0x45000: return "skill " + std::to_string(word(1));
    default: return "0x" + std::to_string(e.id);
    }
}

void Chat(VXSimulationClientManager& c, const char16_t* text) { c.SendChat(0, 0, text); }
// A walk order (a click), and the frame's progress report on the way.
void Order(VXSimulationClientManager& c, uint32_t x) { c.SendWorldMessage(0x42004, x, 50, 0); }
void Report(VXSimulationClientManager& c, uint32_t x) {
    c.SendWorldMessage(0x42004, x, 50, 0, VXRepeatRule::Thin);
}
void Talk(VXSimulationClientManager& c, uint32_t id) { c.SendWorldMessage(0x4200e, id, 0, 0); }
void Skill(VXSimulationClientManager& c, uint32_t skill) {
    VXSkillUseRequest request;
    request.casterId = kActorId;
    request.skillId = skill;
    c.SendMessage45000(VX_MSG_SKILL_USE, request);
}
void Flush(VXSimulationClientManager& c) { c.SendHeldFrames(); }

} // namespace

TEST(ClientRepeatWindow, NothingAskedForIsLostAndNoTwoFramesOfAKindGoOutWithin500Ms) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-repeat-window", R"({"connections": [[], []]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    EnterGame(c);
    ASSERT_NE(c.GetLocalActor(), nullptr);

    size_t seen = 0;
    uint32_t marks = 0;
    // What reached the server since the last call: a frame the test sends itself marks the end,
    // so "nothing" is known without waiting.
    auto drain = [&] {
        std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + 4);
        VXNetWriteHeader(frame.data(), uint32_t(frame.size()), 2, kSentinel);
        VXStoreLE32(frame.data() + VX_NET_HEADER_SIZE, ++marks);
        EXPECT_EQ(c.GetConnection()->Send(frame.data(), frame.size(), 1000), VX_OK);
        const std::string mark = Words({marks});
        EXPECT_TRUE(
            server.WaitFor([&](const ServerEvent& e) { return e.id == kSentinel && e.body == mark; }));
        std::vector<std::string> out;
        const std::vector<ServerEvent> events = server.Events();
        for (; seen < events.size(); ++seen) {
            const ServerEvent& e = events[seen];
            if (e.event != "frame")
                continue;
            if (e.id == kSentinel) {
                if (e.body == mark) {
                    ++seen;
                    break;
                }
                continue;
            }
            out.push_back(Name(e));
        }
        return out;
    };
    using V = std::vector<std::string>;

    const Case cases[] = {
        {"chat lines typed straight on wait their turn, in order",
         {{0, [](auto& c) { Chat(c, u"one"); }, V{"chat one"}},
          {100, [](auto& c) { Chat(c, u"two"); }, V{}},
          {200, [](auto& c) { Chat(c, u"three"); }, V{}},
          {499, Flush, V{}},
          {500, Flush, V{"chat two"}},
          {999, Flush, V{}},
          {1000, Flush, V{"chat three"}}}},
        {"the same line said twice is said twice",
         {{0, [](auto& c) { Chat(c, u"hi"); }, V{"chat hi"}},
          {100, [](auto& c) { Chat(c, u"hi"); }, V{}},
          {500, Flush, V{"chat hi"}}}},
        {"another frame between does not let a waiting line go early",
         {{0, [](auto& c) { Chat(c, u"one"); }, V{"chat one"}},
          {100, [](auto& c) { Chat(c, u"two"); }, V{}},
          {200, [](auto& c) { c.SendStateFrame(); }, V{"state"}},
          {300, Flush, V{}},
          {500, Flush, V{"chat two"}}}},
        {"a waiting line holds back no other kind",
         {{0, [](auto& c) { Chat(c, u"one"); }, V{"chat one"}},
          {100, [](auto& c) { Chat(c, u"two"); }, V{}},
          {150, [](auto& c) { Talk(c, 5101); }, V{"talk 5101"}},
          {500, Flush, V{"chat two"}}}},
        {"skill uses straight on both go out, the same one twice too",
         {{0, [](auto& c) { Skill(c, 9999); }, V{"skill 9999"}},
          {50, [](auto& c) { Skill(c, 1); }, V{}},
          {100, [](auto& c) { Skill(c, 1); }, V{}},
          {500, Flush, V{"skill 1"}},
          {1000, Flush, V{"skill 1"}}}},
        {"walk orders: the latest one waits and counts",
         {{0, [](auto& c) { Order(c, 100); }, V{"walk 100"}},
          {100, [](auto& c) { Order(c, 200); }, V{}},
          {150, [](auto& c) { Report(c, 150); }, V{}},
          {200, [](auto& c) { Order(c, 300); }, V{}},
          {500, Flush, V{"walk 300"}},
          {600, [](auto& c) { Report(c, 310); }, V{}},
          {1000, [](auto& c) { Report(c, 320); }, V{"walk 320"}}}},
        {"target locks: the latest one waits and counts",
         {{0, [](auto& c) { c.SetTarget(5001); }, V{"lock 5001"}},
          {100, [](auto& c) { c.SetTarget(5002); }, V{}},
          {200, [](auto& c) { c.SetTarget(5003); }, V{}},
          {500, Flush, V{"lock 5003"}}}},
        {"progress reports are thinned; another frame between lets one through",
         {{0, [](auto& c) { Report(c, 100); }, V{"walk 100"}},
          {200, [](auto& c) { Report(c, 110); }, V{}},
          {300, [](auto& c) { Talk(c, 5101); }, V{"talk 5101"}},
          {400, [](auto& c) { Report(c, 120); }, V{"walk 120"}},
          {1000, Flush, V{}}}},
        {"a request sent again unchanged is a repeat; a changed one waits",
         {{0, [](auto& c) { Talk(c, 5101); }, V{"talk 5101"}},
          {100, [](auto& c) { Talk(c, 5101); }, V{}},
          {200, [](auto& c) { Talk(c, 5102); }, V{}},
          {300, [](auto& c) { Talk(c, 5102); }, V{}},
          {500, Flush, V{"talk 5102"}},
          {1200, Flush, V{}}}},
    };
    uint32_t start = h.clock.TickCount();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start += 5000; // every window of the case before has passed
        for (const Step& s : k.steps) {
            SCOPED_TRACE("at " + std::to_string(s.at) + " ms");
            h.clock.SetTick(start + s.at);
            s.act(c);
            EXPECT_EQ(drain(), s.out);
        }
        EXPECT_EQ(c.HeldFrameCount(), 0u);
    }

    // What waited for a link that has gone never reaches the next one.
    h.clock.SetTick(start + 5000);
    Chat(c, u"old");
    h.clock.Advance(100);
    Chat(c, u"lost");
    EXPECT_EQ(drain(), V{"chat old"});
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    h.clock.Advance(1000);
    c.SendHeldFrames();
    EXPECT_EQ(drain(), V{});
    EXPECT_EQ(c.HeldFrameCount(), 0u);
}
