// The quick bar as a player uses it on the sample installation against the sample's servers: the
// pointer over a slot names its skill in the tip box, and a click on a slot's middle, with nothing,
// a friend (another player, locked by a click on its picture) or a monster targeted, either uses
// its skill and shows what it did (a number over a head, a line in the chat view; the 0x45000
// goes out and the servers' log tells the use) or puts a line in the chat view that says why
// not; fallen, a skill and the plain attack name that status. A slot that does nothing and says
// nothing, or whose skill cannot take what its name promises, leaves the player guessing.
#include "tests/client/SessionDriver.h"

#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXRichTextBox.h"
#include "ui/controls/VXTipBox.h"
#include "world/VXClientZone.h"
#include "world/VXPerformer.h"
#include "world/VXPerformerLife.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;

namespace {

constexpr int kSlots = 9;
constexpr uint32_t kFirebolt = 2, kQuake = 4, kMeteorRain = 7;
constexpr int kAttackSlot = 8;
constexpr uint32_t kFriends[] = {9001, 9002}; // the sample world's other players (Wenna, Tobin)

// What the client may say of a skill it does not use (the skill errors that have a text).
const std::set<std::u16string> kRefusals = {
    u"Skill error",
    u"That skill does not exist",
    u"The user does not exist.",
    u"Do not have a target.",
    u"Too far away.",
    u"You do not have enough magic power.",
    u"The skill has not been prepared.",
    u"You missed the target.",
    u"The level of the skill does not exist.",
    u"You two are in the same camp.",
    u"You cannot use the skill at that target.",
    u"Your current status does not allow you to use this magic skill.",
    u"Skill config error.",
    u"You cannot use this weapon with the skill.",
    u"The passive skill cannot be used actively.",
    u"You can only fight another player when your level has reached 10.",
    u"Your current status does not allow you to use physics attack.",
};

// The chat view's information lines begin so (spaces taken out, as ChatLines gives them).
const std::u16string kInfo = u"[Info]:";

// Each line of the chat view as its runs' text without spaces: a line wrapped in the view loses
// the space it broke at.
std::vector<std::u16string> ChatLines(SessionDriver& d) {
    std::vector<std::u16string> lines = d.ChatViewLines();
    std::transform(lines.begin(), lines.end(), lines.begin(), vxtest::WithoutSpaces);
    return lines;
}

// The lines of now that were not there before; the view may have let its oldest lines go.
std::vector<std::u16string> NewLines(const std::vector<std::u16string>& before,
                                     const std::vector<std::u16string>& now) {
    for (size_t dropped = 0; dropped <= before.size(); ++dropped) {
        const size_t kept = before.size() - dropped;
        if (kept <= now.size() && std::equal(before.begin() + long(dropped), before.end(), now.begin()))
            return {now.begin() + long(kept), now.end()};
    }
    return now;
}

VXGridItemControl* Slot(SessionDriver& d, int i) {
    return dynamic_cast<VXGridItemControl*>(d.UI().FindControl(kVXSampleQuickSlot + uint32_t(i)));
}

// What a use of a slot must show.
enum class Shows {
    Said,         // an [Info] line with this reason, nothing done
    OwnNumber,    // a heal's number over the player's own head
    TargetNumber, // a heal's number over the locked target's head
    Line,         // this line in the chat view (a blessing, a cleansing, a ward)
    Acted,        // its use went out and the servers logged it
    ActedOrSaid,  // either (an area skill that may find no one around)
};
struct Expect {
    Shows shows;
    const char16_t* text = nullptr; // the reason, or the chat line
};

// What one use of a slot came to.
struct Answer {
    bool unready = false;          // not used: the performer that must be locked was not
    bool acted = false;            // its 0x45000 went out and the servers' log tells the use
    std::vector<uint32_t> targets; // the targets of that 0x45000
    std::u16string said;           // the chat view's line of why not
    bool shown = false;            // the effect expected was seen
    std::string seen;              // what happened, for a failure's message
};

// Any lock will do for the use.
constexpr uint32_t kAnyLock = UINT32_MAX;

// Brings the bar to rest with the client's clock moving 100 ms a frame: its wait is the client's
// own, and at 11 ms a frame on a loaded machine it outlasts what the servers grant in real time.
void RestBar(SessionDriver& d) {
    for (int s = 0; s < kSlots; ++s)
        if (VXGridItemControl* slot = Slot(d, s))
            for (int i = 0; i < 300 && slot->IsCooling(); ++i)
                d.Frame(100);
}

// A click on the middle of slot i, with the bar at rest first (a veiled slot only says it is
// not ready yet) and, when asked, the given performer locked right before it (0: nothing); then
// frames until the use went out, the servers logged it and what it must show was seen, or the
// chat view got a line that says why not.
Answer UseSlot(SessionDriver& d, const SampleServers& servers, int i, Expect expect = {Shows::ActedOrSaid},
               uint32_t lock = kAnyLock) {
    Answer answer;
    RestBar(d);
    // A lock can change hands while the bar rests: a walk's click may meet another performer's
    // picture, a target that falls or walks out of the loaded map is let go.
    if (lock != kAnyLock && d.Client().GetLockedTarget() != lock) {
        answer.unready = true;
        answer.seen = "performer " + std::to_string(d.Client().GetLockedTarget()) + " was locked, not " +
                      std::to_string(lock);
        return answer;
    }
    const uint32_t skill = kVXSampleQuickBarSkills[i];
    const uint32_t self = d.Client().GetLocalPlayerId(), target = d.Client().GetLockedTarget();
    const std::string logged = "Brena used skill " + std::to_string(skill);
    const size_t logBefore = vxtest::Occurrences(servers.Log(), logged);
    const size_t sentBefore = d.World().Sent().size();
    const size_t numbersBefore = d.Numbers().size();
    const std::vector<std::u16string> linesBefore = ChatLines(d);
    size_t use = SIZE_MAX; // its 0x45000 in what the client sent
    if (!d.Click(kVXSampleQuickSlot + uint32_t(i)))
        return answer;
    auto healed = [&](uint32_t who) {
        for (size_t k = numbersBefore; k < d.Numbers().size(); ++k)
            if (d.Numbers()[k].objectId == who && d.Numbers()[k].value > 0)
                return true;
        return false;
    };
    d.WaitFor(
        [&] {
            const auto& sent = d.World().Sent();
            for (size_t k = sentBefore; k < sent.size() && use == SIZE_MAX; ++k)
                if (sent[k].id == 0x45000 && sent[k].Word(1) == skill)
                    use = k;
            answer.acted = use != SIZE_MAX && vxtest::Occurrences(servers.Log(), logged) > logBefore;
            const std::vector<std::u16string> lines = NewLines(linesBefore, ChatLines(d));
            for (const std::u16string& line : lines)
                if (line.rfind(kInfo, 0) == 0)
                    for (const std::u16string& refusal : kRefusals)
                        if (vxtest::WithoutSpaces(refusal) == line.substr(kInfo.size())) {
                            answer.said = refusal;
                            return true;
                        }
            switch (expect.shows) {
            case Shows::OwnNumber: answer.shown = answer.acted && healed(self); break;
            case Shows::TargetNumber: answer.shown = answer.acted && healed(target); break;
            case Shows::Line:
                answer.shown = answer.acted && std::count(lines.begin(), lines.end(), vxtest::WithoutSpaces(expect.text)) > 0;
                break;
            case Shows::Said: break;
            case Shows::Acted:
            case Shows::ActedOrSaid: answer.shown = answer.acted; break;
            }
            return answer.shown;
        },
        20000);
    if (use != SIZE_MAX) {
        const SentMessage& m = d.World().Sent()[use];
        for (uint32_t k = 0; k < m.Word(3); ++k)
            answer.targets.push_back(m.Word(5 + k));
    }
    answer.seen = std::string(use != SIZE_MAX ? "its use went out" : "nothing went out") + ", the servers logged " +
                  std::to_string(vxtest::Occurrences(servers.Log(), logged) - logBefore) +
                  " use(s), the chat view said \"" + platform::ToUtf8(answer.said) + "\"";
    for (const std::u16string& line : NewLines(linesBefore, ChatLines(d)))
        answer.seen += " / \"" + platform::ToUtf8(line) + "\"";
    return answer;
}

bool Meets(const Answer& a, const Expect& e) {
    switch (e.shows) {
    case Shows::Said: return a.said == e.text; // (the plain attack still goes out)
    case Shows::ActedOrSaid: return a.acted || !a.said.empty();
    default: return a.shown;
    }
}

// Reasons that pass: the target walked out of reach or fell (struck by the last use's area)
// and was let go, the slot or the plain attack is still cooling, the power is coming back. The
// use is tried again (after `ready`, which may walk and lock again).
bool Passing(const std::u16string& said) {
    return said == u"Too far away." || said == u"Do not have a target." || said == u"The skill has not been prepared." ||
           said == u"You do not have enough magic power.";
}

// Every slot, one after the other, with the performer `locked` names locked (0: nothing): each
// shows what it must. `ready` makes it so again before each use (it may walk and lock); a use
// whose performer is not locked when its slot is clicked is tried again, as is one made while
// the player was struck down (she stands again after 10 s).
void UseEverySlot(SessionDriver& d, const SampleServers& servers, const char* targeted, const Expect (&expect)[kSlots],
                  const std::function<uint32_t()>& locked, const std::function<void()>& ready = [] {}) {
    for (int i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(std::string(kVXSampleQuickBarNames[i]) + " with " + targeted + " targeted");
        Answer a;
        for (int attempt = 0; attempt < 8; ++attempt) {
            ready();
            a = UseSlot(d, servers, i, expect[i], locked());
            if (a.unready)
                continue;
            if (!Meets(a, expect[i]) && d.PlayerLying()) {
                d.WaitFor([&] { return !d.PlayerLying(); }, 30000);
                continue;
            }
            if (Meets(a, expect[i]) || !Passing(a.said) || a.said == (expect[i].text ? expect[i].text : u""))
                break;
            if (a.said == u"You do not have enough magic power.")
                d.WaitFor([] { return false; }, 5000); // a twentieth comes back every 5 s
            else if (a.said == u"The skill has not been prepared.")
                d.Frames(300); // the plain attack's 3 s
        }
        EXPECT_TRUE(Meets(a, expect[i])) << "slot " << i + 1 << " did not show what it must ("
                                         << platform::ToUtf8(expect[i].text ? expect[i].text : u"") << "): " << a.seen;
    }
}

// Walks up beside a performer (a click on the ground next to where it stands, clear of every
// picture) until the player stands within the given pixels of it.
bool WalkBeside(SessionDriver& d, uint32_t id, int dx, int dy) {
    static constexpr int kSpots[][2] = {{32, 2}, {-32, 2}, {0, 12}, {32, 10}, {-32, 10}, {48, 4}, {-48, 4}, {16, 14}};
    return d.WaitFor([&] {
        if (d.NearPlayer(id, dx, dy))
            return true;
        int x = 0, y = 0;
        if (!d.ObjectOnScreen(id, &x, &y))
            return false;
        int cx = x + kSpots[0][0], cy = y + kSpots[0][1];
        for (const auto& spot : kSpots)
            if (!d.PictureAt(x + spot[0], y + spot[1]) != 0) {
                cx = x + spot[0], cy = y + spot[1];
                break;
            }
        d.ClickAt(cx, cy, 2);
        d.StepUntil([&] { return d.NearPlayer(id, dx, dy); }, 150);
        return d.NearPlayer(id, dx, dy);
    });
}

std::u16string TipText(SessionDriver& d) {
    std::u16string text;
    VXTipBox* tip = d.UI().tipBox.get();
    if (!d.UI().tipVisible || !tip || !tip->visible || !tip->GetBox())
        return text;
    for (uint32_t i = 0; i < tip->GetBox()->GetLineCount(); ++i)
        for (const VXRichTextRun& run : tip->GetBox()->GetLine(i)->runs)
            text += run.text;
    return text;
}

// The servers keep their monsters and other players still. They walk by the wall's clock and the
// player by the client's frames, so on a loaded machine a friend walking her round outran the
// player walking up to lock her, and a picture chosen for a click had moved on by the frame that
// took it. Nothing here needs them to walk.
class SessionQuickBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servers.Start("session-quick-bar", {"--seed", "7", "--still"}));
        ASSERT_TRUE(d.Open(servers));
        ASSERT_TRUE(d.LogOn());
        ASSERT_TRUE(d.PickServer(1));
        ASSERT_TRUE(d.EnterWith(1)); // Brena
        for (int i = 0; i < kSlots; ++i) {
            VXGridItemControl* slot = Slot(d, i);
            ASSERT_TRUE(slot);
            ASSERT_TRUE(d.StepUntil([&] { return slot->iconNumber > 0; }, 200));
        }
    }
    SampleServers servers;
    SessionDriver d;
};

