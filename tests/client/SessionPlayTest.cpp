// End-to-end play on the sample installation against the sample's door and world servers: a
// headless person logs on, picks the second server and the second character, enters the world,
// walks, fights, chats and loses the link; two clients on one server see each other. A PNG of
// each step is kept under the test's folder (frames/).
#include "tests/client/GameServer.h"
#include "tests/client/SessionDriver.h"

#include "core/VXFile.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXSimulationMapResourceManager.h"
#include "world/effects/VXClientEffects.h"
#include "world/effects/VXEffectFactory.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "world/VXPerformer.h"
#include "world/effects/VXOverheadEffects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <functional>
#include <sstream>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;

namespace {

std::vector<std::string> SeededArguments() { return {"--seed", "7"}; }

std::vector<SentMessage> SentOf(SessionDriver& d, uint32_t id) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : d.World().Sent())
        if (m.id == id)
            out.push_back(m);
    return out;
}

} // namespace

TEST(SessionPlay, APersonGoesFromTheLogonPageToTheCharacterList) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-road", SeededArguments()));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_EQ(d.UI().pageId, 1u);
    EXPECT_FALSE(d.Keep("logon").empty());

    ASSERT_TRUE(d.LogOn("demo", "vexmoor"));
    EXPECT_EQ(d.Names(kVXSampleServerList), (std::vector<std::u16string>{u"Vexmoor East", u"Vexmoor West"}));
    d.Keep("servers");

    ASSERT_TRUE(d.PickServer(1));
    EXPECT_EQ(d.Client().GetChosenServerId(), 12u);
    EXPECT_EQ(d.Names(kVXSampleCharacterList), (std::vector<std::u16string>{u"Aldric", u"Brena", u"Corvin"}));
    d.Keep("characters");
    // The character list was asked for through the relay, in a frame the relay saw.
    ASSERT_FALSE(SentOf(d, 0x4100A).empty());
    EXPECT_GT(SentOf(d, 0x4100A)[0].frame, 0u);
}

