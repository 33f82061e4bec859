#include "world/VXClientZone.h"

#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/world/ActorTestKit.h"
#include "world/VXRecordPerformer.h"
#include "world/VXWorldFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kZoneId = 900;
constexpr uint32_t kStateWord = 36; // property 1006
constexpr uint32_t kReachWord = 51; // property 1063

// The default map is 200 x 150 cells: 3200 x 1200 pixels.
class ClientZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        install = fs::path(VX_BINARY_DIR) / "test-output" /
                  (std::string("vx-client-zone-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(install);
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' --default '" + install.string() + "'").c_str()), 0);
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        ASSERT_EQ(objects.Init(), VX_OK);
        // A holder binds to the graphics context published when it is made.
        backHolder = std::make_unique<VXSurfaceHolder>();
        ASSERT_EQ(backHolder->CreateSurface(0, 64, 48), 0);

        // Entered in the client manager's order.
        zone.reset(static_cast<VXClientZone*>(VXCreateWorldObject(VX_CLASS_CLIENT_ZONE)));
        ASSERT_NE(zone, nullptr);
        zone->SetId(kZoneId);
        const std::string base = install.string() + "/";
        zone->SetBasePath(std::u16string(base.begin(), base.end()).c_str());
        zone->SetMapId(1);
        zone->SetObjectManager(&objects);
        zone->SetBackBuffer(backHolder.get());
        zone->SetViewSize(64, 48);
        ASSERT_EQ(zone->OpenMap(), VX_OK);
        ASSERT_EQ(zone->PrepareBuffers(), VX_OK);
        zone->SetViewOrigin(0, 0);
    }
    void TearDown() override {
        zone.reset();
        objects.DeleteAll();
        backHolder.reset();
        VXClientSetGfxContext(nullptr);
    }

    // A player (type 0) or non-player character (type 1) at a map position, entered in the
    // manager and in the zone's matching list.
    template <class T>
    T* Enter(uint32_t id, uint32_t type, int32_t x, int32_t y, uint32_t state = 0, uint32_t reach = 0) {
        auto* p = new T;
        EXPECT_EQ(p->Init(), VX_OK);
        p->SetId(id);
        p->SetType(type);
        p->SetZone(zone.get());
        p->SetMapPosition(x, y);
        p->Words()[kStateWord] = state;
        p->Words()[kReachWord] = reach;
        EXPECT_EQ(objects.Add(p), VX_OK);
        if (type == VX_OBJECT_PLAYER)
            zone->AddPlayerId(id);
        else
            zone->AddNpcId(id);
        return p;
    }

    // One frame in the client manager's order: zone step, objects' steps, camera, map, ticks.
    VXResult Frame() {
        zone->Step();
        uint32_t count = 0;
        zone->GetChildCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            VXSimulationObject* object = nullptr;
            if (zone->GetChild(i, &id) == VX_OK && objects.Find(id, &object) == VX_OK) object->Step();
        }
        const VXResult camera = zone->UpdateCamera();
        zone->Update();
        zone->OnTick();
        return camera;
    }

    uint8_t GridAt(int32_t cellX, int32_t cellY) {
        uint8_t* grid = nullptr;
        VXPathFindingAStar& finder = zone->GetMap().GetPathFinder();
        EXPECT_EQ(finder.GetGrid(&grid), VX_OK);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        zone->GetLoadedMapRect(&left, &top, &right, &bottom);
        return grid[size_t(cellY - (top >> 3)) * finder.GetWidth() + size_t(cellX - (left >> 4))];
    }

    fs::path install;
    GfxTestDisplay display{GFX_FORMAT_565, 64, 48};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXSimulationObjectManager objects;
    std::unique_ptr<VXSurfaceHolder> backHolder;
    std::unique_ptr<VXClientZone> zone;
};