TEST_F(SessionQuickBar, ThePointerOverASlotNamesItsSkill) {
    for (int i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(kVXSampleQuickBarNames[i]);
        const VXUIRect r = d.RectOf(kVXSampleQuickSlot + uint32_t(i));
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, (r.left + r.right) / 2,
                                       (r.top + r.bottom) / 2);
        const std::u16string name = platform::FromUtf8(kVXSampleQuickBarNames[i]);
        EXPECT_TRUE(d.StepUntil([&] { return TipText(d) == name; }, 100))
            << "the tip shows \"" << platform::ToUtf8(TipText(d)) << "\"";
        if (TipText(d) != name)
            continue;
        // The tip is drawn: its frame's pixels go when the pointer leaves and the tip hides.
        VXTipBox* tip = d.UI().tipBox.get();
        const int left = tip->left, top = tip->top, right = left + tip->FrameWidth(),
                  bottom = top + tip->FrameHeight();
        EXPECT_LE(bottom, r.top) << "the tip covers the slot";
        d.Frames(2);
        std::vector<uint16_t> shown;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                shown.push_back(d.Pixel(x, y));
        d.Keep(std::string("tip-") + std::to_string(i + 1));
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, 900, 80);
        d.StepUntil(
            [&] {
                d.Harness().system.PushPointer(platform::EventKind::PointerMove, 900, 81);
                return !d.UI().tipVisible;
            },
            400);
        d.Frames(2);
        size_t changed = 0, n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                changed += d.Pixel(x, y) != shown[n++];
        EXPECT_GT(changed, shown.size() / 3) << "no tip was drawn at (" << left << ", " << top << ")";
    }
}