namespace {

constexpr uint32_t kCharacterBrena = 102;
// The world server's objects: 20 monsters, a trader, 5 gatherables and 2 other players.
std::vector<uint32_t> ServerObjects() {
    std::vector<uint32_t> ids;
    for (uint32_t id = 5001; id <= 5020; ++id)
        ids.push_back(id);
    ids.push_back(5101);
    for (uint32_t id = 5201; id <= 5205; ++id)
        ids.push_back(id);
    ids.push_back(9001);
    ids.push_back(9002);
    return ids;
}

int PerformersPresent(SessionDriver& d) {
    int n = 0;
    for (uint32_t id : ServerObjects())
        n += d.Object(id) != nullptr;
    return n;
}

// The map's own picture at a map point: the piece decoded from its row file, as 5-6-5.
bool MapPixel(const std::string& installation, int32_t x, int32_t y, uint16_t* pixel) {
    char name[64];
    std::snprintf(name, sizeof name, "resource/map/00001/%03d.s10", y >> 8);
    const std::string row = vxtest::ReadFile(installation + name);
    if (row.empty())
        return false;
    VXFile file;
    file.OpenMemory(const_cast<char*>(row.data()), uint32_t(row.size()), 0);
    std::vector<uint8_t> jpeg;
    CGfxImage image;
    if (VXReadRowPicture(file, uint32_t(x >> 9), jpeg) != VX_OK || DecodeImageData(jpeg.data(), jpeg.size(), image) != 0)
        return false;
    const size_t at = (size_t(y & 255) * size_t(image.width) + size_t(x & 511)) * 4;
    if (at + 3 >= image.rgba.size())
        return false;
    *pixel = uint16_t((image.rgba[at] >> 3) << 11 | (image.rgba[at + 1] >> 2) << 5 | image.rgba[at + 2] >> 3);
    return true;
}

bool Near565(uint16_t a, uint16_t b) {
    const int dr = int(a >> 11) - int(b >> 11), dg = int(a >> 5 & 63) - int(b >> 5 & 63), db = int(a & 31) - int(b & 31);
    return std::abs(dr) <= 1 && std::abs(dg) <= 2 && std::abs(db) <= 1;
}

// Screen points in the middle of the view with no performer drawn near them, compared with the
// decoded pieces: the map is drawn where nothing stands on it.
void ExpectMapDrawn(SessionDriver& d) {
    VXClientZone* zone = d.Client().GetZone();
    int32_t left = 0, top = 0;
    zone->GetViewOrigin(&left, &top);
    std::vector<std::pair<int, int>> standing;
    for (uint32_t id : ServerObjects()) {
        int x = 0, y = 0;
        if (d.ObjectOnScreen(id, &x, &y))
            standing.emplace_back(x, y);
    }
    int x0 = 0, y0 = 0;
    if (d.ObjectOnScreen(d.Client().GetLocalPlayerId(), &x0, &y0))
        standing.emplace_back(x0, y0);
    int compared = 0, matched = 0;
    for (int sy = 200; sy <= 560; sy += 60) {
        for (int sx = 250; sx <= 780; sx += 75) {
            bool clear = true;
            for (auto [px, py] : standing)
                clear = clear && (std::abs(px - sx) > 80 || sy > py + 24 || sy < py - 140);
            uint16_t expected = 0;
            if (!clear || !MapPixel(d.Folder(), sx + left, sy + top, &expected))
                continue;
            ++compared;
            matched += Near565(d.Pixel(sx, sy), expected);
        }
    }
    ASSERT_GE(compared, 8) << "too few clear points to compare";
    // Rain or a passing bubble may cover a point or two; the map must show on the rest.
    EXPECT_GE(matched * 10, compared * 8) << matched << " of " << compared << " points show the map";
}

// A person of the sample world: servers started with a fixed seed, logged on, second server,
// the given character entered and its game page up.
struct Player {
    explicit Player(SampleServers& servers, const std::string& tag = "") : d(tag) {
        if (!d.Open(servers) || !d.LogOn() || !d.PickServer(1))
            return;
        ready = true;
    }
    bool Enter(int row) {
        return ready && d.EnterWith(row);
    }
    SessionDriver d;
    bool ready = false;
};

// Whether an effect of the class is alive now.
bool EffectShown(SessionDriver& d, uint32_t classId) {
    VXClientEffects& effects = d.Client().GetEffects();
    for (uint32_t id : effects.GetIds())
        if (VXEffectObject* e = effects.Find(id); e && e->GetClassId() == classId)
            return true;
    return false;
}

bool IsMonster(uint32_t id) { return id >= 5001 && id <= 5020; }

// Clicks the middle of the nearest monster's picture, again where it stands now, until a monster
// is locked (another performer's picture in front may take the click); the locked monster, or 0
// when none was locked within a minute.
uint32_t LockAMonster(SessionDriver& d) {
    d.WaitFor([&] {
        const uint32_t monster = d.NearestMonsterOnScreen();
        if (monster == 0 || !d.ClickObject(monster))
            return false;
        return IsMonster(d.Client().GetLockedTarget());
    });
    return IsMonster(d.Client().GetLockedTarget()) ? d.Client().GetLockedTarget() : 0;
}

// The quick bar's second slot (Firebolt) on the locked monster, until a use is sent and answered.
// Out of the skill's reach the client refuses it: the player walks up beside the monster and
// clicks its picture again. Locking again on the way may take a monster that walked in front:
// *monster follows what is locked; a click that locked anything else (a friend walking by) is
// undone by a click on the monster before the use. aiming runs before each use. The reply's
// index in what the server sent, or SIZE_MAX.
size_t UseFirebolt(SessionDriver& d, uint32_t* monster, const std::function<void()>& aiming = nullptr) {
    const auto& received = d.World().Received();
    const uint32_t me = d.Client().GetLocalPlayerId();
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (const uint32_t locked = d.Client().GetLockedTarget(); IsMonster(locked)) {
            *monster = locked;
        } else {
            d.ClickObject(*monster);
            d.Frames(2);
            if (d.Client().GetLockedTarget() != *monster)
                continue;
        }
        if (aiming)
            aiming();
        const size_t sent = SentOf(d, 0x45000).size();
        const size_t seen = received.size();
        if (!d.Click(kVXSampleQuickSlot + 1))
            return SIZE_MAX;
        d.StepUntil([&] { return SentOf(d, 0x45000).size() > sent; }, 30);
        if (SentOf(d, 0x45000).size() == sent) {
            int x = 0, y = 0;
            if (!d.ObjectOnScreen(*monster, &x, &y))
                return SIZE_MAX;
            d.ClickAt(x + 24, y, 2);
            d.Frames(120);
            d.ClickObject(*monster);
            continue;
        }
        // Reply: caster, skill, level, centre, n = 1, flags, m, the target, its result.
        size_t at = seen;
        if (!d.WaitFor([&] {
                for (; at < received.size(); ++at)
                    if (received[at].id == 0x45001 && received[at].Word(0) == me)
                        return true;
                return false;
            }))
            return SIZE_MAX;
        return at;
    }
    return SIZE_MAX;
}

} // namespace

