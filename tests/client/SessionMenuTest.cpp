// The target's menu played as a person plays it on the sample installation against the sample's
// servers: a click on the middle of the target box opens the menu (Attack, Firebolt, Greet) in its
// own colours, a click on the middle of an item does what the item names (a use goes out and the
// servers log it, or the chat view says why not; the greeting is said in the chat and comes back
// to everyone from the server), and the menu closes. A press anywhere else while the menu is open
// only closes it; key walking, the leave question and the target going away put it away too.
#include "tests/client/SessionDriver.h"

#include "gfx/CGfxPixel.h"
#include "platform/Utf.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXPopupMenu.h"
#include "world/VXClientZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

constexpr uint32_t kWalk = 0x42004, kSkillUse = 0x45000;

// The menu shown, or null.
VXPopupMenu* ShownMenu(SessionDriver& d) {
    for (VXUIPopupMenuState& entry : d.UI().menus)
        if (entry.menu.visible)
            return &entry.menu;
    return nullptr;
}

// Where the menu was drawn (its frame included).
struct Place {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Place PlaceOf(const VXPopupMenu& menu) {
    return {menu.left, menu.top, menu.left + menu.width + 8, menu.top + menu.height - 1};
}

// How many pixels of the menu's left strip show its colour in the last presented picture (the
// strip lies inside the frame, from its inner left edge to six pixels in).
int StripPixels(SessionDriver& d, const Place& p) {
    const uint16_t strip = CGfxDisplay565::FromColor(VX_MENU_STRIP);
    int n = 0;
    for (int y = p.top + 1; y < p.bottom; ++y)
        for (int x = p.left + 1; x <= p.left + 6; ++x)
            n += d.Pixel(x, y) == strip;
    return n;
}

int StripArea(const Place& p) { return 6 * (p.bottom - p.top - 1); }

// A click on the middle of the target box; the menu, once it shows. Where a performer's picture
// lies beneath the middle, a point of the box clear of pictures is taken: the press of a click on
// the box may still reach the world, and a new target there would hide and show the box again.
VXPopupMenu* OpenTargetMenu(SessionDriver& d) {
    const VXUIRect box = d.RectOf(kVXSampleTargetBox);
    const int mx = (box.left + box.right) / 2, my = (box.top + box.bottom) / 2;
    int x = mx, y = my;
    for (const auto& p : {std::pair{mx, my}, std::pair{box.left + 12, my}, std::pair{box.right - 12, my},
                          std::pair{mx, box.top + 4}, std::pair{box.left + 12, box.bottom - 4},
                          std::pair{box.right - 12, box.bottom - 4}})
        if (d.PictureAt(p.first, p.second) == 0) {
            x = p.first, y = p.second;
            break;
        }
    d.ClickAt(x, y);
    // The click's event waits its turn in the queue, which a loaded machine drains over more frames.
    d.WaitFor([&] { return ShownMenu(d) != nullptr; }, 10000);
    d.Frames(2);
    return ShownMenu(d);
}

// The middle of item i as drawn (all rows are items: the rows share the height below the frame).
void ItemMiddle(const VXPopupMenu& menu, size_t i, int* x, int* y) {
    const int row = (menu.height - 4) / int(menu.items.size());
    *x = menu.left + (menu.width + 8) / 2;
    *y = menu.top + 1 + int(i) * row + row / 2;
}

// The chat view's lines, spaces taken out (a wrapped line loses the space it broke at).
std::vector<std::u16string> ChatLines(SessionDriver& d) {
    std::vector<std::u16string> lines = d.ChatViewLines();
    std::transform(lines.begin(), lines.end(), lines.begin(), vxtest::WithoutSpaces);
    return lines;
}

size_t Count(const std::vector<std::u16string>& lines, const std::function<bool(const std::u16string&)>& what) {
    return size_t(std::count_if(lines.begin(), lines.end(), what));
}

// The player standing beside a living monster on the screen, locked by a click on its picture,
// its box shown; the monster, or 0.
uint32_t LockMonsterBeside(SessionDriver& d) {
    static constexpr int kSpots[][2] = {{32, 2}, {-32, 2}, {0, 12}, {32, 10}, {-32, 10}, {48, 4}, {-48, 4}};
    uint32_t monster = 0;
    d.WaitFor([&] {
        if (d.PlayerLying())
            return false;
        const uint32_t locked = d.Client().GetLockedTarget();
        monster = locked >= 5001 && locked <= 5020 && d.Life(locked) > 0 ? locked : d.NearestMonsterOnScreen(true);
        if (monster == 0)
            return false;
        if (!d.NearPlayer(monster, 48, 24)) {
            int x = 0, y = 0;
            if (!d.ObjectOnScreen(monster, &x, &y))
                return false;
            for (const auto& spot : kSpots)
                if (d.PictureAt(x + spot[0], y + spot[1]) == 0) {
                    d.ClickAt(x + spot[0], y + spot[1], 2);
                    break;
                }
            d.StepUntil([&] { return d.NearPlayer(monster, 48, 24); }, 150);
            return false;
        }
        if (d.Client().GetLockedTarget() != monster)
            d.ClickObject(monster);
        d.StepUntil([&] { return d.IsShown(kVXSampleTargetBox); }, 30);
        return d.Client().GetLockedTarget() == monster && d.IsShown(kVXSampleTargetBox);
    });
    return d.Client().GetLockedTarget() == monster && d.IsShown(kVXSampleTargetBox) ? monster : 0;
}

// The map point under a screen point now (what a walk order for a press there names).
struct MapPoint {
    int32_t x = 0, y = 0;
};

MapPoint Under(SessionDriver& d, int sx, int sy) {
    int32_t left = 0, top = 0;
    d.Client().GetZone()->GetViewOrigin(&left, &top);
    return {sx + left, sy + top};
}

// Walk orders to a map point since message `from`.
size_t WalksTo(SessionDriver& d, size_t from, MapPoint p) {
    size_t n = 0;
    const std::vector<SentMessage>& sent = d.World().Sent();
    for (size_t i = from; i < sent.size(); ++i)
        n += sent[i].id == kWalk && int32_t(sent[i].Word(1)) == p.x && int32_t(sent[i].Word(2)) == p.y;
    return n;
}

class SessionMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servers.Start("session-menu", {"--seed", "7"}));
        ASSERT_TRUE(d.Open(servers));
        ASSERT_TRUE(d.LogOn());
        ASSERT_TRUE(d.PickServer(1));
        ASSERT_TRUE(d.EnterWith(1)); // Brena
    }
    SampleServers servers;
    SessionDriver d;
};

} // namespace

