/*
 * Tests an icon slot control through drag and drop, use, cooldown and drawing, with the game, the
 * clock and the script runner replaced by fakes. Two slots share one manager and one object map,
 * and input goes straight to a slot's HandleMessage or Use. Results are read back from the lists
 * the fake host and services fill, which add up over a test, so later checks build on earlier
 * calls. Time moves only through clock.Advance, which makes cooldown frames exact. The last test
 * compares drawn pixels with a golden picture for both ways of keeping a cooldown.
 */
#include "ui/controls/VXGridItemControl.h"

#include "core/VXEvent.h"
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIFakeHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXChatBulletin.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using uitest::ControlTest;

namespace {

class GameHost : public UIFakeHost {
public:
    explicit GameHost(platform::FakeClock& clock) : UIFakeHost(clock) {}
    // Entries 170 and 179 are filled, and the rest come back as kind 0 with false. The id is
    // derived from the index, so a request shows which entry it came from: 170 gives 670.
    bool GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id) override {
        *kind = index == 170 ? 1 : index == 179 ? 2 : 0;
        *id = 500 + index;
        return *kind != 0;
    }
    void RequestCooldown(uint32_t request, uint32_t id) override { requests.push_back({request, id}); }
    // Answers with what the test has set. The defaults of 0 and 0 let the script run with the
    // default delay.
    bool QueryItemUse(uint32_t id, uint32_t* delayMs, int32_t* count) override {
        *delayMs = delay;
        *count = useCount;
        return true;
    }
    void StartUseDelay(uint32_t id, uint32_t delayMs) override { delays.push_back(delayMs); }
    void ShowSkillError(uint32_t code) override { errors.push_back(code); }
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    std::vector<uint32_t> delays, errors;
    uint32_t delay = 0;
    int32_t useCount = 0;
};

class Grid : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can rely on both
        // being initialised.
        ASSERT_EQ(ui.Init(), VX_OK);
        ASSERT_EQ(map.Init(), VX_OK);
        for (VXGridItemControl* g : {&a, &b}) {
            g->manager = &ui;
            g->objectMap = &map;
            g->surface = target.get();
            // Each slot gets its own script, so that a use has something to run and shows up in
            // services.scripts.
            g->useScript.reset(new VXUIPageScript());
        }
        a.id = 101;
        b.id = 102;
        a.SetRect({10, 10, 41, 41});
        b.SetRect({50, 10, 81, 41});
        a.iconNumber = 90001; // the fixture's icon folder holds none: drawn by rect only
        b.iconNumber = 90002;
    }
    VXUIManager ui;
    VXUIObjectMananger map;
    GameHost game{clock};
    // Declared after the host it refers to, so it is destroyed before it.
    VXUIScopedHost scopedHost{game};
    VXGridItemControl a, b;
};

} // namespace

TEST_F(Grid, DragFromAToBRunsBsDropScriptWithAsValue) {
    b.SetEvent(VX_UI_EVENT_MOVING_ITEM, new VXUIPageScript());
    // The points pick the slots: (20, 20) lies in a's rectangle and (60, 20) in b's.
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 20, 20, 0), up(VX_INPUT_POINTER_UP, 60, 20, 0);
    EXPECT_EQ(a.HandleMessage(&down), 1);
    EXPECT_EQ(ui.drag.sourceId, 101u);
    EXPECT_TRUE(ui.dragImage);
    EXPECT_EQ(b.HandleMessage(&up), 1);
    ASSERT_EQ(services.scripts.size(), 1u);
    EXPECT_EQ(services.scripts[0], b.GetEvent(VX_UI_EVENT_MOVING_ITEM));
    // The dragged slot's icon number is what reaches the drop script, through the host's shared
    // value.
    int32_t value = 0;
    EXPECT_TRUE(game.shared.GetInteger(&value));
    EXPECT_EQ(value, 90001);
    EXPECT_EQ(ui.drag.sourceId, 0u);
    EXPECT_FALSE(ui.dragImage);

    // The finished drop has already set the source id back to 0, so a drag begun here would show
    // as 101.
    a.dragLock = 1; // a locked slot starts no drag
    a.HandleMessage(&down);
    EXPECT_EQ(ui.drag.sourceId, 0u);
}