TEST(SessionPlay, EnteringShowsTheZoneAndItsPerformers) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-enter", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    EXPECT_EQ(d.Client().GetLocalPlayerId(), kCharacterBrena);
    ASSERT_TRUE(d.StepUntil([&] { return PerformersPresent(d) == 28; })) << PerformersPresent(d) << " of 28";
    d.Frames(30);
    d.Keep("entered");
    ExpectMapDrawn(d);
    // The actor stands at the start, in the middle of the view.
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(d.ActorCell(&cx, &cy));
    EXPECT_LE(std::abs(cx - 20) + std::abs(cy - 20), 4);
}

TEST(SessionPlay, AClickOnTheGroundWalksAroundBlockedCells) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-walk", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    d.Frames(30);

    // 20 cells east along the road.
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(d.ActorCell(&cx, &cy));
    const int32_t tx = cx + 20, ty = cy;
    const size_t sentBefore = d.World().Sent().size();
    ASSERT_TRUE(d.ClickCell(tx, ty));
    VXClientZone* zone = d.Client().GetZone();
    std::vector<std::pair<int32_t, int32_t>> walked;
    ASSERT_TRUE(d.StepUntil(
        [&] {
            int32_t x = 0, y = 0;
            d.ActorCell(&x, &y);
            if (walked.empty() || walked.back() != std::make_pair(x, y))
                walked.emplace_back(x, y);
            return std::abs(x - tx) <= 1 && std::abs(y - ty) <= 1;
        },
        4000))
        << "the actor stopped at (" << walked.back().first << ", " << walked.back().second << ")";
    for (auto [x, y] : walked) {
        uint32_t attribute = 0;
        zone->GetCellAttribute(x * 16 + 8, y * 8 + 4, &attribute);
        EXPECT_EQ(attribute & 1, 0u) << "the walk crossed blocked cell (" << x << ", " << y << ")";
    }
    EXPECT_GE(walked.size(), 15u);
    d.Frames(20);
    d.Keep("walked");
    // The walk order, then the position every tenth frame while moving.
    std::vector<SentMessage> moves;
    for (size_t i = sentBefore; i < d.World().Sent().size(); ++i)
        if (d.World().Sent()[i].id == 0x42004)
            moves.push_back(d.World().Sent()[i]);
    ASSERT_GE(moves.size(), 3u) << "the walk order and the position every tenth frame while moving";
    // 0x42004 is (player id, x, y).
    EXPECT_EQ(moves[0].Word(0), d.Client().GetLocalPlayerId());
    EXPECT_EQ(int32_t(moves[0].Word(1)) >> 4, tx);
    EXPECT_EQ(int32_t(moves[0].Word(2)) >> 3, ty);
    // On tenth frames only; the sender drops a 0x42004 within 500 ms of the last one it sent.
    for (size_t i = 2; i < moves.size(); ++i)
        EXPECT_EQ((moves[i].frame - moves[i - 1].frame) % 10, 0u) << "position " << i;
}

