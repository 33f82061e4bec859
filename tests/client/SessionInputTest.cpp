// Where a person's keys and presses go in the sample world, played against the sample servers:
// keys as the SDL window hands them on, presses at the middle of what is drawn, and what goes
// out to the world server on the wire (through the driver's relay). Frames are kept under the
// test's folder (frames/).
//
// - A walk by a held arrow ends when key walking ends under it (F11, F4) or the window loses the
//   keys: the player stands and the server hears where.
// - A press on a drawn part of the interface (panels, bars, the chat view, the target's menu, and
//   off an open menu) is no walk order; a press where nothing is drawn is one.
// - While the world is being entered, the page behind "Entering the world..." takes no input.
// - A walk pressed on open ground and steered with the button held ends over a control without
//   working it (Characters, Map, the Self Mend slot, the chat view's page-up arrow); a press, a
//   small move and a release on the control itself still does.
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/HeadlessWindow.h"
#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXRichTextBox.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;
namespace vk = platform::vk;

namespace {

constexpr uint32_t kWalk = 0x42004, kLock = 0x42003, kSkillUse = 0x45000;

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

Point Where(SessionDriver& d) {
    Point p;
    d.Client().GetLocalActor()->GetMapPosition(&p.x, &p.y);
    return p;
}

// The player stands, and whatever the last walk sent has gone out (the repeat window holds a
// frame up to 500 ms of the client's clock).
void Settle(SessionDriver& d) {
    VXActor* actor = d.Client().GetLocalActor();
    d.StepUntil([&] { return actor->GetPathLength() == 0 && !actor->IsKeyWalking(); }, 3000);
    d.Frames(60);
}

VXPopupMenu* PerformerMenu(SessionDriver& d) {
    for (VXUIPopupMenuState& entry : d.UI().menus)
        if (entry.menu.menuId == kVXSamplePerformerMenu)
            return &entry.menu;
    return nullptr;
}

// A point of open ground near a cell offset from the player, where no performer's picture or
// drawn name stands (a press there would target it), nor a few pixels around it (one walking by
// moves on before the press is read); false when none is found on the screen.
bool GroundNear(SessionDriver& d, int32_t dx, int32_t dy, int* x, int* y) {
    int32_t cx = 0, cy = 0;
    if (!d.ActorCell(&cx, &cy))
        return false;
    auto open = [&](int px, int py) {
        for (int ox : {-4, 0, 4})
            for (int oy : {-4, 0, 4})
                if (d.PictureAt(px + ox, py + oy) != 0)
                    return false;
        return true;
    };
    for (int step = 0; step < 12; ++step)
        if (d.CellToScreen(cx + dx + step, cy + dy, x, y) && *y > 160 && *y < 540 && open(*x, *y))
            return true;
    return false;
}

} // namespace

TEST(SessionInput, AWalkByAHeldArrowEndsWhenKeyWalkingEndsOrTheWindowLosesTheKeys) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-input-keywalk"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    platform::HeadlessWindowSystem& s = d.Harness().system;
    VXActor* actor = d.Client().GetLocalActor();
    auto windowEvent = [&](platform::EventKind kind) {
        platform::Event e;
        e.kind = kind;
        s.PushEvent(e);
        d.Frames(2);
    };

    struct Case {
        const char* name;
        uint32_t arrow;
        std::function<void()> end; // while the arrow is held
        bool keysLost;
    };
    const Case cases[] = {
        {"F11 pressed while Right is held", vk::kRight, [&] { d.PressWindowKey(sdlkey::kF11); }, false},
        {"F4 pressed while Left is held (it targets the nearest and ends key walking)", vk::kLeft,
         [&] { d.PressWindowKey(sdlkey::kF4); }, false},
        {"the window loses the keys while Right is held", vk::kRight,
         [&] { windowEvent(platform::EventKind::Deactivate); }, true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(d);
        d.PressWindowKey(sdlkey::kF11);
        ASSERT_TRUE(d.Client().IsKeyWalkOn());
        const Point start = Where(d);
        s.PushKey(c.arrow, true);
        ASSERT_TRUE(d.StepUntil([&] { return !(Where(d) == start); }, 200)) << "the held arrow did not walk";
        d.Frames(20);
        const size_t before = d.World().Sent().size();
        c.end();
        EXPECT_FALSE(actor->IsKeyWalking()) << "the walk by keys goes on";
        const Point stood = Where(d);
        d.Frames(60);
        d.Keep("keywalk-" + std::to_string(++kept));
        EXPECT_EQ(Where(d), stood) << "the player walked on alone";
        // The stop with the place goes out (the repeat window may hold it a moment).
        EXPECT_TRUE(d.WaitFor(
            [&] {
                const auto walks = d.World().SentSince(before, kWalk);
                return !walks.empty() && int32_t(walks.back()->Word(1)) == stood.x &&
                       int32_t(walks.back()->Word(2)) == stood.y;
            },
            10000))
            << "the server never heard where the player stopped";
        // The arrow's release, wherever it goes now, starts nothing.
        if (c.keysLost)
            windowEvent(platform::EventKind::Activate);
        s.PushKey(c.arrow, false);
        d.Frames(30);
        EXPECT_EQ(Where(d), stood);
        if (d.Client().IsKeyWalkOn())
            d.PressWindowKey(sdlkey::kF11);
        ASSERT_FALSE(d.Client().IsKeyWalkOn());
    }
}