TEST_F(SessionQuickBar, EverySlotActsOrSaysWhyNot) {
    const char16_t* const noTarget = u"Do not have a target.";
    const char16_t* const sameCamp = u"You two are in the same camp.";
    const char16_t* const notThere = u"You cannot use the skill at that target.";

    // Nothing targeted: the skills that need a target say so, the plain attack too (the server
    // answers its use with no one named); what falls back to the player acts on her.
    ASSERT_EQ(d.Client().GetLockedTarget(), 0u);
    const Expect onNothing[kSlots] = {
        {Shows::OwnNumber},      {Shows::Said, noTarget},
        {Shows::Said, noTarget}, {Shows::ActedOrSaid},
        {Shows::Line, u"Blessing: Brena is blessed."}, {Shows::Line, u"Cleanse: Brena is cleansed."},
        {Shows::Said, noTarget}, {Shows::Said, noTarget},
        {Shows::Said, noTarget},
    };
    UseEverySlot(d, servers, "nothing", onNothing, [] { return 0u; });

    // A friend, locked by a click on her picture: the friendly skills land on her, the hostile
    // ones say she is of the player's camp.
    uint32_t friendId = 0;
    const bool befriended = d.WaitFor([&] {
        int ax = 0, ay = 0, best = INT_MAX;
        d.ObjectOnScreen(d.Client().GetLocalPlayerId(), &ax, &ay);
        friendId = 0;
        for (uint32_t id : kFriends) {
            int x = 0, y = 0;
            if (d.ObjectOnScreen(id, &x, &y) && std::abs(x - ax) + std::abs(y - ay) < best)
                best = std::abs(x - ax) + std::abs(y - ay), friendId = id;
        }
        if (friendId == 0 || !WalkBeside(d, friendId, 48, 24))
            return false;
        d.ClickObject(friendId);
        d.Frames(3);
        return d.Client().GetLockedTarget() == friendId;
    });
    ASSERT_TRUE(befriended) << "no other player was locked by a click on its picture ("
                            << d.Client().GetLockedTarget() << ")";
    const std::u16string name = friendId == 9001 ? u"Wenna" : u"Tobin";
    const std::u16string blessed = u"Blessing: " + name + u" is blessed by Brena.";
    const std::u16string cleansed = u"Cleanse: " + name + u" is cleansed by Brena.";
    const std::u16string warded = u"Ward: " + name + u" is warded by Brena.";
    const Expect onFriend[kSlots] = {
        {Shows::OwnNumber},        {Shows::Said, sameCamp},
        {Shows::TargetNumber},     {Shows::ActedOrSaid},
        {Shows::Line, blessed.c_str()}, {Shows::Line, cleansed.c_str()},
        {Shows::Said, sameCamp},   {Shows::Line, warded.c_str()},
        {Shows::Said, sameCamp},
    };
    // The player keeps beside her and keeps her locked (a click that met a monster's picture on
    // the way locks that instead).
    UseEverySlot(d, servers, "a friend", onFriend, [&] { return friendId; }, [&] {
        d.WaitFor([&] {
            WalkBeside(d, friendId, 48, 24);
            if (d.Client().GetLockedTarget() != friendId) {
                d.ClickObject(friendId);
                d.Frames(3);
            }
            return d.Client().GetLockedTarget() == friendId;
        });
    });
    d.Keep("friend");

    // A monster locked by a click on its picture, the player beside it.
    uint32_t monster = 0;
    const bool locked = d.WaitFor([&] {
        monster = d.NearestMonsterOnScreen(true);
        if (monster == 0)
            return false;
        d.ClickObject(monster);
        return d.Client().GetLockedTarget() == monster;
    });
    ASSERT_TRUE(locked) << "no monster was locked";

    // Quake strikes what stands around the player: beside the monster it goes out with a monster
    // among its targets (one: the one it found last, which may be another of a pack). The player
    // walks up beside one again until one use took one.
    bool struck = false;
    std::string seen;
    for (int attempt = 0; attempt < 8 && !struck; ++attempt) {
        if (const uint32_t now = d.Client().GetLockedTarget(); now != 0)
            monster = now;
        d.WaitFor([&] { return !d.PlayerLying(); }, 30000);
        if (d.Life(monster) <= 0 || !WalkBeside(d, monster, 40, 20))
            break;
        const Answer a = UseSlot(d, servers, int(kQuake - 1));
        struck = a.acted && std::any_of(a.targets.begin(), a.targets.end(),
                                        [](uint32_t t) { return t >= 5001 && t <= 5020; });
        seen = a.seen;
    }
    EXPECT_TRUE(struck) << "Quake beside monster " << monster << " did not strike it: " << seen;
    d.Keep("quake");

    // The monster: the friendly skills refuse it or fall back to the player, the others strike.
    const Expect onMonster[kSlots] = {
        {Shows::OwnNumber},      {Shows::Acted},
        {Shows::Said, notThere}, {Shows::ActedOrSaid},
        {Shows::Line, u"Blessing: Brena is blessed."}, {Shows::Line, u"Cleanse: Brena is cleansed."},
        {Shows::Acted},          {Shows::Said, notThere},
        {Shows::Acted},
    };
    // Struck down, the monster is let go: the next one near is locked in its place. The walk
    // beside it comes first: its click may meet a friend's picture and lock her instead.
    UseEverySlot(d, servers, "a monster", onMonster, [&] { return monster; }, [&] {
        d.WaitFor([&] {
            if (d.Life(monster) <= 0 || d.Object(monster) == nullptr)
                monster = d.NearestMonsterOnScreen(true);
            if (monster == 0)
                return false;
            WalkBeside(d, monster, 40, 20);
            if (d.Client().GetLockedTarget() != monster)
                d.ClickObject(monster);
            return d.Client().GetLockedTarget() == monster;
        });
    });
}