TEST_F(SessionMenu, EachItemDoesWhatItNames) {
    // What a choice must come to: a use of the skill that went out and that the servers logged,
    // or (the skills) a line in the chat view that says why not; the greeting said in the chat.
    struct Item {
        const char16_t* title;
        uint32_t skill; // 0: the greeting
    };
    const Item items[] = {{u"Attack", 9999}, {u"Firebolt", 2}, {u"Greet", 0}};
    // Reasons that pass for a skill (the monster walked off, the skill or the power is not back
    // yet): the choice is made again.
    const std::vector<std::u16string> passing = {u"[Info]:Toofaraway.",
                                                 u"[Info]:Theskillhasnotbeenprepared.",
                                                 u"[Info]:Youdonothaveenoughmagicpower.",
                                                 u"[Info]:Donothaveatarget."};
    for (size_t i = 0; i < std::size(items); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(platform::ToUtf8(item.title));
        std::string seen;
        bool done = false;
        for (int attempt = 0; attempt < 6 && !done; ++attempt) {
            d.WaitFor([&] { return !d.PlayerLying(); }, 30000);
            const uint32_t monster = LockMonsterBeside(d);
            ASSERT_NE(monster, 0u) << "no monster was locked beside the player";
            const VXChar* shownName = d.UI().FindControl(kVXSampleTargetName)->GetText();
            const std::u16string name = shownName ? shownName : u"";
            VXPopupMenu* menu = OpenTargetMenu(d);
            ASSERT_NE(menu, nullptr) << "a click on the target box showed no menu (locked " << d.Client().GetLockedTarget()
                                << ", box shown " << d.IsShown(kVXSampleTargetBox) << ")";
            ASSERT_EQ(menu->items.size(), std::size(items));
            EXPECT_EQ(std::u16string(menu->items[i].title.GetBuffer()), item.title);
            const Place drawn = PlaceOf(*menu);
            EXPECT_GE(StripPixels(d, drawn), StripArea(drawn) * 9 / 10) << "the menu is not drawn in its colours";
            if (attempt == 0)
                d.Keep(std::string("menu-") + platform::ToUtf8(item.title));

            const size_t sentBefore = d.World().Sent().size();
            const std::string logged = "Brena used skill " + std::to_string(item.skill);
            const size_t logBefore = vxtest::Occurrences(servers.Log(), logged);
            const std::vector<std::u16string> linesBefore = ChatLines(d);
            auto info = [](const std::u16string& l) { return l.rfind(u"[Info]:", 0) == 0; };
            const size_t infoBefore = Count(linesBefore, info);
            const std::u16string greeting = u"Well met, " + name + u"!";
            const std::u16string heard = vxtest::WithoutSpaces(u"Brena: " + greeting);
            auto isHeard = [&](const std::u16string& l) { return l == heard; };
            const size_t heardBefore = Count(linesBefore, isHeard);

            int x = 0, y = 0;
            ItemMiddle(*menu, i, &x, &y);
            const MapPoint under = Under(d, x, y);
            d.ClickAt(x, y);
            EXPECT_EQ(ShownMenu(d), nullptr) << "the menu is still open after its item was chosen";
            EXPECT_EQ(WalksTo(d, sentBefore, under), 0u) << "the press on the item walked the player";

            bool acted = false, said = false, greeted = false;
            std::u16string reason;
            d.WaitFor(
                [&] {
                    const std::vector<SentMessage>& sent = d.World().Sent();
                    const std::vector<std::u16string> lines = ChatLines(d);
                    if (item.skill) {
                        bool used = false;
                        for (size_t k = sentBefore; k < sent.size(); ++k)
                            used = used || (sent[k].id == kSkillUse && sent[k].Word(1) == item.skill);
                        acted = used && vxtest::Occurrences(servers.Log(), logged) > logBefore;
                        said = Count(lines, info) > infoBefore;
                        if (said)
                            for (auto l = lines.rbegin(); l != lines.rend(); ++l)
                                if (info(*l)) {
                                    reason = *l;
                                    break;
                                }
                        return acted || said;
                    }
                    bool out = false;
                    for (const std::u16string& wire : d.ChatWire(sentBefore))
                        out = out || wire.find(greeting) != std::u16string::npos;
                    greeted = out && Count(lines, isHeard) > heardBefore;
                    return greeted;
                },
                20000);
            seen = acted ? "its use went out and was logged" : said ? "said " + platform::ToUtf8(reason) : greeted ? "greeted" : "nothing happened";
            done = item.skill ? acted || (said && std::find(passing.begin(), passing.end(), reason) == passing.end())
                              : greeted;
            if (!done && !acted && !said && !greeted)
                break; // nothing at all: no second try hides that
        }
        EXPECT_TRUE(done) << platform::ToUtf8(item.title) << ": " << seen;
        d.Frames(120); // the plain attack's and the bar's short waits
    }
}