TEST(SessionInput, APressOnTheInterfaceIsNoWalkOrderAndOnlyOpenGroundIs) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-input-interface"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    VXActor* actor = d.Client().GetLocalActor();

    // A target for the target box and its menu.
    auto lockMonster = [&] {
        return d.WaitFor([&] {
            const uint32_t monster = d.NearestMonsterOnScreen(true);
            if (monster == 0 || !d.ClickObject(monster))
                return false;
            d.Frames(10);
            return d.Client().GetLockedTarget() == monster && d.IsShown(kVXSampleTargetBox);
        });
    };
    ASSERT_TRUE(lockMonster()) << "no monster locked, locked " << d.Client().GetLockedTarget();
    Settle(d);

    const VXUIRect status = d.RectOf(kVXSampleStatusPanel);
    const VXUIRect lifeBar = d.RectOf(kVXSampleLifeBar);
    const VXUIRect powerBar = d.RectOf(kVXSamplePowerBar);
    const VXUIRect box = d.RectOf(kVXSampleTargetBox);
    const VXUIRect name = d.RectOf(kVXSampleTargetName);
    const VXUIRect targetLife = d.RectOf(kVXSampleTargetLife);
    const VXUIRect slot0 = d.RectOf(kVXSampleQuickSlot);
    const VXUIRect slot1 = d.RectOf(kVXSampleQuickSlot + 1);
    const vxtest::ScreenPoint chat = d.MiddleOf(kVXSampleChatView);
    const vxtest::ScreenPoint nameMiddle = d.MiddleOf(kVXSampleTargetName);

    struct Case {
        const char* name;
        // Where the press goes (computed when the case runs: the world moves under the view).
        std::function<bool(int* x, int* y)> where;
        bool walks;
        std::function<void()> after = {};
    };
    const Case cases[] = {
        {"the chat view",
         [&](int* x, int* y) { return *x = chat.x, *y = chat.y, true; }, false},
        {"the status box between its bars",
         [&](int* x, int* y) { return *x = (status.left + status.right) / 2, *y = (lifeBar.bottom + powerBar.top) / 2, true; },
         false},
        {"the target box beside its name and bar",
         [&](int* x, int* y) { return *x = (box.left + box.right) / 2, *y = (name.bottom + targetLife.top) / 2, true; },
         false},
        {"the quick bar between two slots",
         [&](int* x, int* y) { return *x = (slot0.right + slot1.left) / 2, *y = (slot0.top + slot0.bottom) / 2, true; },
         false},
        {"the zone map shown by Map",
         [&](int* x, int* y) {
             d.Click(kVXSampleMapButton);
             const vxtest::ScreenPoint map = d.MiddleOf(kVXSampleZoneMap);
             return *x = map.x, *y = map.y, d.IsShown(kVXSampleZoneMap);
         },
         false, [&] { d.Click(kVXSampleMapButton); }},
        {"the target's name (its menu opens)",
         [&](int* x, int* y) { return *x = nameMiddle.x, *y = nameMiddle.y, true; }, false},
        {"an item of the open menu",
         [&](int* x, int* y) {
             VXPopupMenu* menu = PerformerMenu(d);
             if (!menu || !menu->visible)
                 return false;
             *x = menu->left + menu->width / 2;
             *y = menu->top + menu->height * 5 / 6; // the middle of the last of three items
             return true;
         },
         false},
        {"open ground while the menu is open (the menu closes)",
         [&](int* x, int* y) {
             VXPopupMenu* menu = PerformerMenu(d);
             if (menu && !menu->visible)
                 d.ClickAt(nameMiddle.x, nameMiddle.y);
             EXPECT_TRUE(menu && menu->visible) << "the target's name opened no menu";
             return menu && menu->visible && GroundNear(d, 3, 4, x, y);
         },
         false},
        {"open ground", [&](int* x, int* y) { return GroundNear(d, -3, 5, x, y); }, true},
        {"open ground under the system bulletin, whose notices are text alone",
         [&](int* x, int* y) {
             const VXUIRect notices = d.RectOf(kVXSampleSystemBulletin);
             *y = notices.bottom - 8;
             for (*x = notices.left + 40; *x < notices.right; *x += 40)
                 if (d.PictureAt(*x, *y) == 0)
                     return true;
             return false;
         },
         true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(d);
        // On a slow run the locked monster may fight the player long enough to fall; the cases
        // need a target box, so another is locked first.
        if (!d.IsShown(kVXSampleTargetBox)) {
            ASSERT_TRUE(lockMonster()) << "no monster locked again";
            Settle(d);
        }
        int x = 0, y = 0;
        ASSERT_TRUE(c.where(&x, &y)) << "nowhere to press";
        const Point start = Where(d);
        const uint32_t target = d.Client().GetLockedTarget();
        const size_t before = d.World().Sent().size();
        d.ClickAt(x, y);
        d.Frames(60); // past the repeat window, so a walk order held there has gone out
        d.Keep("press-" + std::to_string(++kept));
        const bool walked = !d.World().SentSince(before, kWalk).empty() || actor->GetPathLength() != 0 || !(Where(d) == start);
        EXPECT_EQ(walked, c.walks) << "pressed at (" << x << ", " << y << ")";
        if (!c.walks) {
            EXPECT_TRUE(d.World().SentSince(before, kLock).empty()) << "the press targeted what lies beneath";
            EXPECT_EQ(d.Client().GetLockedTarget(), target);
        }
        if (std::string(c.name).find("menu closes") != std::string::npos) {
            VXPopupMenu* menu = PerformerMenu(d);
            EXPECT_TRUE(menu && !menu->visible) << "a press off the menu left it open";
        }
        if (c.after)
            c.after();
    }
}