TEST(SessionPlay, AQuickBarSkillOnAMonsterShowsTheHit) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-skill", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    ASSERT_TRUE(d.StepUntil([&] { return PerformersPresent(d) == 28; }));

    // A click on the middle of a monster's picture locks it (and tells the server). Monsters
    // walk on the server's clock: clicked where one stands now, again until one is locked.
    uint32_t monster = LockAMonster(d);
    ASSERT_NE(monster, 0u) << "no monster was locked";
    EXPECT_FALSE(SentOf(d, 0x42003).empty());
    d.Frames(5);
    d.Keep("target");

    // The quick bar's second slot (Firebolt; the first is Mend, which heals its caster) uses its
    // skill on it: 0x45000 goes out, the reply shows a number over its head and its life (and the
    // target box's bar) goes down. The server misses one use in eight (the reply's result for the
    // target is then 0x20007 and nothing is hurt); the skill is used again once its cooldown of a
    // second has passed.
    int32_t lifeBefore = d.Life(monster);
    auto* bar = dynamic_cast<VXAniProgressControl*>(d.UI().FindControl(kVXSampleTargetLife));
    int32_t barBefore = bar ? bar->value : -1;
    const auto& received = d.World().Received();
    bool hit = false;
    size_t hitAt = 0; // the hit's reply in what the server sent
    for (int attempt = 0; attempt < 12 && !hit; ++attempt) {
        const size_t at = UseFirebolt(d, &monster, [&] {
            lifeBefore = d.Life(monster);
            barBefore = bar ? bar->value : -1;
        });
        ASSERT_NE(at, SIZE_MAX) << "no answer to a skill use on monster " << monster;
        const SentMessage& reply = received[at];
        EXPECT_EQ(reply.Word(1), 2u);
        EXPECT_EQ(reply.Word(7), monster);
        if (reply.Word(8) == 0)
            hit = true, hitAt = at;
        else
            d.Frames(100);
    }
    ASSERT_TRUE(hit) << "the target is locked, but the quick bar's Firebolt slot sent no skill use that hit ("
                         << SentOf(d, 0x45000).size() << " sent)";

    // The hit's number follows its reply; the client shows that value over the monster's head.
    size_t numberAt = hitAt;
    auto numberSent = [&] {
        for (; numberAt < received.size(); ++numberAt)
            if (received[numberAt].id == 0x45003 && received[numberAt].Word(0) == monster)
                return true;
        return false;
    };
    ASSERT_TRUE(d.StepUntil(numberSent)) << "the server sent no number for the hit";
    const int32_t value = int32_t(received[numberAt].Word(1));
    EXPECT_LT(value, 0);
    auto shown = [&] {
        for (const vxtest::ShownNumber& n : d.Numbers())
            if (n.objectId == monster && n.value == value)
                return true;
        return false;
    };
    ASSERT_TRUE(d.WaitFor([&] { return shown() && d.Life(monster) < lifeBefore; }))
        << "number " << value << " shown: " << shown() << "; life " << lifeBefore << " -> " << d.Life(monster);
    d.Frames(3);
    d.Keep("hit");
    if (bar) {
        EXPECT_NE(bar->value, barBefore);
    }
}

namespace {

// The pure ink of a number over a head in the presented frame: its white digits tinted by the
// number's colour, a heal's green (no red, no blue) or a hit's dark red (no green, no blue).
// Nothing else of the sample world is drawn in either.
struct NumberInk {
    int heal = 0, hit = 0;
};

NumberInk InkAround(SessionDriver& d, uint32_t id) {
    NumberInk ink;
    int x = 0, y = 0;
    if (!d.ObjectOnScreen(id, &x, &y))
        return ink;
    for (int py = y - 200; py <= y + 40; ++py)
        for (int px = x - 80; px <= x + 80; ++px) {
            const uint16_t p = d.Pixel(px, py);
            const int r = p >> 11, g = p >> 5 & 63, b = p & 31;
            ink.heal += r <= 1 && b <= 1 && g >= 40;
            ink.hit += r >= 11 && r <= 22 && g <= 2 && b <= 1;
        }
    return ink;
}

// Frames until the first number over the object started after `from` in d.Numbers() (a heal when
// asked, else a hit) has shown its ink or ended; the most ink seen around the object meanwhile.
NumberInk WatchNumber(SessionDriver& d, uint32_t id, bool heal, size_t from) {
    NumberInk most;
    d.WaitFor([&] {
        const auto& numbers = d.Numbers();
        size_t k = from;
        while (k < numbers.size() && !(numbers[k].objectId == id && (numbers[k].value > 0) == heal))
            ++k;
        if (k == numbers.size())
            return false;
        const NumberInk now = InkAround(d, id);
        most.heal = std::max(most.heal, now.heal);
        most.hit = std::max(most.hit, now.hit);
        return most.heal + most.hit >= 24 || !d.Client().GetEffects().Find(numbers[k].effectId);
    });
    return most;
}

} // namespace

