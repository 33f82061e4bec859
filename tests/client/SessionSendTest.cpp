// Nothing a person asks for is lost to the client's repeat window (no two frames of one kind
// within 500 ms), played as a person plays the sample world against the sample servers: what
// goes out on the wire, what the chat view shows and what the demo world logs.
//
// - Three chat lines typed straight on: all three are said, in order.
// - Two clicks on the ground straight on: the server hears the second destination.
// - A walk by the keys released just after a progress report: the server hears where it ended.
// - The plain attack, then Self Mend straight on: both uses reach the world.
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "world/VXRecordPerformer.h"
#include "world/VXPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

constexpr uint32_t kChat = 0x20000, kWalk = 0x42004, kSkillUse = 0x45000;
constexpr uint32_t kSelfMend = 1, kPlainAttack = 9999;
constexpr int kSelfMendSlot = 0, kAttackSlot = 8;

// The text of each chat line sent since `from`, with the runs' markup taken off.
std::vector<std::string> ChatSaid(SessionDriver& d, size_t from) {
    std::vector<std::string> out;
    for (const std::u16string& line : d.ChatSent(from))
        out.push_back(platform::ToUtf8(line));
    return out;
}

// A cell near the actor whose middle shows nobody's picture, so a click there walks.
bool FreeCellNear(SessionDriver& d, int32_t dx, int32_t dy, int32_t* cellX, int32_t* cellY) {
    int32_t ax = 0, ay = 0;
    if (!d.ActorCell(&ax, &ay))
        return false;
    for (int32_t step = 0; step < 6; ++step) {
        const int32_t cx = ax + dx + step, cy = ay + dy;
        int x = 0, y = 0;
        uint32_t hit = 0, id = 0;
        if (!d.CellToScreen(cx, cy, &x, &y) || d.Client().PickObjectAt(x, y, &hit, &id) != VX_OK || hit)
            continue;
        *cellX = cx;
        *cellY = cy;
        return true;
    }
    return false;
}

// The last line of the chat view that says Brena's line back whole; -1 when none does. Whole
// lines: the other players talk by the wall's clock, and on a loaded machine "Anyone seen the
// ferryman today?" came in among them, where a search for "one" found it.
int ViewLineAt(SessionDriver& d, const std::u16string& said) {
    const std::vector<std::u16string> lines = d.ChatViewLines();
    const auto at = std::find(lines.rbegin(), lines.rend(), u"Brena: " + said);
    return at == lines.rend() ? -1 : int(lines.rend() - at) - 1;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The uses of a skill the demo world logged ("Brena used skill 1 on ...", or "...: refused").
size_t Uses(const std::string& log, uint32_t skill) {
    const std::string use = "Brena used skill " + std::to_string(skill);
    return Occurrences(log, use + " ") + Occurrences(log, use + ":");
}

} // namespace