TEST_F(Grid, UseAsksTheDelayAndRunsTheScript) {
    VXUserEvent up(VX_INPUT_POINTER_UP, 20, 20, 0);
    // With no drag under way, releasing the pointer over the slot counts as a use.
    a.HandleMessage(&up);
    EXPECT_EQ(game.delays, std::vector<uint32_t>{VX_GRID_DEFAULT_DELAY}); // 0 means 1500
    EXPECT_EQ(services.scripts.size(), 1u);
    game.delay = 700;
    game.useCount = 2; // a positive count answer keeps the script from running
    // The delay is still started although the script is held back, so the two lists grow
    // separately.
    a.Use(true);
    EXPECT_EQ(game.delays.back(), 700u);
    EXPECT_EQ(services.scripts.size(), 1u);
    ui.blocking = 1; // while the manager blocks, a use from input does nothing
    game.useCount = 0;
    a.Use(true);
    EXPECT_EQ(game.delays.size(), 2u);
    // False marks a use that does not come from input, and the block does not stop it.
    a.Use(false);
    EXPECT_EQ(game.delays.size(), 3u);
    ui.blocking = 0;
}

TEST_F(Grid, UseWhileCoolingWritesTheSkillError) {
    VXChatBulletin chat;
    chat.id = VX_GRID_CHAT_VIEW;
    map.Insert(&chat, VX_GRID_CHAT_VIEW);
    a.StartCooldown(1, 3000, 0);
    clock.Advance(1000);
    a.Use(true);
    EXPECT_EQ(game.errors, std::vector<uint32_t>{VX_SKILL_ERROR_COOLING});
    EXPECT_TRUE(services.scripts.empty());
    EXPECT_TRUE(game.delays.empty());
    // Together with the first 1000 ms this makes 3001, just past the total of 3000, so the slot
    // can be used again.
    clock.Advance(2001);
    a.Use(true);
    EXPECT_EQ(services.scripts.size(), 1u);
    // The chat view is a local and the map a fixture member that outlives it, so it leaves the map
    // before the test ends.
    map.RemoveObject(&chat);
}

TEST_F(Grid, CooldownFrames) {
    // The frame is elapsed x 60 / total, rounded: 2975 x 60 / 3000 is 59.5, which would round to
    // 60, one past the last frame. In the last case 4000000000 x 60 / 4100000000 is about 58.5 and
    // gives 59, while a product cut to 32 bits would give 1. A frame of -1 means no cooldown is
    // showing.
    struct {
        uint32_t elapsed, total;
        int32_t frame;
    } cases[] = {
        {0, 3000, 0},     {1500, 3000, 30}, {2975, 3000, 59}, // rounded, then held at 59
        {3001, 3000, -1},                                     // over: cleared
        {0, 0, -1},                                           // a total of 0 ends at once
        {4000000000u, 4100000000u, 59},                       // elapsed x 60 in 64 bits
    };
    // The same in timed mode, where the timed record keeps total and elapsed.
    for (uint8_t timed : {0, 1}) {
        // The last case of the first pass is still running, so it is cleared before the mode
        // changes.
        a.ClearCooldown();
        a.timedMode = timed;
        for (const auto& c : cases) {
            // Replaces a cooldown that is still running, unlike StartCooldown. The second case
            // relies on this: it follows one started at 0 and must show 30.
            a.SetCooldown(c.elapsed, c.total); // started elapsed ms ago
            // The pointer difference is the case's index, and the cast prints the mode as a number
            // instead of a character.
            EXPECT_EQ(a.CooldownFrame(), c.frame) << (&c - cases) << " timed " << int(timed);
        }
    }
}

TEST_F(Grid, TimedModeCoolsInItsOwnRecord) {
    VXChatBulletin chat;
    chat.id = VX_GRID_CHAT_VIEW;
    map.Insert(&chat, VX_GRID_CHAT_VIEW);
    a.timedMode = 1;
    a.StartCooldown(1, 3000, 0);
    ASSERT_NE(a.timed, nullptr);
    EXPECT_EQ(a.cooldown, nullptr); // the cooldown record is not used
    EXPECT_TRUE(a.IsCooling());
    clock.Advance(1500);
    // Frame 30 proves that the first total stayed: 1500 of 3000 is half, whereas 1500 of 9000
    // would be frame 10 and a restart frame 0.
    a.StartCooldown(1, 9000, 0); // one running is kept
    EXPECT_EQ(a.CooldownFrame(), 30);
    a.Use(true);
    EXPECT_EQ(game.errors, std::vector<uint32_t>{VX_SKILL_ERROR_COOLING});
    EXPECT_TRUE(services.scripts.empty());
    clock.Advance(1501);
    EXPECT_EQ(a.CooldownFrame(), -1);
    EXPECT_FALSE(a.IsCooling());
    a.Use(true);
    EXPECT_EQ(services.scripts.size(), 1u);

    a.StartCooldown(1, 3000, 0);
    a.ClearCooldown();
    EXPECT_FALSE(a.IsCooling());
    a.StartCooldown(1, 3000, 0);
    // This is 16 short of 2^32. Read as a signed 32-bit difference it would be -16, which is below
    // 3000 and would look like a cooldown still running.
    clock.Advance(0xFFFFFFF0u); // a gap of weeks cannot wrap the count back into the cooldown
    EXPECT_EQ(a.CooldownFrame(), -1);
    map.RemoveObject(&chat);
}

