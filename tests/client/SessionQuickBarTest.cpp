// The quick bar as a player uses it on the sample installation against the sample's servers: the
// pointer over a slot names its skill in the tip box, and a click on a slot's middle, with nothing,
// the trader or a monster targeted, either uses its skill (the 0x45000 goes out and the servers'
// log tells the use) or puts a line in the chat view that says why not. A slot that does nothing
// and says nothing leaves the player guessing.
#include "tests/client/SessionDriver.h"

#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXRichTextBox.h"
#include "ui/controls/VXTipBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;

namespace {

constexpr uint32_t kTrader = 5101;
constexpr int kSlots = 9;
constexpr uint32_t kQuake = 4;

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

// The chat view's information lines begin so.
const std::u16string kInfo = u"[Info]: ";

std::vector<std::u16string> ChatLines(SessionDriver& d) {
    std::vector<std::u16string> lines;
    auto* view = dynamic_cast<VXChatBulletin*>(d.UI().FindControl(kVXSampleChatView));
    if (!view || !view->GetBox())
        return lines;
    for (uint32_t i = 0; i < view->GetBox()->GetLineCount(); ++i) {
        std::u16string text;
        for (const VXRichTextRun& run : view->GetBox()->GetLine(i)->runs)
            text += run.text;
        lines.push_back(text);
    }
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

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

VXGridItemControl* Slot(SessionDriver& d, int i) {
    return dynamic_cast<VXGridItemControl*>(d.UI().FindControl(kVXSampleQuickSlot + uint32_t(i)));
}

// What one use of a slot came to.
struct Answer {
    bool acted = false;            // its 0x45000 went out and the servers' log tells the use
    std::vector<uint32_t> targets; // the targets of that 0x45000
    std::u16string said;           // the chat view's line of why not
    std::string seen;              // what happened, for a failure's message
};

// A click on the middle of slot i, with the bar at rest first (a veiled slot only says it is
// not ready yet); then frames until the use went out and the servers logged it, or the chat view
// got a line that says why not.
Answer UseSlot(SessionDriver& d, const SampleServers& servers, int i) {
    Answer answer;
    for (int s = 0; s < kSlots; ++s)
        if (VXGridItemControl* slot = Slot(d, s))
            d.StepUntil([&] { return !slot->IsCooling(); }, 2000);
    const uint32_t skill = kVXSampleQuickBarSkills[i];
    const std::string logged = "Brena used skill " + std::to_string(skill);
    const size_t logBefore = Occurrences(servers.Log(), logged);
    const size_t sentBefore = d.World().Sent().size();
    const std::vector<std::u16string> linesBefore = ChatLines(d);
    size_t use = SIZE_MAX; // its 0x45000 in what the client sent
    if (!d.Click(kVXSampleQuickSlot + uint32_t(i)))
        return answer;
    d.WaitFor(
        [&] {
            const auto& sent = d.World().Sent();
            for (size_t k = sentBefore; k < sent.size() && use == SIZE_MAX; ++k)
                if (sent[k].id == 0x45000 && sent[k].Word(1) == skill)
                    use = k;
            if (use != SIZE_MAX && Occurrences(servers.Log(), logged) > logBefore)
                return answer.acted = true;
            for (const std::u16string& line : NewLines(linesBefore, ChatLines(d)))
                if (line.rfind(kInfo, 0) == 0 && kRefusals.count(line.substr(kInfo.size()))) {
                    answer.said = line;
                    return true;
                }
            return false;
        },
        20000);
    if (use != SIZE_MAX) {
        const SentMessage& m = d.World().Sent()[use];
        for (uint32_t k = 0; k < m.Word(3); ++k)
            answer.targets.push_back(m.Word(5 + k));
    }
    answer.seen = std::string(use != SIZE_MAX ? "its use went out" : "nothing went out") + ", the servers logged " +
                  std::to_string(Occurrences(servers.Log(), logged) - logBefore) +
                  " use(s), the chat view said \"" + platform::ToUtf8(answer.said) + "\"";
    return answer;
}

// Every slot, one after the other, with whatever is targeted now.
void UseEverySlot(SessionDriver& d, const SampleServers& servers, const char* targeted) {
    for (int i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(std::string(kVXSampleQuickBarNames[i]) + " with " + targeted + " targeted");
        const Answer a = UseSlot(d, servers, i);
        EXPECT_TRUE(a.acted || !a.said.empty())
            << "slot " << i + 1 << " neither acted nor said why not: " << a.seen;
    }
}

bool Near(SessionDriver& d, uint32_t id, int dx, int dy) {
    int ax = 0, ay = 0, x = 0, y = 0;
    return d.ObjectOnScreen(d.Client().GetLocalPlayerId(), &ax, &ay) && d.ObjectOnScreen(id, &x, &y) &&
           std::abs(x - ax) < dx && std::abs(y - ay) < dy;
}

// Walks up beside a performer (a click on the ground just right of where it stands) until the
// player stands within the given pixels of it.
bool WalkBeside(SessionDriver& d, uint32_t id, int dx, int dy) {
    return d.WaitFor([&] {
        if (Near(d, id, dx, dy))
            return true;
        int x = 0, y = 0;
        if (!d.ObjectOnScreen(id, &x, &y))
            return false;
        d.ClickAt(x + 32, y + 2, 2); // clear of its picture, which a click would take
        d.StepUntil([&] { return Near(d, id, dx, dy); }, 150);
        return Near(d, id, dx, dy);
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

class SessionQuickBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servers.Start("session-quick-bar", {"--seed", "7"}));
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
    // Nothing targeted.
    ASSERT_EQ(d.Client().GetLockedTarget(), 0u);
    UseEverySlot(d, servers, "nothing");

    // The trader selected: beside it, Tab targets the nearest performer.
    ASSERT_TRUE(WalkBeside(d, kTrader, 48, 24)) << "the player did not reach the trader";
    const bool selected = d.WaitFor([&] {
        if (!WalkBeside(d, kTrader, 48, 24))
            return false;
        // As the keyboard sends Tab: its key, the control character, the key's release.
        d.Harness().system.PushKey(platform::vk::kTab, true);
        d.Harness().system.PushChar(platform::vk::kTab);
        d.Harness().system.PushKey(platform::vk::kTab, false);
        d.Frames(3);
        return d.Client().GetLockedTarget() == kTrader;
    });
    ASSERT_TRUE(selected) << "Tab beside the trader selected " << d.Client().GetLockedTarget();
    UseEverySlot(d, servers, "the trader");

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

    // Quake strikes what stands around the player: beside the monster it goes out with the monster
    // among its targets. Monsters walk; the player follows until one use took it.
    bool struck = false;
    std::string seen;
    for (int attempt = 0; attempt < 8 && !struck; ++attempt) {
        if (const uint32_t now = d.Client().GetLockedTarget(); now != 0)
            monster = now;
        if (d.Life(monster) <= 0 || !WalkBeside(d, monster, 40, 20))
            break;
        const Answer a = UseSlot(d, servers, int(kQuake - 1));
        struck = a.acted && std::count(a.targets.begin(), a.targets.end(), monster) == 1;
        seen = a.seen;
    }
    EXPECT_TRUE(struck) << "Quake beside monster " << monster << " did not strike it: " << seen;
    d.Keep("quake");

    if (d.Life(monster) > 0 && d.Client().GetLockedTarget() == monster)
        WalkBeside(d, monster, 40, 20);
    UseEverySlot(d, servers, "a monster");
}

} // namespace