// A heal and a hit read apart over the heads: Self Mend's number over the player in the heal's
// green, Firebolt's over the monster in the hit's dark red.
TEST(SessionPlay, HealsAndHitsShowInTheirColours) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-number-colours", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    ASSERT_TRUE(d.StepUntil([&] { return PerformersPresent(d) == 28; }));
    const uint32_t me = d.Client().GetLocalPlayerId();

    // Each case: how the number comes, over whom, and whether it is a heal.
    struct Case {
        const char* name;
        std::function<uint32_t()> act; // the object the number stands over; 0 when it failed
        bool heal;
    };
    const Case cases[] = {
        {"Self Mend heals the player",
         [&]() -> uint32_t { return d.Click(kVXSampleQuickSlot) ? me : 0; }, true},
        {"Firebolt hits a monster",
         [&]() -> uint32_t {
             uint32_t monster = LockAMonster(d);
             for (int attempt = 0; monster != 0 && attempt < 12; ++attempt) {
                 const size_t at = UseFirebolt(d, &monster);
                 if (at == SIZE_MAX)
                     return 0;
                 if (d.World().Received()[at].Word(8) == 0) // hit, not missed
                     return monster;
                 d.Frames(100);
             }
             return 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = d.Numbers().size();
        const uint32_t over = c.act();
        ASSERT_NE(over, 0u);
        const NumberInk ink = WatchNumber(d, over, c.heal, from);
        d.Keep(c.heal ? "heal" : "hit");
        EXPECT_GE(c.heal ? ink.heal : ink.hit, 12) << "heal ink " << ink.heal << ", hit ink " << ink.hit;
        EXPECT_EQ(c.heal ? ink.hit : ink.heal, 0) << "heal ink " << ink.heal << ", hit ink " << ink.hit;
    }
}

namespace {

constexpr uint32_t kTrader = 5101;

// The presented pixels along the middle row of the target box's rectangle.
std::vector<uint16_t> TargetBoxPixels(SessionDriver& d) {
    const VXUIRect r = d.RectOf(kVXSampleTargetBox);
    std::vector<uint16_t> row;
    for (int x = r.left + 2; x < r.right - 2; x += 8)
        row.push_back(d.Pixel(x, (r.top + r.bottom) / 2));
    return row;
}

} // namespace

TEST(SessionPlay, AClickOnTheTraderBringsItsGreeting) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-trader", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    VXRect drawn{};
    ASSERT_TRUE(d.StepUntil([&] { return d.DrawnRect(kTrader, &drawn); })) << "the trader is not drawn";
    d.Frames(10);

    // The middle of the trader's picture, as drawn: the client asks the server to talk, and walks
    // nowhere. A performer walking in front may take the click: clicked again until it is asked.
    const uint32_t me = d.Client().GetLocalPlayerId();
    const size_t walksBefore = SentOf(d, 0x42004).size();
    ASSERT_TRUE(d.WaitFor([&] {
        if (!d.ClickObject(kTrader))
            return false;
        for (const SentMessage& m : SentOf(d, 0x4200E))
            if (m.Word(0) == me && m.Word(1) == kTrader)
                return true;
        return false;
    })) << "no 0x4200e (" << me << ", " << kTrader << ") was sent";
    EXPECT_EQ(SentOf(d, 0x42004).size(), walksBefore) << "a click on the trader walked";

    // The greeting: the trader's line in the chat view and a bubble over the trader.
    bool bubble = false;
    ASSERT_TRUE(d.WaitFor([&] {
        bubble = bubble || d.BubbleOver(kTrader) != nullptr;
        return bubble && d.ChatViewText().find(u"Merrit the Trader: ") != std::u16string::npos;
    })) << "bubble over the trader " << bubble << "; the chat view holds \"" << platform::ToUtf8(d.ChatViewText()) << "\"";
    d.Frames(3);
    d.Keep("trader-greets");
}