TEST_F(Grid, QuickBarSlotsAskForTheirEntrysCooldown) {
    VXGridItemControl skill, item, other;
    skill.id = 30031; // entry 170: a skill
    item.id = 30131;  // entry 179: an item
    // One past the range 30031 to 30039, which maps to 170 to 178. If that range ran one too far,
    // this id would become 179, a filled entry, and a third request would appear.
    other.id = 30040;
    for (VXGridItemControl* g : {&skill, &item, &other}) {
        g->surface = target.get();
        // Drawing is what sends the request, so each slot is drawn once before the list is
        // compared.
        g->Draw();
    }
    EXPECT_EQ(game.requests, (std::vector<std::pair<uint32_t, uint32_t>>{{VX_REQUEST_SKILL_COOLDOWN, 670},
                                                                           {VX_REQUEST_ITEM_COOLDOWN, 679}}));
    EXPECT_EQ(VXGridItemControl::QuickBarIndex(30039), 178);
    EXPECT_EQ(VXGridItemControl::QuickBarIndex(30139), 187);
}

TEST_F(Grid, IconZeroDrawsNothingAndCountOneIsNotDrawn) {
    // The font calls are not cleared between the draws, so the two cases that draw no text have to
    // come before the count of 7.
    Clear(0x202020);
    a.iconNumber = 0;
    a.count = 5;
    a.Draw();
    EXPECT_TRUE(services.fonts.calls.empty());
    a.iconNumber = 90001;
    a.count = 1;
    a.Draw();
    EXPECT_TRUE(services.fonts.calls.empty());
    a.count = 7;
    a.Draw();
    EXPECT_FALSE(services.fonts.calls.empty());
    EXPECT_EQ(a.GetText(), std::u16string(u"0"));
}

namespace {

// An icon and the 60-frame cooldown overlay, packed by the resource builder from the control
// fixtures' pictures.
std::filesystem::path GridFixtures() {
    // One folder a test: CTest runs the tests as parallel processes that would rewrite one
    // another's files.
    std::filesystem::path root = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "grid-fixtures" /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root / "resource" / "icon");
    std::filesystem::create_directories(root / "resource" / "ui");
    std::filesystem::path pictures = std::filesystem::path(VX_UI_CONTROL_FIXTURES) / "pictures";
    std::ofstream desc(root / "grid.desc");
    desc << "animation resource/icon/00007.s01\n  frame " << (pictures / "stripe.png").string() << " 100 0 0\nend\n";
    desc << "animation resource/ui/80000.s01\n";
    // The picture changes halfway, so the golden image shows which half of the cooldown was drawn.
    for (int i = 0; i < 60; ++i)
        desc << "  frame " << (pictures / (i < 30 ? "half.png" : "dot.png")).string() << " 100 0 0\n";
    desc << "end\n";
    // Closed before the builder runs, so that the buffered text is on disk when it reads the file.
    desc.close();
    std::string command = std::string(VXRES_EXE) + " " + (root / "grid.desc").string();
    // An EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return root;
}

} // namespace

TEST_F(Grid, GoldenCooling) {
    // The running client hands the root without its closing separator.
    services.root = uitest::Widen(GridFixtures().string());
    Clear(0x202020);
    VXGridItemControl slot;
    slot.manager = &ui;
    slot.surface = target.get();
    slot.SetRect({10, 10, 39, 19});
    slot.iconNumber = 7;
    slot.count = 12;
    slot.StartCooldown(1, 4000, 1);
    clock.Advance(1000); // a quarter: frame 15, the half-grey overlay
    slot.Draw();
    EXPECT_EQ(slot.CooldownFrame(), 15);
    ExpectGolden("grid_item_cooling", {0, 0, 50, 30});

    // The timed record shows the same overlay.
    Clear(0x202020);
    // A second slot on a cleared surface, checked against the same golden picture, so pixels left
    // by the first cannot hide a missing overlay.
    VXGridItemControl timed;
    timed.manager = &ui;
    timed.surface = target.get();
    timed.SetRect({10, 10, 39, 19});
    timed.iconNumber = 7;
    timed.count = 12;
    timed.timedMode = 1;
    timed.StartCooldown(1, 4000, 1);
    clock.Advance(1000);
    timed.Draw();
    ExpectGolden("grid_item_cooling", {0, 0, 50, 30});
}