// The servers keep their monsters and other players still: they walk by the wall's clock, and on
// a loaded machine one had come onto a cell chosen free by the time a slow frame took the click
// there, which then locked it rather than walking.
TEST(SessionSend, NothingAPersonAsksForIsLostToTheRepeatWindow) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-send", {"--still"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers) && d.LogOn() && d.PickServer(1) && d.EnterWith(1));
    d.Frames(30);

    struct Case {
        const char* name;
        // What the person does, and what must have come of it (bounded by real time).
        std::function<void()> act;
        std::function<bool()> done;
        std::function<void()> check;
    };
    size_t before = 0;
    std::string logBefore;
    int32_t toX = 0, toY = 0; // a walk's destination in map pixels

    const Case cases[] = {
        {"three chat lines typed straight on",
         [&] {
             ASSERT_TRUE(d.Click(kVXSampleChatEditor));
             for (const char* line : {"one", "two", "three"}) {
                 d.Type(line);
                 d.PressWindowKey(sdlkey::kReturn);
             }
             EXPECT_EQ(d.TextOf(kVXSampleChatEditor), u"") << "the chat line kept what was typed";
         },
         [&] { return ChatSaid(d, before).size() >= 3 && ViewLineAt(d, u"three") >= 0; },
         [&] {
             EXPECT_EQ(ChatSaid(d, before), (std::vector<std::string>{"one", "two", "three"}));
             // The demo world says each line back; the chat view shows them in order.
             const int one = ViewLineAt(d, u"one"), two = ViewLineAt(d, u"two"), three = ViewLineAt(d, u"three");
             EXPECT_GE(one, 0) << platform::ToUtf8(d.ChatViewText());
             EXPECT_LT(one, two) << platform::ToUtf8(d.ChatViewText());
             EXPECT_LT(two, three) << platform::ToUtf8(d.ChatViewText());
         }},
        {"two clicks on the ground straight on",
         [&] {
             int32_t ax = 0, ay = 0, bx = 0, by = 0;
             ASSERT_TRUE(FreeCellNear(d, 6, 3, &ax, &ay));
             ASSERT_TRUE(FreeCellNear(d, -8, 5, &bx, &by));
             toX = bx * 16 + 8;
             toY = by * 8 + 4;
             ASSERT_TRUE(d.ClickCell(ax, ay));
             ASSERT_TRUE(d.ClickCell(bx, by));
         },
         [&] {
             for (const SentMessage* m : d.World().SentSince(before, kWalk))
                 if (int32_t(m->Word(1)) == toX && int32_t(m->Word(2)) == toY)
                     return true;
             return false;
         },
         [&] {
             const auto walks = d.World().SentSince(before, kWalk);
             ASSERT_FALSE(walks.empty());
             const bool toSecond = std::any_of(walks.begin(), walks.end(), [&](const SentMessage* m) {
                 return int32_t(m->Word(1)) == toX && int32_t(m->Word(2)) == toY;
             });
             EXPECT_TRUE(toSecond) << "the server never heard the second click's destination";
             d.StepUntil([&] { return d.Client().GetLocalActor()->GetPathLength() == 0; }, 2000);
         }},
        {"a walk by the keys released just after a progress report",
         [&] {
             d.PressWindowKey(sdlkey::kF11);
             ASSERT_TRUE(d.Client().IsKeyWalkOn());
             // Progress goes out every tenth frame: held for 14, the key's release follows one.
             d.PressKey(platform::vk::kRight, 14);
             d.PressWindowKey(sdlkey::kF11);
             ASSERT_FALSE(d.Client().IsKeyWalkOn());
             d.Client().GetLocalActor()->GetMapPosition(&toX, &toY);
         },
         [&] {
             const auto walks = d.World().SentSince(before, kWalk);
             return !walks.empty() && int32_t(walks.back()->Word(1)) == toX &&
                    int32_t(walks.back()->Word(2)) == toY;
         },
         [&] {
             const auto walks = d.World().SentSince(before, kWalk);
             EXPECT_GE(walks.size(), 2u) << "no progress report and stop";
             if (walks.empty())
                 return;
             EXPECT_EQ(int32_t(walks.back()->Word(1)), toX) << "the server never heard where the walk ended";
             EXPECT_EQ(int32_t(walks.back()->Word(2)), toY);
         }},
        {"the plain attack, then Self Mend straight on",
         [&] {
             logBefore = servers.Log();
             ASSERT_TRUE(d.Click(kVXSampleQuickSlot + kAttackSlot));
             ASSERT_TRUE(d.Click(kVXSampleQuickSlot + kSelfMendSlot));
         },
         [&] {
             const std::string log = servers.Log();
             return Uses(log, kSelfMend) > Uses(logBefore, kSelfMend) &&
                    Uses(log, kPlainAttack) > Uses(logBefore, kPlainAttack);
         },
         [&] {
             const auto uses = d.World().SentSince(before, kSkillUse);
             ASSERT_EQ(uses.size(), 2u);
             EXPECT_EQ(uses[0]->Word(1), kPlainAttack);
             EXPECT_EQ(uses[1]->Word(1), kSelfMend);
         }},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        before = d.World().Sent().size();
        const bool failedBefore = ::testing::Test::HasFatalFailure();
        c.act();
        if (::testing::Test::HasFatalFailure() && !failedBefore)
            return;
        EXPECT_TRUE(d.WaitFor(c.done, 20000)) << "what was asked for never came";
        d.Keep("send-" + std::to_string(++kept));
        c.check();
        // The next case starts with the window well past.
        d.Frames(60);
    }
}