TEST(SessionPlay, AFallenMonsterLiesThenLeavesAndTheTargetGoesWithIt) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-fall", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    ASSERT_TRUE(d.StepUntil([&] { return PerformersPresent(d) == 28; }));
    uint32_t monster = LockAMonster(d);
    ASSERT_NE(monster, 0u) << "no monster was locked";
    ASSERT_TRUE(d.StepUntil([&] { return d.IsShown(kVXSampleTargetBox); }, 100));
    d.Frames(3);
    const std::vector<uint16_t> boxShown = TargetBoxPixels(d);

    // Firebolt until it falls (a monster has at most 120 life; a hit takes 24-36).
    auto fallen = [&] { return d.Lying(monster); };
    // The monster strikes back every 2 s by the servers' clock while the cooldown runs on the
    // client's: the cooldown passes at 100 ms a frame, and should the player fall all the same
    // on a loaded machine, the next use waits until she stands again.
    for (int use = 0; use < 30 && !fallen(); ++use) {
        d.WaitFor([&] { return !d.PlayerLying(); }, 30000);
        ASSERT_NE(UseFirebolt(d, &monster), SIZE_MAX) << "no answer to a skill use on monster " << monster;
        for (int i = 0; i < 12 && !fallen(); ++i)
            d.Frame(100); // the skill's cooldown of a second
    }
    ASSERT_TRUE(d.WaitFor(fallen)) << "monster " << monster << " did not fall";
    ASSERT_TRUE(d.WaitFor([&] { return d.ChatViewText().find(u"Your target has fallen.") != std::u16string::npos; }));

    // It lies in its fallen action, a picture wider than tall, until it leaves the world; then
    // the lock, the target box and the ring are gone.
    auto action = [&] {
        auto* performer = dynamic_cast<VXPerformer*>(d.Object(monster));
        int32_t a = -1;
        if (performer)
            performer->GetAction(&a);
        return a;
    };
    ASSERT_TRUE(d.WaitFor([&] { return action() == 13 || !d.Object(monster); }));
    ASSERT_EQ(action(), 13) << "monster " << monster << " left without lying";
    d.Frames(3);
    VXRect lying{};
    if (d.DrawnRect(monster, &lying)) {
        EXPECT_GT(lying.Width(), lying.Height());
        d.Keep("monster-fallen");
    }
    std::vector<int32_t> actions;
    ASSERT_TRUE(d.WaitFor([&] {
        if (!d.Object(monster))
            return true;
        if (actions.empty() || actions.back() != action())
            actions.push_back(action());
        return false;
    })) << "monster " << monster << " never left the world";
    EXPECT_EQ(actions, std::vector<int32_t>{13}) << "actions while it lay";
    EXPECT_EQ(d.Client().GetLockedTarget(), 0u);
    EXPECT_EQ(d.Client().GetSelectionMarkerId(), 0u);
    // The target watch tells the page's script, which hides the box.
    EXPECT_TRUE(d.StepUntil([&] { return !d.IsShown(kVXSampleTargetBox); }, 100)) << "the target box stays";
    d.Frames(3);
    // On the screen too: the box's row shows the map again (allow a pixel or two that match).
    const std::vector<uint16_t> boxGone = TargetBoxPixels(d);
    ASSERT_EQ(boxGone.size(), boxShown.size());
    size_t same = 0;
    for (size_t i = 0; i < boxGone.size(); ++i)
        same += boxGone[i] == boxShown[i];
    EXPECT_LE(same * 10, boxGone.size()) << same << " of " << boxGone.size() << " pixels as while the box showed";
    d.Keep("monster-gone");
}

TEST(SessionPlay, ChatShowsInTheViewAndTheBubble) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-chat", SeededArguments()));
    Player p(servers);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.Enter(1));
    SessionDriver& d = p.d;
    d.Frames(30);
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    d.Type("hello\r"); // Enter reaches the editor as a typed character
    bool bubble = false;
    ASSERT_TRUE(d.WaitFor([&] {
        bubble = bubble || EffectShown(d, VX_CLASS_BUBBLE_BOX);
        return bubble && d.ChatViewText().find(u"hello") != std::u16string::npos;
    })) << "bubble " << bubble << ", chat lines sent " << SentOf(d, 0x20000).size() << ", the chat view holds \""
                 << platform::ToUtf8(d.ChatViewText()) << "\"";
    EXPECT_FALSE(SentOf(d, 0x20000).empty());
    d.Frames(3);
    d.Keep("chat");
}