TEST_F(SessionMenu, APressOutsideOnlyClosesIt) {
    ASSERT_NE(LockMonsterBeside(d), 0u) << "no monster was locked beside the player";
    VXGridItemControl* mend = dynamic_cast<VXGridItemControl*>(d.UI().FindControl(kVXSampleQuickSlot));
    ASSERT_NE(mend, nullptr);
    d.WaitFor([&] { return !mend->IsCooling(); }, 10000);

    // Each press lands where, without the menu, it would do something of its own.
    struct Press {
        const char* name;
        std::function<bool(int*, int*)> where;
        std::function<std::string()> nothingElse; // what it did besides closing the menu; empty: nothing
    };
    uint32_t locked = 0;
    size_t sentBefore = 0;
    int px = 0, py = 0;
    MapPoint under;
    const Press presses[] = {
        {"the open ground beside the player",
         [&](int* x, int* y) {
             int32_t cx = 0, cy = 0;
             d.ActorCell(&cx, &cy);
             for (int dx : {-6, 6, -8, 8})
                 if (d.CellToScreen(cx + dx, cy + 4, x, y) && d.PictureAt(*x, *y) == 0 && *y > 150 && *y < 520)
                     return true;
             return false;
         },
         [&] {
             std::string what;
             if (WalksTo(d, sentBefore, under))
                 what += "a walk was ordered there; ";
             if (d.Client().GetLockedTarget() != locked)
                 what += "the lock changed; ";
             return what;
         }},
        {"Self Mend's slot on the quick bar",
         [&](int* x, int* y) {
             const vxtest::ScreenPoint m = d.MiddleOf(kVXSampleQuickSlot);
             return *x = m.x, *y = m.y, true;
         },
         [&] {
             std::string what;
             if (!d.World().SentSince(sentBefore, kSkillUse).empty())
                 what += "a skill was used; ";
             if (mend->IsCooling())
                 what += "the bar is veiled; ";
             return what;
         }},
        {"the Characters button",
         [&](int* x, int* y) {
             const vxtest::ScreenPoint m = d.MiddleOf(kVXSampleLeaveButton);
             return *x = m.x, *y = m.y, true;
         },
         [&] { return d.ShownMessageBox() ? std::string("the question opened") : std::string(); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(d.IsShown(kVXSampleTargetBox)) << "the target was let go";
        VXPopupMenu* menu = OpenTargetMenu(d);
        ASSERT_NE(menu, nullptr) << "a click on the target box showed no menu (locked " << d.Client().GetLockedTarget()
                                << ", box shown " << d.IsShown(kVXSampleTargetBox) << ")";
        const Place drawn = PlaceOf(*menu);
        ASSERT_GE(StripPixels(d, drawn), StripArea(drawn) * 9 / 10) << "the menu is not drawn";
        ASSERT_TRUE(p.where(&px, &py)) << "no place to press";
        locked = d.Client().GetLockedTarget();
        sentBefore = d.World().Sent().size();
        under = Under(d, px, py);
        d.ClickAt(px, py);
        d.Frames(30);
        EXPECT_EQ(ShownMenu(d), nullptr) << "the menu is still open";
        EXPECT_LT(StripPixels(d, drawn), StripArea(drawn) / 10) << "the menu is still drawn";
        EXPECT_EQ(p.nothingElse(), "");
        if (d.ShownMessageBox()) {
            d.PressWindowKey(sdlkey::kRight); // Cancel: the player stays in the world
            d.PressWindowKey(sdlkey::kReturn);
        }
        d.Frames(5);
    }
}

TEST_F(SessionMenu, KeyWalkingAQuestionOrTheTargetGoingPutItAway) {
    struct Way {
        const char* name;
        std::function<void()> act, undo;
    };
    const Way ways[] = {
        {"key walking turned on", [&] { d.PressWindowKey(sdlkey::kF11); }, [&] { d.PressWindowKey(sdlkey::kF11); }},
        {"the leave question",
         [&] {
             d.RequestClose();
             d.WaitFor([&] { return d.IsShown(kVXSampleQuitWindow); }, 10000);
         },
         [&] {
             d.Click(kVXSampleStayButton);
             d.Frames(3);
         }},
        {"the target let go",
         [&] {
             d.Client().SetTarget(0);
             d.Frames(10);
         },
         [] {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(LockMonsterBeside(d), 0u) << "no monster was locked beside the player";
        VXPopupMenu* menu = OpenTargetMenu(d);
        ASSERT_NE(menu, nullptr) << "a click on the target box showed no menu (locked " << d.Client().GetLockedTarget()
                                << ", box shown " << d.IsShown(kVXSampleTargetBox) << ")";
        const Place drawn = PlaceOf(*menu);
        w.act();
        d.Frames(5);
        EXPECT_EQ(ShownMenu(d), nullptr) << "the menu is still open";
        EXPECT_LT(StripPixels(d, drawn), StripArea(drawn) / 10) << "the menu is still drawn";
        w.undo();
        d.Frames(5);
    }
}