TEST(SessionInput, WhileTheWorldIsBeingEnteredThePageBehindTakesNoInput) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-input-entering"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers) && d.LogOn() && d.PickServer(1));
    ASSERT_TRUE(d.ClickRow(kVXSampleCharacterList, 1));
    // The world is slow to answer: the game page waits under its loading line.
    d.World().HoldServer(true);
    ASSERT_TRUE(d.Click(kVXSampleEnterButton));
    ASSERT_TRUE(d.StepUntil([&] { return d.UI().pageId == kVXSampleGamePage; }, 600)) << "no game page";
    d.Frames(10);
    ASSERT_FALSE(d.InGame());
    ASSERT_TRUE(d.IsShown(kVXSampleLoading));
    d.Keep("entering");

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> tookIt;
    };
    const Case cases[] = {
        {"Map", [&] { d.Click(kVXSampleMapButton); }, [&] { return d.IsShown(kVXSampleZoneMap); }},
        {"Characters", [&] { d.Click(kVXSampleLeaveButton); }, [&] { return d.ShownMessageBox() != nullptr; }},
        {"a letter typed into the chat line",
         [&] {
             d.Click(kVXSampleChatEditor);
             d.Type("x");
         },
         [&] { return !d.TextOf(kVXSampleChatEditor).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        d.Frames(10);
        EXPECT_FALSE(c.tookIt()) << "the page behind the loading line took it";
    }
    d.Keep("entering-after");

    // Once the world is in, the page takes input again.
    d.World().HoldServer(false);
    ASSERT_TRUE(d.WaitFor([&] { return d.InGame() && !d.IsShown(kVXSampleLoading); })) << "the world never came";
    EXPECT_FALSE(d.ShownMessageBox()) << "a question asked while entering stands over the world";
    ASSERT_TRUE(d.Click(kVXSampleMapButton));
    d.Frames(5);
    EXPECT_TRUE(d.IsShown(kVXSampleZoneMap)) << "Map does nothing in the world";
}

TEST(SessionInput, AReleaseWorksAControlOnlyWhenItsPressLandedThereToo) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-input-release"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    platform::HeadlessWindowSystem& s = d.Harness().system;
    constexpr uint32_t held = platform::mk::kLeftButton;

    // The chat view keeps several pages and shows its last, so a page back would show.
    auto* view = dynamic_cast<VXChatBulletin*>(d.UI().FindControl(kVXSampleChatView));
    ASSERT_TRUE(view && view->GetBox());
    for (int i = 0; i < 40; ++i)
        VXUIChatAddText(view, (u"line " + std::u16string(1, char16_t(u'a' + i % 26))).c_str());
    d.Frames(2);
    VXRichTextBox* chat = view->GetBox();
    ASSERT_GE(chat->pageCount, 2);
    ASSERT_TRUE(view->IsAtEnd());

    // Self Mend's uses: what went out on the wire and what the world server logged.
    auto mendsLogged = [&] {
        const std::string log = servers.Log();
        return vxtest::Occurrences(log, "Brena used skill 1 ") + vxtest::Occurrences(log, "Brena used skill 1:");
    };
    size_t sentBefore = 0, logBefore = 0;
    auto mended = [&] {
        for (const vxtest::SentMessage* use : d.World().SentSince(sentBefore, kSkillUse))
            if (use->Word(1) == 1)
                return true;
        return mendsLogged() > logBefore;
    };

    struct Case {
        const char* name;
        uint32_t control;
        std::function<bool()> acted;
        std::function<void()> undo; // after it acted
    };
    const Case cases[] = {
        {"Characters", kVXSampleLeaveButton, [&] { return d.ShownMessageBox() != nullptr; },
         [&] {
             VXCommonMsgBox* box = d.ShownMessageBox();
             ASSERT_TRUE(box && box->cancelButton);
             VXUIRect r;
             box->cancelButton->GetScreenRect(&r);
             d.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
             ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30));
         }},
        {"Map", kVXSampleMapButton, [&] { return d.IsShown(kVXSampleZoneMap); },
         [&] {
             d.Click(kVXSampleMapButton);
             ASSERT_FALSE(d.IsShown(kVXSampleZoneMap));
         }},
        // Paged back is read as "off the last page": the other players' lines and the notices go on
        // arriving meanwhile, and a view that follows them moves to a later page by itself.
        {"the chat view's page-up arrow", kVXSampleChatPageUp, [&] { return !view->IsAtEnd(); },
         [&] { view->ScrollToEnd(); }},
        {"the Self Mend slot", kVXSampleQuickSlot, mended, [] {}},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vxtest::ScreenPoint to = d.MiddleOf(c.control);

        // Pressed on open ground, steered over the screen with the button held, let go on the control.
        Settle(d);
        int x = 0, y = 0;
        // Each steer carries the player on a little; ground lies on some side of it.
        const Point offsets[] = {{-3, 5}, {3, -5}, {-5, -3}, {5, 3}, {-3, -5}, {3, 5}};
        ASSERT_TRUE(std::any_of(std::begin(offsets), std::end(offsets),
                                [&](const Point& o) { return GroundNear(d, o.x, o.y, &x, &y); }))
            << "no open ground";
        sentBefore = d.World().Sent().size();
        logBefore = mendsLogged();
        s.PushPointer(platform::EventKind::PointerMove, x, y);
        s.PushPointer(platform::EventKind::PointerDown, x, y, held);
        d.Frames(3);
        for (int step = 1; step <= 8; ++step) {
            s.PushPointer(platform::EventKind::PointerMove, x + (to.x - x) * step / 8, y + (to.y - y) * step / 8, held);
            d.Frames(15);
        }
        s.PushPointer(platform::EventKind::PointerUp, to.x, to.y);
        d.Frames(60); // past the repeat window, so a use held there has gone out
        d.Keep("release-" + std::to_string(++kept));
        EXPECT_FALSE(d.World().SentSince(sentBefore, kWalk).empty()) << "the press on the ground ordered no walk";
        EXPECT_FALSE(c.acted()) << "a release from a walk worked the control";
        EXPECT_TRUE(d.World().SentSince(sentBefore, kSkillUse).empty()) << "a skill went out";
        if (c.acted())
            c.undo();

        // Pressed on the control, moved a little, let go on it: the control works.
        Settle(d);
        sentBefore = d.World().Sent().size();
        logBefore = mendsLogged();
        s.PushPointer(platform::EventKind::PointerMove, to.x, to.y);
        s.PushPointer(platform::EventKind::PointerDown, to.x, to.y, held);
        d.Frames(2);
        s.PushPointer(platform::EventKind::PointerMove, to.x + 3, to.y + 2, held);
        d.Frames(2);
        s.PushPointer(platform::EventKind::PointerUp, to.x + 3, to.y + 2);
        EXPECT_TRUE(d.WaitFor(c.acted, 20000)) << "a click on the control did nothing";
        d.Keep("click-" + std::to_string(kept));
        if (c.acted())
            c.undo();
    }
}

