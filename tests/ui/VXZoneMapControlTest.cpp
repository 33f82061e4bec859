// The zone map over the map builder's default zone (200 x 75 picture of a 3200 x 1200 zone,
// 16 zone units a picture pixel both ways), with tables 10 and 11 and bindings from a fake host.
#include "ui/controls/VXZoneMapControl.h"

#include "core/VXMsgParam.h"
#include "ui/VXUIBuilder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIPageRecords.h"

#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIFakeHost.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using uitest::ControlTest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kZone = 70, kX = 71, kY = 72; // script globals bound to slots 0, 1, 2
constexpr uint32_t kSelf = 500;
constexpr uint32_t kPlayerMarker = 36001;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::vector<uint8_t> Utf16(const std::u16string& s) {
    std::vector<uint8_t> out{0xFF, 0xFE};
    for (char16_t c : s) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// A table cell: an integer, or a text when the string is not empty.
struct Cell {
    Cell(int32_t v) : value(v) {}
    Cell(const char16_t* t) : text(t), isText(true) {}
    int32_t value = 0;
    std::u16string text;
    bool isText = false;
};

class TableHost : public UIFakeHost {
public:
    using UIFakeHost::UIFakeHost;
    VXParamTable* GetParamTable(uint32_t index) override {
        auto it = tables.find(index);
        return it == tables.end() ? nullptr : it->second.get();
    }
    uint32_t GetLocalPlayerId() override { return kSelf; }
    void Set(uint32_t index, uint32_t columns, const std::vector<std::vector<Cell>>& rows) {
        auto table = std::make_unique<VXParamTable>();
        ASSERT_EQ(table->Allocate(uint32_t(rows.size()), columns), VX_OK);
        for (uint32_t r = 0; r < rows.size(); ++r)
            for (uint32_t c = 0; c < rows[r].size() && c < columns; ++c) {
                if (rows[r][c].isText)
                    table->Cell(r, c)->SetString(rows[r][c].text.c_str());
                else
                    table->Cell(r, c)->SetInteger(rows[r][c].value);
            }
        tables[index] = std::move(table);
    }
    std::map<uint32_t, std::unique_ptr<VXParamTable>> tables;
};

class ZoneMap : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // One folder a test: CTest runs the tests as parallel processes.
        root = fs::path(VX_BINARY_DIR) / "test-output" / "zonemap" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "resource" / "zonemap");
        fs::create_directories(root / "resource" / "ui");
        for (const char* name : {"00001.s01", "00001.inf"})
            fs::copy_file(fs::path(VX_ZONE_MAP_FIXTURE) / "resource" / "zonemap" / name,
                          root / "resource" / "zonemap" / name);
        // Markers: other players the 8 x 8 dot, party members the 8 x 8 cross, the local
        // player the 4 x 4 red frame.
        Marker(90009, VX_ZONE_MAP_OTHER_MARKER);
        Marker(90007, VX_ZONE_MAP_PARTY_MARKER);
        Marker(90004, kPlayerMarker);
        services.root = uitest::Widen(root.string() + "/");
        map.manager = FakeManager();
        map.surface = target.get();
        map.SetRect({10, 10, 11, 11});
        ASSERT_EQ(map.AddItem(0, 4, kZone, 0), VX_OK);
        ASSERT_EQ(map.AddItem(1, 4, kX, 0), VX_OK);
        ASSERT_EQ(map.AddItem(2, 4, kY, 0), VX_OK);
        map.SetMarkerAnimation(kPlayerMarker);
        host.data[kZone] = 1;
        host.data[kX] = 1600;
        host.data[kY] = 600;
    }
    void Marker(uint32_t from, uint32_t to) {
        fs::copy_file(fs::path(VX_UI_CONTROL_FIXTURES) / "resource" / "ui" / (std::to_string(from) + ".s01"),
                      root / "resource" / "ui" / (std::to_string(to) + ".s01"), fs::copy_options::overwrite_existing);
    }
    // The picture pixel a zone position lands on (the picture lies at (10, 10)).
    uint32_t At(int32_t zx, int32_t zy) { return Pixel(10 + zx / 16, 10 + zy / 16); }

    fs::path root;
    TableHost host{clock};
    VXUIScopedHost scopedHost{host};
    VXZoneMapControl map;
};

} // namespace