TEST_F(ClientZoneTest, EnteredZoneKnowsItsMapAndFolders) {
    EXPECT_EQ(zone->GetClassId(), VX_CLASS_CLIENT_ZONE);
    int32_t w = 0, h = 0;
    zone->GetExtent(&w, &h);
    EXPECT_EQ(w, 3200);
    EXPECT_EQ(h, 1200);
    const std::string base = install.string() + "/";
    const std::u16string folder = std::u16string(base.begin(), base.end()) + u"resource\\map\\00001\\";
    EXPECT_EQ(std::u16string(zone->GetZoneFolder().GetBuffer()), folder);
    EXPECT_EQ(std::u16string(zone->GetMapPicturePath().GetBuffer()), folder + u"00001.s14");
    zone->SetName(u"Harbour");
    VXString name;
    zone->GetName(&name);
    EXPECT_EQ(std::u16string(name.GetBuffer()), u"Harbour");
}

TEST_F(ClientZoneTest, PropertiesFollowTheView) {
    zone->SetViewSize(1024, 768);
    Enter<VXActor>(7, VX_OBJECT_PLAYER, 1600, 700);
    zone->SetFollowedObjectId(7);
    ASSERT_EQ(zone->UpdateCamera(), VX_OK);
    struct Case {
        uint32_t property;
        VXResult result;
        uint32_t value;
    };
    const Case cases[] = {
        {1000, VX_OK, kZoneId},    {2000, VX_OK, 1},           {8000, VX_OK, 3200},
        {8001, VX_OK, 1200},       {8002, VX_OK, 268},         {8003, VX_OK, 1088},
        {8004, VX_OK, 1024},       {8005, VX_OK, 768},         {8006, VX_OK, 1600},
        {8007, VX_OK, 652},        {999, VX_E_NOT_FOUND, 0},   {8008, VX_E_NOT_FOUND, 0},
        {2003, VX_E_NOT_FOUND, 0}, {17041, VX_E_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        uint32_t* word = nullptr;
        uint32_t left = 0;
        ASSERT_EQ(zone->GetFieldOffset(c.property, &word, &left), c.result);
        if (c.result == VX_OK) {
            ASSERT_NE(word, nullptr);
            EXPECT_GE(left, 1u);
            EXPECT_EQ(*word, c.value);
        }
    }
    // A plain zone has no properties.
    VXZone plain;
    uint32_t* word = nullptr;
    uint32_t left = 0;
    EXPECT_EQ(plain.GetFieldOffset(8000, &word, &left), VX_E_NOT_FOUND);
}

// The zone reached as scripts reach it (kind 3, the current zone), in a manager of its own: the
// test owns the zone.
class ZoneDataHost {
public:
    explicit ZoneDataHost(VXClientZone* zone) : zone_(zone) {
        objects_.Init();
        EXPECT_EQ(objects_.Add(zone), VX_OK);
        host_.objects = &objects_;
        host_.zone = zone->GetId();
        VXSetScriptDataHost(&host_);
    }
    ~ZoneDataHost() {
        VXSetScriptDataHost(nullptr);
        objects_.Remove(zone_->GetId());
    }

private:
    VXClientZone* zone_;
    VXSimulationObjectManager objects_;
    actortest::BareWorldHost host_;
};

TEST_F(ClientZoneTest, WritesThroughScriptDataAreKeptOrRefused) {
    zone->SetViewSize(1024, 768);
    ZoneDataHost host(zone.get());
    struct Case {
        uint32_t property;
        int32_t value;
        VXResult result;
        int32_t top, left; // the view afterwards
    };
    // The view starts at top 300, left 500; only its top and left can be set, everything else
    // the zone derives from its map, the screen or the origin.
    const Case cases[] = {
        {8002, 64, VX_OK, 64, 500},           {8003, 40, VX_OK, 300, 40},
        {2000, 7, VX_E_BAD_ARG, 300, 500},    {8000, 10, VX_E_BAD_ARG, 300, 500},
        {8001, 10, VX_E_BAD_ARG, 300, 500},   {8004, 640, VX_E_BAD_ARG, 300, 500},
        {8005, 480, VX_E_BAD_ARG, 300, 500},  {8006, 900, VX_E_BAD_ARG, 300, 500},
        {8007, 900, VX_E_BAD_ARG, 300, 500},  {1000, 5, VX_E_BAD_ARG, 300, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        zone->SetViewOrigin(300, 500);
        uint32_t* word = nullptr;
        ASSERT_EQ(zone->GetFieldOffset(c.property, &word, nullptr), VX_OK);
        const int32_t before = int32_t(*word);
        VXScriptDataRef ref;
        ref.Set(VX_DATAREF_ZONE, 0, c.property, 0);
        EXPECT_EQ(VXScriptDataSetInteger(ref, c.value), c.result);
        int32_t read = 0;
        ASSERT_EQ(VXScriptDataGetInteger(ref, &read), VX_OK);
        EXPECT_EQ(read, c.result == VX_OK ? c.value : before);
        int32_t left = 0, top = 0;
        zone->GetViewOrigin(&left, &top);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(left, c.left);
        int32_t w = 0, h = 0;
        zone->GetViewSize(&w, &h);
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
    }

    // The moved view is the one the zone draws and reports until the camera moves it again.
    zone->SetViewOrigin(300, 500);
    VXScriptDataRef top;
    top.Set(VX_DATAREF_ZONE, 0, 8002, 0);
    ASSERT_EQ(VXScriptDataSetInteger(top, 64), VX_OK);
    uint32_t* centreY = nullptr;
    ASSERT_EQ(zone->GetFieldOffset(8007, &centreY, nullptr), VX_OK);
    EXPECT_EQ(*centreY, 64u + 768 / 2);
    Enter<VXActor>(7, VX_OBJECT_PLAYER, 1600, 700);
    zone->SetFollowedObjectId(7);
    ASSERT_EQ(zone->UpdateCamera(), VX_OK);
    int32_t read = 0;
    ASSERT_EQ(VXScriptDataGetInteger(top, &read), VX_OK);
    EXPECT_EQ(read, 268);

    // A text written from the view top runs into the derived fields and is refused whole.
    zone->SetViewOrigin(300, 500);
    EXPECT_EQ(VXScriptDataSetString(top, u"a longer text"), VX_E_BAD_ARG);
    int32_t left = 0, topNow = 0;
    zone->GetViewOrigin(&left, &topNow);
    EXPECT_EQ(topNow, 300);
    EXPECT_EQ(left, 500);
}

TEST_F(ClientZoneTest, IdentifierLists) {
    EXPECT_EQ(zone->RemovePlayerId(5), VX_E_NOT_FOUND); // empty list
    EXPECT_EQ(zone->RemoveNpcId(5), VX_E_NOT_FOUND);
    zone->AddPlayerId(5);
    zone->AddPlayerId(6);
    zone->AddPlayerId(5);
    zone->AddNpcId(40);
    uint32_t n = 0, id = 0;
    zone->GetChildCount(&n);
    EXPECT_EQ(n, 4u);
    zone->GetPlayerCount(&n);
    EXPECT_EQ(n, 3u);
    zone->GetNpcCount(&n);
    EXPECT_EQ(n, 1u);
    EXPECT_NE(zone->RemoveNpcId(41), VX_OK);
    EXPECT_EQ(zone->RemovePlayerId(5), VX_OK); // the first occurrence only
    zone->GetPlayerCount(&n);
    ASSERT_EQ(n, 2u);
    zone->GetPlayerIdAt(0, &id);
    EXPECT_EQ(id, 6u);
    zone->GetPlayerIdAt(1, &id);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(zone->GetPlayerIdAt(2, &id), VX_E_RANGE);
    EXPECT_EQ(zone->GetNpcIdAt(0, &id), VX_OK);
    EXPECT_EQ(id, 40u);
    EXPECT_EQ(zone->GetNpcIdAt(1, &id), VX_E_RANGE);
    zone->GetChildCount(&n);
    EXPECT_EQ(n, 3u);
}

TEST_F(ClientZoneTest, FramesFollowTheActorAndBlockPerformerCells) {
    VXActor* me = Enter<VXActor>(7, VX_OBJECT_PLAYER, 0, 0);
    Enter<VXNPC>(40, VX_OBJECT_NPC, 50 * 16 + 5, 5 * 8 + 3); // blocks (50, 5)
    Enter<VXNPC>(41, VX_OBJECT_NPC, 60 * 16, 5 * 8, 7);      // state 7: no block
    Enter<VXActor>(8, VX_OBJECT_PLAYER, 20 * 16, 5 * 8);     // another player blocks (20, 5)
    auto* rock = new VXNonPerformer; // scenery and an identifier the manager lacks are passed over
    ASSERT_EQ(rock->Init(), VX_OK);
    rock->SetId(50);
    rock->SetType(2);
    ASSERT_EQ(objects.Add(rock), VX_OK);
    zone->AddChild(50);
    zone->AddChild(99); // not in the manager: skipped
    zone->SetFollowedObjectId(7);

    // First frame: the grid covers the range prepared (piece 0), then the camera asks for
    // pieces 0-1 x 0-1 (a 64 x 48 view at the corner) and piece 0 is drawn.
    ASSERT_EQ(Frame(), VX_OK);
    EXPECT_EQ(zone->GetMap().GetPathFinder().GetWidth(), 32u);
    int32_t rect[4];
    zone->GetLoadedMapRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{0, 0, 1024, 512}));
    // Piece 0's picture and cell data were fetched on the spot: three of each are queued.
    EXPECT_EQ(zone->GetMap().GetStreamer().GetQueuedCount(), 6u);

    // Second frame: the grid is rebuilt over the new range, fetching the cell data it lacks;
    // then the step serves one of the three pictures.
    ASSERT_EQ(Frame(), VX_OK);
    EXPECT_EQ(zone->GetMap().GetStreamer().GetQueuedCount(), 2u);
    EXPECT_EQ(zone->GetMap().GetPathFinder().GetWidth(), 64u);
    EXPECT_EQ(GridAt(50, 5), 1);
    EXPECT_EQ(GridAt(20, 5), 1);
    EXPECT_EQ(GridAt(60, 5), 0);
    EXPECT_EQ(GridAt(0, 0), 1);   // the followed actor's own cell
    EXPECT_EQ(GridAt(10, 10), 1); // a rock of the map
    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    EXPECT_EQ(
        zone->FindPath(30 * 16, 5 * 8, 50 * 16, 5 * 8, 7, &count, &points, VXPathFindingAStar::kNoLimit),
        VX_E_NOT_FOUND);
    EXPECT_EQ(
        zone->FindPath(30 * 16, 5 * 8, 60 * 16, 5 * 8, 7, &count, &points, VXPathFindingAStar::kNoLimit),
        VX_OK);
    uint32_t blocked = 0;
    zone->IsBlocked(0, 0, 0, 0, &blocked); // its own cell as the exception reads the map
    EXPECT_EQ(blocked, 0u);

    // The actor walks on; the view follows and the drawn pixels are the pieces' pixels.
    me->SetMapPosition(1600, 700);
    ASSERT_EQ(Frame(), VX_OK);
    int32_t left = 0, top = 0;
    zone->GetViewOrigin(&left, &top);
    EXPECT_EQ(left, 1600 - 32);
    EXPECT_EQ(top, 700 - 3 - 24);
    for (int32_t y = 0; y < 48; y += 7)
        for (int32_t x = 0; x < 64; x += 7) {
            const int32_t mx = left + x, my = top + y;
            VXSurfaceHolder* piece = nullptr;
            ASSERT_EQ(
                zone->GetMap().GetStreamer().GetMapImage(uint32_t(mx >> 9), uint32_t(my >> 8), &piece, 1),
                VX_OK);
            uint32_t want = 0, got = 0;
            piece->GetPixel(mx & 511, my & 255, &want);
            backHolder->GetPixel(x, y, &got);
            ASSERT_EQ(got, want) << x << "," << y;
        }
    // The performers left behind lie outside the new grid; the new range's map cells are read.
    zone->GetLoadedMapRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    EXPECT_EQ(rect[0], 1024);
    EXPECT_EQ(rect[1], 256);
    ASSERT_EQ(Frame(), VX_OK);
    EXPECT_EQ(GridAt(100, 40), 1); // the room's wall
    EXPECT_EQ(GridAt(110, 50), 0);
}