TEST(SessionInput, AQuestionThatOpensEndsTheSteeringOfAHeldWalk) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-input-held-question"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    platform::HeadlessWindowSystem& s = d.Harness().system;
    constexpr uint32_t held = platform::mk::kLeftButton;
    VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
    ASSERT_NE(window, nullptr);
    auto shown = [&] { return (window->flags & VX_UI_VISIBLE) != 0; };
    VXActor* actor = d.Client().GetLocalActor();

    // Pressed on open ground and held; the close request opens "Leave Vexmoor?"; the player
    // ends the walk ordered before it and stands; the held pointer then crosses the question
    // for three seconds and is let go there or beside it. Nothing walks the player any more: no
    // walk goes out while the player stands (the held pointer ordered one each second).
    struct Case {
        const char* name;
        uint32_t over; // where the pointer goes and is let go: a control of the question
        bool beside;   // or, when set, the ground below the question
    };
    const Case cases[] = {
        {"let go over Stay", kVXSampleStayButton, false},
        {"let go over the question's title", 50053, false},
        {"let go on the ground beside the question", 0, true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(d);
        int x = 0, y = 0;
        const Point offsets[] = {{-3, 5}, {3, -5}, {-5, -3}, {5, 3}, {-3, -5}, {3, 5}};
        ASSERT_TRUE(std::any_of(std::begin(offsets), std::end(offsets),
                                [&](const Point& o) { return GroundNear(d, o.x, o.y, &x, &y); }))
            << "no open ground";
        const size_t sentBefore = d.World().Sent().size();
        s.PushPointer(platform::EventKind::PointerMove, x, y);
        s.PushPointer(platform::EventKind::PointerDown, x, y, held);
        d.Frames(3);
        ASSERT_FALSE(d.World().SentSince(sentBefore, kWalk).empty()) << "the press on the ground ordered no walk";

        d.RequestClose();
        ASSERT_TRUE(d.StepUntil(shown, 60)) << "no question";
        ASSERT_TRUE(d.StepUntil([&] { return actor->GetPathLength() == 0; }, 1500))
            << "the player never came to a stand under the question";
        d.Frames(30);
        const size_t standing = d.World().Sent().size();
        const vxtest::ScreenPoint to = c.beside ? vxtest::ScreenPoint{x, 600} : d.MiddleOf(c.over);
        for (int step = 1; step <= 12; ++step) {
            s.PushPointer(platform::EventKind::PointerMove, x + (to.x - x) * step / 12, y + (to.y - y) * step / 12,
                          held);
            d.Frames(25); // about 0.28 s a step
        }
        d.Keep("held-" + std::to_string(++kept));
        s.PushPointer(platform::EventKind::PointerUp, to.x, to.y);
        d.Frames(100);
        EXPECT_TRUE(d.World().SentSince(standing, kWalk).empty()) << "the held pointer walked on under the question";
        EXPECT_TRUE(shown()) << "a release from the walk answered the question";
        ASSERT_TRUE(d.Click(kVXSampleStayButton));
        ASSERT_TRUE(d.StepUntil([&] { return !shown(); }, 60)) << "Stay did not close the question";
        d.Frames(100);
        EXPECT_TRUE(d.World().SentSince(standing, kWalk).empty()) << "a walk went out after the question";
    }
}