// However the link goes (the world server's link cut, or the servers ended) and wherever the
// player stands (the server list, the character list, the world), the client drops the world and
// shows the logon page with a message that says why; the message's Enter gives the keys to the
// account name.
TEST(SessionPlay, ALostLinkGoesBackToTheLogonPageAndSaysSo) {
    enum class Where { ServerList, CharacterList, World };
    struct Case {
        const char* name;
        Where where;
        bool serversEnd; // else the relay cuts the world server's link
    };
    const Case cases[] = {
        {"in the world, the link cut", Where::World, false},
        {"in the world, the servers ended", Where::World, true},
        {"on the server list, the servers ended", Where::ServerList, true},
        {"on the character list, the link cut", Where::CharacterList, false},
        {"on the character list, the servers ended", Where::CharacterList, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "lost-" + std::to_string(n++);
        SampleServers servers;
        ASSERT_TRUE(servers.Start("session-" + tag, SeededArguments()));
        SessionDriver d(tag);
        ASSERT_TRUE(d.Open(servers) && d.LogOn());
        if (c.where != Where::ServerList) {
            ASSERT_TRUE(d.PickServer(1));
        }
        if (c.where == Where::World) {
            ASSERT_TRUE(d.EnterWith(1));
            ASSERT_TRUE(d.StepUntil([&] { return PerformersPresent(d) == 28; }));
        }
        ASSERT_EQ(d.ShownMessageBox(), nullptr);

        if (c.serversEnd)
            servers.Stop();
        else
            d.World().Drop();
        ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == 1; })) << "still on page " << d.UI().pageId;
        EXPECT_FALSE(d.Client().IsInGame());
        EXPECT_EQ(d.Client().GetZone(), nullptr);
        EXPECT_EQ(d.Client().GetLocalActor(), nullptr);
        EXPECT_EQ(d.Client().GetObjectManager().GetCount(), 0u);
        // The client's own steps bring the message: the page's event, then the script's box.
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() != nullptr; }, 200)) << "the logon page says nothing";
        EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleConnectionLostBox);
        EXPECT_EQ(platform::ToUtf8(d.ShownMessageBox()->label->GetText()), "The connection to the server was lost.");
        d.Frames(3);
        d.Keep("link-lost");
        d.PressWindowKey(vxtest::sdlkey::kReturn);
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
        EXPECT_EQ(d.UI().focus, d.UI().FindControl(kVXSampleAccountEditor));
    }
}

// The second client of the two-client test, in a process of its own (the client's window
// system, clock and published manager are one a process): it enters as the character in
// VX_SESSION_ROW against the servers in VX_SESSION_PORTS and keeps writing what it sees of the
// object VX_SESSION_WATCH and its chat view to VX_SESSION_REPORT until a file named like the
// report with ".stop" appears.
TEST(SessionPlay, DISABLED_SecondClientReports) {
    const char* ports = std::getenv("VX_SESSION_PORTS");
    const char* report = std::getenv("VX_SESSION_REPORT");
    ASSERT_TRUE(ports && report);
    unsigned door = 0, world = 0;
    ASSERT_EQ(std::sscanf(ports, "%u %u", &door, &world), 2);
    const int row = std::atoi(std::getenv("VX_SESSION_ROW") ? std::getenv("VX_SESSION_ROW") : "2");
    const uint32_t watch = uint32_t(std::atoi(std::getenv("VX_SESSION_WATCH") ? std::getenv("VX_SESSION_WATCH") : "0"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(uint16_t(door), uint16_t(world)));
    ASSERT_TRUE(d.LogOn() && d.PickServer(1) && d.EnterWith(row));
    const std::string stop = std::string(report) + ".stop";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (int frame = 0; !fs::exists(stop) && std::chrono::steady_clock::now() < until; ++frame) {
        d.Frame();
        if (frame % 10)
            continue;
        std::string text = "self " + std::to_string(d.Client().GetLocalPlayerId()) + "\n";
        if (VXSimulationObject* seen = d.Object(watch)) {
            int32_t x = 0, y = 0;
            seen->GetMapPosition(&x, &y);
            text += "seen " + std::to_string(x >> 4) + " " + std::to_string(y >> 3) + "\n";
        }
        std::string chat = platform::ToUtf8(d.ChatViewText());
        std::replace(chat.begin(), chat.end(), '\n', '|');
        text += "chat " + chat + "\n";
        vxtest::WriteFile(std::string(report) + ".part", text);
        fs::rename(std::string(report) + ".part", report);
    }
    d.Keep("second-client");
}

namespace {

// What the second client last reported: the cell it sees the watched object on, its chat view.
struct SecondClientReport {
    uint32_t self = 0; // the character it plays
    bool sees = false;
    int32_t cellX = 0, cellY = 0;
    std::string chat;
};

SecondClientReport ReadReport(const std::string& path) {
    SecondClientReport r;
    std::istringstream in(vxtest::ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("self ", 0) == 0)
            r.self = uint32_t(std::strtoul(line.c_str() + 5, nullptr, 10));
        else if (line.rfind("seen ", 0) == 0)
            r.sees = std::sscanf(line.c_str(), "seen %d %d", &r.cellX, &r.cellY) == 2;
        else if (line.rfind("chat ", 0) == 0)
            r.chat = line.substr(5);
    }
    return r;
}

// DISABLED_SecondClientReports in a process of its own, reporting to `report`.
bool StartSecondClient(vxtest::SecondProcess& second, const SampleServers& servers, const std::string& report, int row,
                       uint32_t watch) {
    const std::string ports = std::to_string(servers.DoorPort()) + " " + std::to_string(servers.WorldPort());
    ::setenv("VX_SESSION_PORTS", ports.c_str(), 1);
    ::setenv("VX_SESSION_REPORT", report.c_str(), 1);
    ::setenv("VX_SESSION_ROW", std::to_string(row).c_str(), 1);
    ::setenv("VX_SESSION_WATCH", std::to_string(watch).c_str(), 1);
    return second.Start("SessionPlay.DISABLED_SecondClientReports");
}

} // namespace