// The player's power (record word 60).
int32_t Power(SessionDriver& d) {
    auto* p = dynamic_cast<VXRecordPerformer*>(d.Object(d.Client().GetLocalPlayerId()));
    return p ? int32_t(p->Words()[VXLifeWord::kPower]) : -1;
}

size_t SkillUses(SessionDriver& d, uint32_t skill) {
    size_t n = 0;
    for (const SentMessage& m : d.World().Sent())
        n += m.id == 0x45000 && m.Word(1) == skill;
    return n;
}

int32_t CellsBetween(SessionDriver& d, uint32_t a, uint32_t b) {
    VXSimulationObject* x = d.Object(a);
    VXSimulationObject* y = d.Object(b);
    if (!x || !y)
        return INT_MAX;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    x->GetMapPosition(&ax, &ay);
    y->GetMapPosition(&bx, &by);
    return std::max(std::abs(ax - bx) / 16, std::abs(ay - by) / 8);
}

// Meteor Rain strikes the monster the player targets and the monsters around it. Aimed at
// anything else (nothing, a friend, a gatherable, a monster out of its reach of 10 cells) it
// sends nothing, spends no power and says why, as Firebolt and Attack do there.
TEST_F(SessionQuickBar, MeteorRainStrikesTheTargetedMonsterOrSaysWhyNot) {
    const int meteor = int(kMeteorRain - 1);
    const uint32_t self = d.Client().GetLocalPlayerId();
    // The performer of first to last nearest the player among those well inside the screen
    // (pictures near its edges lie under the panels, which take the click); 0 when none.
    auto nearest = [&](uint32_t first, uint32_t last) {
        uint32_t best = 0;
        int32_t cells = INT_MAX;
        for (uint32_t id = first; id <= last; ++id) {
            int x = 0, y = 0;
            if (d.ObjectOnScreen(id, &x, &y) && x >= 40 && x <= 800 && y >= 120 && y <= 520 && d.Life(id) > 0 &&
                CellsBetween(d, self, id) < cells)
                best = id, cells = CellsBetween(d, self, id);
        }
        return best;
    };
    // Locks the nearest of first to last by a click on its picture, walking up beside it first
    // when asked; the performer locked, or UINT32_MAX.
    auto lockNearest = [&](uint32_t first, uint32_t last, bool beside) {
        uint32_t locked = UINT32_MAX;
        d.WaitFor([&] {
            const uint32_t id = nearest(first, last);
            if (id == 0 || (beside && !WalkBeside(d, id, 48, 24)))
                return false;
            if (d.Client().GetLockedTarget() != id)
                d.ClickObject(id);
            d.Frames(3);
            if (d.Client().GetLockedTarget() == id)
                locked = id;
            return locked == id;
        });
        return locked;
    };
    // A monster locked, then the player walks away from it until it is well out of reach.
    auto lockFarMonster = [&]() -> uint32_t {
        const uint32_t monster = lockNearest(5001, 5020, false);
        if (monster == UINT32_MAX)
            return monster;
        int32_t ax = 0, ay = 0;
        d.ActorCell(&ax, &ay);
        int32_t mx = 0, my = 0;
        d.Object(monster)->GetMapPosition(&mx, &my);
        const int32_t away = (mx >> 4) < ax ? 1 : -1;
        for (int32_t step = 8; step <= 24 && CellsBetween(d, self, monster) <= 14; step += 4) {
            int sx = 0, sy = 0;
            if (!d.CellToScreen(ax + away * step, ay, &sx, &sy))
                break;
            if (d.PictureAt(sx, sy) != 0)
                continue; // a click there would lock another performer
            d.ClickAt(sx, sy);
            d.StepUntil([&] { return CellsBetween(d, self, monster) > 14; }, 400);
        }
        return CellsBetween(d, self, monster) > 14 ? monster : UINT32_MAX;
    };
    const struct {
        const char* what;
        std::function<uint32_t()> lock; // locks the performer and gives it (0: nothing)
        const char16_t* said;
    } cases[] = {
        {"nothing", [] { return 0u; }, u"Do not have a target."},
        {"another player", [&] { return lockNearest(9001, 9002, true); }, u"You two are in the same camp."},
        {"a gatherable beside", [&] { return lockNearest(5201, 5205, true); }, u"You cannot use the skill at that target."},
        {"a monster out of reach", lockFarMonster, u"Too far away."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const uint32_t lock = c.lock();
            ASSERT_NE(lock, UINT32_MAX) << "could not lock " << c.what;
            const int32_t power = Power(d);
            const size_t uses = SkillUses(d, kMeteorRain);
            a = UseSlot(d, servers, meteor, {Shows::Said, c.said}, lock);
            if (a.unready)
                continue;
            EXPECT_EQ(SkillUses(d, kMeteorRain), uses) << "a use went out: " << a.seen;
            EXPECT_GE(Power(d), power) << "power was spent: " << a.seen;
            break;
        }
        EXPECT_EQ(platform::ToUtf8(a.said), platform::ToUtf8(c.said)) << a.seen;
        EXPECT_FALSE(a.acted) << a.seen;
        d.Keep(std::string("meteor-") + c.what);
    }

    // A monster beside the player, locked: the rain strikes it (and those around it).
    bool struck = false;
    std::string seen;
    for (int attempt = 0; attempt < 6 && !struck; ++attempt) {
        d.WaitFor([&] { return !d.PlayerLying(); }, 30000);
        const uint32_t monster = lockNearest(5001, 5020, true);
        if (monster == UINT32_MAX)
            continue;
        const Answer a = UseSlot(d, servers, meteor, {Shows::Acted}, monster);
        struck = a.acted && std::count(a.targets.begin(), a.targets.end(), monster) == 1;
        seen = a.seen;
    }
    EXPECT_TRUE(struck) << "Meteor Rain on a monster beside the player did not strike it: " << seen;
    d.Keep("meteor-monster");
}