TEST_F(ClientZoneTest, CameraWithoutTheFollowedObjectStays) {
    zone->SetViewOrigin(100, 200);
    zone->SetFollowedObjectId(77);
    EXPECT_EQ(zone->UpdateCamera(), VX_E_NOT_FOUND);
    zone->SetObjectManager(nullptr);
    EXPECT_EQ(zone->UpdateCamera(), VX_E_NOT_FOUND);
    int32_t left = 0, top = 0;
    zone->GetViewOrigin(&left, &top);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(zone->GetMap().GetStreamer().GetQueuedCount(), 0u);
}

TEST_F(ClientZoneTest, OverlapIsWithinBothReachesLessTwo) {
    Enter<VXActor>(7, VX_OBJECT_PLAYER, 0, 0, 0, 2);
    struct Case {
        uint32_t type, state, reach;
        int32_t cellX, cellY; // the other's cell; the test point is cell (10, 10)
        uint32_t overlap;
    };
    const Case cases[] = {
        {VX_OBJECT_NPC, 0, 2, 11, 11, 1},    // distance 2, reaches 2 + 2 - 2
        {VX_OBJECT_NPC, 0, 2, 12, 11, 0},    // distance 3
        {VX_OBJECT_PLAYER, 0, 1, 10, 11, 1}, // distance 1, reaches 2 + 1 - 2
        {VX_OBJECT_PLAYER, 0, 1, 11, 11, 0},
        {VX_OBJECT_NPC, 7, 2, 10, 10, 1}, // the state does not matter here
        {2, 0, 5, 10, 10, 0},             // not a player or non-player character
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cellX << "," << c.cellY << " type " << c.type);
        auto* other = new VXNPC;
        ASSERT_EQ(other->Init(), VX_OK);
        other->SetId(++id);
        other->SetType(c.type);
        other->SetMapPosition(c.cellX * 16 + 15, c.cellY * 8 + 7);
        other->Words()[kStateWord] = c.state;
        other->Words()[kReachWord] = c.reach;
        ASSERT_EQ(objects.Add(other), VX_OK);
        zone->AddChild(id);
        uint32_t overlap = 9;
        EXPECT_EQ(zone->TestOverlap(10 * 16 + 3, 10 * 8 + 1, 7, &overlap), VX_OK);
        EXPECT_EQ(overlap, c.overlap);
        zone->RemoveChild(id);
    }
    // Oneself never overlaps; an unknown self gives the manager's error.
    zone->AddChild(7);
    uint32_t overlap = 9;
    EXPECT_EQ(zone->TestOverlap(0, 0, 7, &overlap), VX_OK);
    EXPECT_EQ(overlap, 0u);
    EXPECT_EQ(zone->TestOverlap(0, 0, 12345, &overlap), VX_E_NOT_FOUND);
    EXPECT_EQ(overlap, 0u);
}

struct StopRecorder : VXSoundService {
    VXResult PlaySound(uint32_t, uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t) override { return VX_OK; }
    void StopSound(uint32_t handle) override { stopped.push_back(handle); }
    std::vector<uint32_t> stopped;
};

TEST(ClientZone, DestructorStopsAPlayingSound) {
    StopRecorder sound;
    VXClientSetSoundService(&sound);
    {
        VXClientZone silent;
        VXClientZone playing;
        playing.SetSoundHandle(7);
        VXZone plain;
        plain.SetSoundHandle(9);
    }
    VXClientSetSoundService(nullptr);
    EXPECT_EQ(sound.stopped, (std::vector<uint32_t>{9, 7}));
    VXClientZone orphan; // no service: nothing to call
    orphan.SetSoundHandle(3);
}

} // namespace