TEST(SessionPlay, TwoClientsSeeEachOthersMovesAndChat) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-two", SeededArguments()));
    // Corvin plays in a second process of this program; Aldric here.
    const std::string report = vxtest::ScratchFolder("session-two-report") + "corvin";
    vxtest::SecondProcess corvin(report + ".stop");
    ASSERT_TRUE(StartSecondClient(corvin, servers, report, 2, 101));

    Player a(servers);
    ASSERT_TRUE(a.ready);
    ASSERT_TRUE(a.Enter(0));
    SessionDriver& d = a.d;
    EXPECT_EQ(d.Client().GetLocalPlayerId(), 101u);
    // Each sees the other.
    ASSERT_TRUE(d.WaitFor([&] { return d.Object(103) && ReadReport(report).sees; }))
        << "Aldric sees Corvin: " << (d.Object(103) != nullptr) << ", Corvin sees Aldric: " << ReadReport(report).sees;

    // Aldric walks 12 cells south; Corvin's client sees him arrive.
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(d.ActorCell(&cx, &cy));
    ASSERT_TRUE(d.ClickCell(cx, cy + 12));
    const bool arrived = d.WaitFor([&] {
        const SecondClientReport r = ReadReport(report);
        return r.sees && std::abs(r.cellX - cx) <= 1 && std::abs(r.cellY - (cy + 12)) <= 1;
    });
    const SecondClientReport seen = ReadReport(report);
    ASSERT_TRUE(arrived) << "Corvin sees Aldric at (" << seen.cellX << ", " << seen.cellY << ")";
    d.Keep("aldric-walked");

    // Aldric speaks; the line shows in Corvin's chat view.
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    d.Type("hello Corvin\r");
    ASSERT_TRUE(d.WaitFor([&] { return ReadReport(report).chat.find("hello Corvin") != std::string::npos; }))
        << "Corvin's chat view: " << ReadReport(report).chat;
    d.Keep("aldric-spoke");
}

// The same character entered from a second client: the world takes it over there and sends the
// first client back to its character list, where a message says why.
TEST(SessionPlay, TheSameCharacterEnteredElsewhereSendsTheFirstBackSayingWhy) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-twice", SeededArguments()));
    Player a(servers);
    ASSERT_TRUE(a.ready);
    ASSERT_TRUE(a.Enter(1));
    SessionDriver& d = a.d;
    ASSERT_EQ(d.Client().GetLocalPlayerId(), 102u);

    // Brena again, from a second client in a process of its own.
    const std::string report = vxtest::ScratchFolder("session-twice-report") + "brena";
    vxtest::SecondProcess second(report + ".stop");
    ASSERT_TRUE(StartSecondClient(second, servers, report, 1, 0));

    ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleCharacterPage && d.ShownMessageBox() != nullptr; }))
        << "on page " << d.UI().pageId << ", in game " << d.Client().IsInGame();
    EXPECT_FALSE(d.Client().IsInGame());
    EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleSentBackBox);
    EXPECT_EQ(platform::ToUtf8(d.ShownMessageBox()->label->GetText()),
              "Brena has entered the world from another client.");
    EXPECT_TRUE(d.WaitFor([&] { return !d.Names(kVXSampleCharacterList).empty(); })) << "no character list";
    d.Frames(3);
    d.Keep("sent-back");
    EXPECT_TRUE(d.WaitFor([&] { return ReadReport(report).self == 102; })) << "the second client is not Brena";
}