// Quake at the start, beside the trader, with a monster there that the zone lists after him (one
// that fell and came back is listed last): it strikes the monster. The search around the player
// meets the performers in the zone's order whatever their side, so a level that searched one
// found the trader, dropped him as a friend and said "Do not have a target.". With seed 27 the
// demo world puts monster 5013's home at cell (24, 25), beside the trader (22, 24).
TEST(SessionQuake, StrikesTheMonsterBesideTheTraderListedAfterHim) {
    constexpr uint32_t kMonster = 5013, kTrader = 5101;
    constexpr int32_t kHomeX = 24, kHomeY = 25;
    SampleServers servers;
    // Still: back from its fall the monster must be at home when a slow client first sees it.
    ASSERT_TRUE(servers.Start("session-quake", {"--seed", "27", "--still"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1)); // Brena
    ASSERT_TRUE(d.StepUntil([&] { return d.Object(kMonster) && d.Object(kTrader); }, 2000));
    const uint32_t self = d.Client().GetLocalPlayerId();
    auto cell = [&](uint32_t id, int32_t* x, int32_t* y) {
        int32_t mx = 0, my = 0;
        d.Object(id)->GetMapPosition(&mx, &my);
        *x = mx >> 4;
        *y = my >> 3;
    };
    int32_t tx = 0, ty = 0;
    cell(kTrader, &tx, &ty);

    // Firebolt on the monster until it falls.
    const bool felled = d.WaitFor(
        [&] {
            if (!d.Object(kMonster) || d.Life(kMonster) <= 0)
                return true;
            if (!WalkBeside(d, kMonster, 96, 48))
                return false;
            if (d.Client().GetLockedTarget() != kMonster)
                d.ClickObject(kMonster);
            UseSlot(d, servers, int(kFirebolt - 1), {Shows::ActedOrSaid}, kMonster);
            return !d.Object(kMonster) || d.Life(kMonster) <= 0;
        },
        120000);
    ASSERT_TRUE(felled) << "monster " << kMonster << " did not fall (life " << d.Life(kMonster) << ")";

    // Stand where Quake reaches both the trader and the monster's home (strictly within 4 cells
    // across and 4 rows down: 64 x 32 pixels), below the trader's row so that the click on the
    // cell does not meet his picture (a click on the trader talks to him).
    int32_t px = 0, py = 0;
    bool chosen = false;
    VXClientZone* zone = d.Client().GetZone();
    for (int32_t y = ty + 1; y <= ty + 3 && !chosen; ++y)
        for (int32_t x = kHomeX - 3; x <= tx + 3 && !chosen; ++x) {
            uint32_t attribute = 1;
            zone->GetCellAttribute(x * 16 + 8, y * 8 + 4, &attribute);
            const bool reaches = std::abs(x - tx) <= 3 && std::abs(y - ty) <= 3 && std::abs(x - kHomeX) <= 3 &&
                                 std::abs(y - kHomeY) <= 3;
            if (reaches && !(attribute & 1) && !(x == tx && y == ty) && !(x == kHomeX && y == kHomeY))
                px = x, py = y, chosen = true;
        }
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(d.WaitFor([&] {
        int32_t ax = 0, ay = 0;
        d.ActorCell(&ax, &ay);
        if (ax == px && ay == py)
            return true;
        int sx = 0, sy = 0;
        if (d.CellToScreen(px, py, &sx, &sy) && d.PictureAt(sx, sy) == 0)
            d.ClickAt(sx, sy);
        d.StepUntil([&] { return d.ActorCell(&ax, &ay) && ax == px && ay == py; }, 300);
        return ax == px && ay == py;
    })) << "the player did not reach cell (" << px << ", " << py << ")";

    // It comes back at home, listed after the trader. It lies 4 s and is back 10 s after its fall
    // by the servers' clock, which the walk above may outlast: its leaving is read from what the
    // server sent since the start.
    ASSERT_TRUE(d.WaitFor(
        [&] {
            for (const SentMessage& m : d.World().Received())
                if (m.id == 0x42005 && m.Word(0) == kMonster)
                    return true;
            return false;
        },
        30000))
        << "it never left";
    ASSERT_TRUE(d.WaitFor([&] { return d.Object(kMonster) && d.Life(kMonster) > 0; }, 30000)) << "it never came back";
    int32_t mx = 0, my = 0;
    cell(kMonster, &mx, &my);
    ASSERT_EQ(std::make_pair(mx, my), std::make_pair(kHomeX, kHomeY)) << "the demo world's homes moved";
    uint32_t count = 0, traderAt = UINT32_MAX, monsterAt = UINT32_MAX;
    zone->GetChildCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        zone->GetChild(i, &id);
        traderAt = id == kTrader ? i : traderAt;
        monsterAt = id == kMonster ? i : monsterAt;
    }
    ASSERT_LT(traderAt, monsterAt) << "the zone lists the trader after the monster";

    const Answer a = UseSlot(d, servers, int(kQuake - 1), {Shows::Acted});
    d.Keep("quake-beside-the-trader");
    EXPECT_TRUE(a.acted && std::count(a.targets.begin(), a.targets.end(), kMonster) == 1)
        << "Quake beside monster " << kMonster << " and the trader did not strike it: " << a.seen;
    EXPECT_EQ(std::count(a.targets.begin(), a.targets.end(), kTrader), 0) << a.seen;
    EXPECT_EQ(std::count(a.targets.begin(), a.targets.end(), self), 0) << a.seen;
}