TEST(ZoneMapInfo, ReaderTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int keys;
        VXZoneMapInfo want; // over a start of all 7
    } cases[] = {
        {"UTF-16 after a mark",
         Utf16(u"zoneWidth=3200\r\nzoneHeight=1200\r\nXOffset=3\r\nYOffset=-4\r\nSmallWidth=200\r\nSmallHeight=75\r\n"),
         6, {3200, 1200, 3, -4, 200, 75}},
        {"bytes, any case, blanks, hexadecimal",
         Bytes("  ZONEWIDTH \t=  0x10 \r\nsmallwidth= 8\nnothing here\nColour=5\n=9\n"), 2, {16, 7, 7, 7, 8, 7}},
        {"only the first 127 characters of a line", Bytes(std::string(115, ' ') + "XOffset=12345\nYOffset=2"), 2,
         {7, 7, 1234, 2, 7, 7}},
        {"key past the 127th character", Bytes(std::string(130, ' ') + "XOffset=5\n"), 0, {7, 7, 7, 7, 7, 7}},
        {"a NUL ends a line", Bytes(std::string("XOffset=1\0YOffset=2\nYOffset=3", 29)), 2, {7, 7, 1, 3, 7, 7}},
        {"odd last byte of UTF-16", [] {
             auto b = Utf16(u"SmallHeight=9");
             b.push_back('1');
             return b;
         }(), 1, {7, 7, 7, 7, 7, 9}},
        {"empty", {}, 0, {7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        VXZoneMapInfo info{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(VXReadZoneMapInfo(c.bytes.data(), c.bytes.size(), &info), c.keys) << c.name;
        EXPECT_EQ(info.zoneWidth, c.want.zoneWidth) << c.name;
        EXPECT_EQ(info.zoneHeight, c.want.zoneHeight) << c.name;
        EXPECT_EQ(info.xOffset, c.want.xOffset) << c.name;
        EXPECT_EQ(info.yOffset, c.want.yOffset) << c.name;
        EXPECT_EQ(info.smallWidth, c.want.smallWidth) << c.name;
        EXPECT_EQ(info.smallHeight, c.want.smallHeight) << c.name;
    }
}

TEST_F(ZoneMap, ZoneOneLoadsAtTheFirstDrawAndTheCodeChangesOnlyToAnotherZone) {
    EXPECT_EQ(map.zoneCode, 1u);
    map.Draw();
    EXPECT_EQ(map.info.zoneWidth, 3200);
    EXPECT_EQ(map.info.zoneHeight, 1200);
    EXPECT_EQ(map.info.smallWidth, 200);
    EXPECT_EQ(map.info.smallHeight, 75);
    EXPECT_EQ(map.player.width, 200u);
    EXPECT_EQ(map.right, 209); // sized to the picture
    EXPECT_EQ(map.boundX, 1600);

    map.info.zoneWidth = 1; // a reload would read 3200 again
    for (const char16_t* same : {u"0", u"1", u"", u"abc"}) {
        map.SetText(same);
        EXPECT_EQ(map.zoneCode, 1u);
        EXPECT_EQ(map.info.zoneWidth, 1);
    }
    // Zone 2 has no files: its values stay as they were, and it shows no picture.
    map.SetText(u"2");
    EXPECT_EQ(map.zoneCode, 2u);
    EXPECT_EQ(map.info.zoneWidth, 1);
    EXPECT_EQ(map.player.GetPicture(), nullptr);
    // Its files arriving later are not looked for on every frame...
    for (const char* ext : {".s01", ".inf"})
        fs::copy_file(root / "resource" / "zonemap" / (std::string("00001") + ext),
                      root / "resource" / "zonemap" / (std::string("00002") + ext));
    map.Draw();
    EXPECT_EQ(map.player.GetPicture(), nullptr);
    // ...but after another zone was asked for.
    map.SetText(u"1");
    map.SetText(u"2");
    EXPECT_EQ(map.info.zoneWidth, 3200);
    EXPECT_EQ(map.player.width, 200u);
}

TEST_F(ZoneMap, MarkersOfThePlayerOthersAndParty) {
    host.Set(VX_ZONE_MAP_OTHER_TABLE, 4,
             {{1, 320, 160, u"Ann"},       // picture (20, 10)
              {2, u"x", 480, u"Bad"},      // no position: skipped
              {3, 640}});                  // short of a column: skipped
    host.Set(VX_ZONE_MAP_PARTY_TABLE, 5,
             {{7, 1, 2400, 800, u"Pal"},   // picture (150, 50)
              {int32_t(kSelf), 1, 800, 800, u"Me"}, // the local player: no party marker
              {8, 2, 3000, 800, u"Far"}}); // another zone
    Clear(0);
    map.Draw();
    VXAnimationControl bare; // the background alone, drawn below for comparison
    bare.surface = target.get();
    bare.manager = FakeManager();
    bare.SetRect({10, 110, 11, 111});
    bare.SetAnimationName(uitest::Widen((root / "resource" / "zonemap" / "00001.s01").string()).c_str());
    bare.Draw();
    auto background = [&](int32_t zx, int32_t zy) { return Pixel(10 + zx / 16, 110 + zy / 16); };
    struct Spot {
        const char* name;
        int32_t zx, zy;
        bool marked;
    } spots[] = {
        {"player", 1600, 600, true}, {"Ann", 320, 160, true},  {"Pal", 2400, 800, true},
        {"Me", 800, 800, false},     {"Far", 3000, 800, false}, {"Bad", 480, 480, false},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(At(s.zx, s.zy) != background(s.zx, s.zy), s.marked) << s.name;
    // Markers are centred: the dot's opaque middle covers (20, 10), its transparent edge not.
    EXPECT_EQ(Pixel(10 + 20 - 4, 10 + 10 - 4), background(320 - 64, 160 - 64));
    ExpectGolden("zone_map_markers", {0, 0, 220, 90});

    // A player in another zone than the one shown hides every marker.
    host.data[kZone] = 2;
    Clear(0);
    map.Draw();
    bare.Draw();
    for (const Spot& s : spots)
        EXPECT_EQ(At(s.zx, s.zy), background(s.zx, s.zy)) << s.name;
}

TEST_F(ZoneMap, MissingMarkersAreTriedAgainOnlyAfterANewMarkerOrZone) {
    fs::remove(root / "resource" / "ui" / (std::to_string(kPlayerMarker) + ".s01"));
    Clear(0);
    map.Draw();
    uint32_t bare = At(1600, 600);
    Marker(90004, kPlayerMarker);
    map.Draw();
    EXPECT_EQ(At(1600, 600), bare);
    map.SetMarkerAnimation(kPlayerMarker);
    map.Draw();
    EXPECT_NE(At(1600, 600), bare);
}

TEST_F(ZoneMap, TipNamesWhoIsNearThePenAndTheCoordinatesUnderIt) {
    host.Set(VX_ZONE_MAP_OTHER_TABLE, 4,
             {{1, 808, 168, u"Bob \"<x>\""},   // inside (800, 160) .. (1056, 416)
              {2, 800, 300, u"Edge"},          // on the border: not strictly inside
              {3, 900, 300, 5}});              // a name that is no text
    host.Set(VX_ZONE_MAP_PARTY_TABLE, 5, {{7, 1, 1000, 400, u"Pal"}, {8, 1, 1000, 420, u"Out"}});
    map.Draw(); // makes the other-player marker, whose size the names need
    // Pen 50 right of and 10 below the picture's origin: (16 x 50) >> 4, (16 x 10) >> 3.
    std::u16string tip = map.BuildTip(10 + 50, 10 + 10);
    EXPECT_EQ(tip, u"< T = \"Bob '\\[x\\]'\">\n< T = \"Pal\">\n< T = \"(50, 20)\">");

    VXUserEvent move(VX_INPUT_POINTER_MOVE, 60, 20, 0), off(VX_INPUT_POINTER_MOVE, 300, 20, 0);
    EXPECT_EQ(map.HandleMessage(&move), 1);
    ASSERT_NE(map.hoverTip, nullptr);
    EXPECT_EQ(map.hoverX, 60);
    EXPECT_EQ(map.hoverTip->visible, 1u);
    EXPECT_EQ(map.hoverTip->maxWidth, VX_ZONE_MAP_TIP_WIDTH);
    VXRichTextBox* box = map.hoverTip->GetBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetLineCount(), 3);
    // Placed above the pen by the text's height and 32, centred on it, never off the surface.
    EXPECT_EQ(map.hoverTip->left, std::max(60 - box->contentWidth / 2, 0));
    EXPECT_EQ(map.hoverTip->top, 0);

    // The same point again does not rebuild the tip.
    host.Set(VX_ZONE_MAP_PARTY_TABLE, 5, {});
    EXPECT_EQ(map.HandleMessage(&move), 1);
    EXPECT_EQ(map.hoverTip->GetBox()->GetLineCount(), 3);
    VXUserEvent moved(VX_INPUT_POINTER_MOVE, 59, 20, 0);
    EXPECT_EQ(map.HandleMessage(&moved), 1); // a point further left: Edge comes inside, Pal is gone
    ASSERT_EQ(map.hoverTip->GetBox()->GetLineCount(), 3);
    EXPECT_EQ(map.hoverTip->GetBox()->lines[1].runs[0].text, u"Edge");

    EXPECT_EQ(map.HandleMessage(&off), 0);
    EXPECT_EQ(map.hoverX, 0);
    EXPECT_EQ(map.hoverTip->visible, 0u);

    // Without a picture size no tip is computed; the pen is still on the control.
    map.info.smallWidth = 0;
    EXPECT_EQ(map.BuildTip(60, 20), u"");
    EXPECT_EQ(map.HandleMessage(&moved), 1);
    EXPECT_EQ(map.hoverX, 0);
}

TEST_F(ZoneMap, TipDrawsOverTheMap) {
    host.Set(VX_ZONE_MAP_OTHER_TABLE, 4, {{1, 808, 168, u"Bob"}});
    Clear(0);
    map.Draw();
    VXUserEvent move(VX_INPUT_POINTER_MOVE, 60, 60, 0);
    map.HandleMessage(&move);
    Clear(0);
    map.Draw();
    ExpectGolden("zone_map_tip", {0, 0, 220, 90});
}

TEST_F(ZoneMap, ScalesIn64Bits) {
    map.Draw();
    map.info = {2000000000, 2000000000, 0, 0, 200, 75};
    host.data[kX] = 2000000000; // the picture's far corner, not a wrapped product
    host.data[kY] = 0;
    Clear(0);
    map.Draw();
    EXPECT_NE(Pixel(10 + 200, 10), 0u);
    std::u16string tip = map.BuildTip(10 + 150, 10 + 70);
    EXPECT_EQ(tip, u"< T = \"(93750000, 233333327)\">");
}

TEST_F(ControlTest, BuilderMakesAZoneMapWithItsMarkerAndDataSource) {
    std::unique_ptr<TItemBase, decltype(&VXUIFreeRecordTree)> record(VXUIRecordFactory(VX_UI_TYPE_ZONEMAP),
                                                                      &VXUIFreeRecordTree);
    auto* z = dynamic_cast<TUIZoneMap*>(record.get());
    ASSERT_NE(z, nullptr);
    z->ftAnimation = 36002;
    z->DynamicDataSource = 10;
    z->bgAnimation = 90001; // not used by a zone map
    std::unique_ptr<VXUIObject> built(VXUIBuildControls(nullptr, z, target.get(), nullptr, nullptr, 0));
    auto* map = dynamic_cast<VXZoneMapControl*>(built.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetClassId(), VX_CLASS_UI_ZONE_MAP);
    EXPECT_EQ(map->markerAnimation, 36002u);
    EXPECT_EQ(map->dataSource, 10u);
    EXPECT_EQ(map->animationId, 0u);
    EXPECT_EQ(map->itemCapacity, 3);
    // The manager's call reaches a zone map only.
    VXUIZoneMapSetMarker(map, 36009);
    EXPECT_EQ(map->markerAnimation, 36009u);
    VXAnimationControl other;
    VXUIZoneMapSetMarker(&other, 36010);
    VXUIZoneMapSetMarker(nullptr, 36010);
}
