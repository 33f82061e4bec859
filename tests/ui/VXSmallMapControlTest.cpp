#include "ui/controls/VXSmallMapControl.h"

#include "core/VXEvent.h"
#include "tests/ui/ControlTestKit.h"
#include "ui/VXUIHost.h"

#include <algorithm>
#include <filesystem>
#include <string>

using uitest::ControlTest;

namespace {

class ZoneHost : public VXUINullHost {
public:
    uint32_t GetZoneInfoFlags() override { return flags; }
    void CollectZoneMarkers(std::vector<VXZoneMarker>* out) override { *out = markers; }
    bool GetLocalPlayerMarker(VXZoneMarker* marker) override {
        if (self.name.empty())
            return false;
        *marker = self;
        return true;
    }
    uint32_t flags = 1;
    std::vector<VXZoneMarker> markers;
    VXZoneMarker self; // the local player; none while its name is empty
};

class SmallMap : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Zone 7's picture is the fixtures' 240 x 200 box. One folder a test: CTest runs them
        // as parallel processes, and a copy being rewritten must not be read half-written.
        std::filesystem::path root = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "smallmap" /
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(root / "resource" / "map" / "00007");
        std::filesystem::copy_file(std::filesystem::path(VX_UI_CONTROL_FIXTURES) / "resource" / "ui" / "90010.s01",
                                   root / "resource" / "map" / "00007" / "00007.s01",
                                   std::filesystem::copy_options::overwrite_existing);
        services.root = uitest::Widen(root.string() + "/");
        map.surface = target.get();
        map.manager = FakeManager();
        map.SetRect({10, 10, 109, 89}); // 100 x 80
        map.zone = 7;
        map.mapWidth = 2400; // 10 map pixels a picture pixel
        map.mapHeight = 2000;
        map.playerX = 1200;
        map.playerY = 1000;
    }
    ZoneHost zones;
    VXUIScopedHost scopedZones{zones};
    VXSmallMapControl map;
};

} // namespace

TEST_F(SmallMap, OutsideTheMapNothingIsDrawn) {
    const struct {
        int32_t w, h, x, y;
    } cases[] = {{2400, 2000, 2401, 10}, {2400, 2000, -1, 10}, {0, 2000, 0, 0}, {100000000, 2000, 5, 5}};
    for (const auto& c : cases) {
        map.mapWidth = c.w;
        map.mapHeight = c.h;
        map.playerX = c.x;
        map.playerY = c.y;
        map.Draw();
        EXPECT_TRUE(services.fonts.calls.empty()) << (&c - cases);
    }
}

TEST_F(SmallMap, ScalesAndPositionText) {
    map.Draw();
    EXPECT_EQ(map.pictureWidth, 240);
    EXPECT_EQ(map.scaleX, 10240);
    EXPECT_EQ(map.scaleY, 10240);
    ASSERT_EQ(services.fonts.calls.size(), 2u);
    EXPECT_EQ(services.fonts.calls[1].text, u"75, 125");
    EXPECT_EQ(services.fonts.calls[1].colour, VX_MAP_TEXT_COLOUR);
    EXPECT_EQ(services.fonts.calls[0].colour, 0u);

    map.zone = 8; // no picture for zone 8: the map stops after the load
    services.fonts.calls.clear();
    map.Draw();
    EXPECT_TRUE(services.fonts.calls.empty());
    EXPECT_EQ(map.scaleX, 0);
}

TEST_F(SmallMap, TipNamesTwoMarkersThenThePosition) {
    zones.markers = {{1210, 1000, 1, 1, u"Smith <\"Bob\">"}, {1200, 1010, 2, 0, u"Gate"}, {1800, 1000, 1, 2, u"Far"}};
    map.Draw();
    // The player stands at picture (120, 100): the window starts at (70, 60) and the pointer at
    // (60, 50) of the control lies on the player.
    std::u16string tip = map.BuildTip(10 + 50, 10 + 40);
    EXPECT_EQ(tip, u"<C = 0x00ffffff, T=\"Smith \\['Bob'\\]\">\n<C = 0x00ffffff, T=\"Gate\">\n"
                   u"<C = 0x00ffffff, T=\"(75, 125)\">");
    zones.flags = 0; // markers not allowed: the position alone
    EXPECT_EQ(map.BuildTip(10 + 50, 10 + 40), u"<C = 0x00ffffff, T=\"(75, 125)\">");
    VXUserEvent move(VX_INPUT_POINTER_MOVE, 60, 50, 0);
    EXPECT_EQ(map.HandleMessage(&move), 1);
    EXPECT_EQ(services.tips.size(), 1u);
}

// Near the map's edge the window stops at the picture's edge, so the player is off the middle:
// the own marker stands at the player's place, and the tip over it names the player and the
// cell there, as over any other marker.
TEST_F(SmallMap, TheOwnMarkerStandsAtThePlayerAndItsTipNamesThePlayer) {
    zones.self.name = u"Brena";
    zones.self.objectId = 42;
    zones.self.x = 5; // the host's own copy of the place; the bound values are what the map shows
    map.playerX = 2300; // picture (230, 100): the window is (140, 60) to (240, 140)
    map.Draw();
    EXPECT_EQ(map.own.animation, VX_MAP_OWN_MARKER);
    EXPECT_EQ(map.own.x, 10 + 230 - 140);
    EXPECT_EQ(map.own.y, 10 + 100 - 60);
    EXPECT_EQ(map.own.marker.name, u"Brena");
    EXPECT_EQ(map.BuildTip(map.own.x, map.own.y),
              u"<C = 0x00ffffff, T=\"Brena\">\n<C = 0x00ffffff, T=\"(143, 125)\">");
    // Not in game (no name): the position alone, as before.
    zones.self.name.clear();
    EXPECT_EQ(map.BuildTip(map.own.x, map.own.y), u"<C = 0x00ffffff, T=\"(143, 125)\">");
}

TEST_F(SmallMap, GoldenCutAroundThePlayer) {
    Clear(0x404040);
    map.playerX = 2300; // near the right edge: the window stops at the picture's edge
    map.Draw();
    ExpectGolden("small_map", {0, 0, 120, 100});
}

// Near the picture's edge the window is off the player, and a diamond around the player reaches
// past the frame's sides: a marker shows, and is named by the tip, where it falls inside the
// frame, and only there.
TEST_F(SmallMap, MarkersShowOnlyInsideTheFrame) {
    map.playerX = 2300; // picture (230, 100): the window is (140, 60) to (240, 140), the frame (10, 10)-(109, 89)
    const struct {
        const char16_t* name;
        int32_t x, y; // map pixels
        bool shown;
    } cases[] = {
        {u"Near", 2250, 1000, true},
        {u"Below", 2300, 1450, false},   // 5 pixels under the frame, well within the diamond
        {u"Beyond", 2400, 1000, false},  // the picture's east edge: one pixel right of the frame
        {u"Corner", 1450, 620, true},    // the frame's far corner, outside the diamond
        {u"LastRow", 2300, 1390, true},  // the frame's bottom row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        zones.markers = {{c.x, c.y, 1, 1, c.name}};
        map.Draw();
        const int32_t x = 10 + c.x / 10 - 140, y = 10 + c.y / 10 - 60;
        ASSERT_EQ(map.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(map.shown[0].x, x);
            EXPECT_EQ(map.shown[0].y, y);
        }
        // The pointer at the frame's point nearest the marker.
        const int32_t px = std::clamp(x, 10, 109), py = std::clamp(y, 10, 89);
        const bool named = map.BuildTip(px, py).find(c.name) != std::u16string::npos;
        EXPECT_EQ(named, c.shown);
    }
}