// Struck down, the player is told that her status forbids a skill (also one aimed at herself,
// which must not blame a missing target) and the plain attack. The servers fell her on the test's
// order, as a monster's last strike does: waiting for the monsters to do it was a matter of luck.
TEST_F(SessionQuickBar, TheFallenAreToldTheirStatus) {
    ASSERT_TRUE(d.Object(d.Client().GetLocalPlayerId()));
    auto fallen = [&] { return d.PlayerLying(); };
    auto fall = [&] {
        const std::string answer = servers.Order("fell Brena");
        ASSERT_EQ(answer, "ok");
        ASSERT_TRUE(d.WaitFor(fallen)) << "the servers felled her, but the client does not show her lying";
    };

    const char16_t* const magic = u"Your current status does not allow you to use this magic skill.";
    const char16_t* const physical = u"Your current status does not allow you to use physics attack.";
    const struct {
        int slot;
        const char16_t* said;
    } uses[] = {{0, magic}, {int(kFirebolt - 1), magic}, {kAttackSlot, physical}};
    for (const auto& use : uses) {
        SCOPED_TRACE(kVXSampleQuickBarNames[use.slot]);
        // She stands again 10 s after her fall by the servers' clock, while the bar's wait after
        // each refusal runs on the client's: on a loaded machine the uses may not all fit in one
        // fall. One answered after she stood is tried again on a new fall.
        Answer a;
        bool lying = false;
        for (int attempt = 0; attempt < 4 && !lying; ++attempt) {
            if (!fallen()) {
                ASSERT_NO_FATAL_FAILURE(fall());
                d.Keep("fallen");
            }
            RestBar(d);
            a = UseSlot(d, servers, use.slot, {Shows::Said, use.said});
            lying = fallen();
        }
        ASSERT_TRUE(lying) << "she stood again before each try was answered: " << a.seen;
        EXPECT_EQ(platform::ToUtf8(a.said), platform::ToUtf8(use.said)) << a.seen;
        EXPECT_FALSE(a.acted) << a.seen;
    }
}

} // namespace
