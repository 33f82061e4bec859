// The in-game frame on the fake clock: the nearest object every 10th frame, culling (the locked
// target with it), the moving position every 10th frame, the state frame once a second, and
// the game grid drawn over the world.
#include "tests/client/WorldOpsKit.h"

#include "gfx/CGfxImageCodec.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxres/VXEffectFolder.h"
#include "tools/vxres/VXResBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace worldkit;

namespace {

// A plain object standing at a map point.
class Post : public VXSimulationObject {
public:
    Post(uint32_t id, int32_t x, int32_t y) : x_(x), y_(y) {
        SetId(id);
        SetType(2);
    }
    VXResult GetMapPosition(int32_t* x, int32_t* y) override {
        *x = x_;
        *y = y_;
        return VX_OK;
    }
    void MoveTo(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }

private:
    int32_t x_, y_;
};

// Update frames until the frame counter is a multiple of 10 (that frame included).
void UpdateToTenth(VXSimulationClientManager& c, platform::FakeClock& clock) {
    do {
        clock.Advance(16);
        c.Update();
    } while (c.GetFrameCounter() % 10 != 0);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares the back buffer with tests/client/goldens/<name>.png (decoded pixels);
// VX_UPDATE_GOLDENS=1 writes the golden from this run.
void ExpectGolden(VXSurfaceHolder* back, const std::string& name) {
    std::filesystem::path out = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "client";
    std::filesystem::create_directories(out);
    std::string written = (out / (name + ".png")).string();
    ASSERT_EQ(back->SaveSurface(written.c_str(), 2), 0);
    std::string golden = std::string(VX_CLIENT_GOLDENS) + "/" + name + ".png";
    if (const char* update = std::getenv("VX_UPDATE_GOLDENS"); update && *update == '1') {
        std::filesystem::create_directories(VX_CLIENT_GOLDENS);
        std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
    }
    CGfxImage want, got;
    std::vector<uint8_t> wantBytes = ReadAll(golden), gotBytes = ReadAll(written);
    ASSERT_EQ(DecodeImageData(wantBytes.data(), wantBytes.size(), want), 0) << golden << " is missing";
    ASSERT_EQ(DecodeImageData(gotBytes.data(), gotBytes.size(), got), 0);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t differing = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i)
        differing += got.rgba[i] != want.rgba[i];
    EXPECT_EQ(differing, 0u) << name << " differs from its golden; see " << written;
}

} // namespace

// The nearest other object is looked for on every 10th frame only, by |dx| + |dy|, the earlier
// child winning a tie; the local actor is never its own nearest.
TEST(ClientInGameFrame, NearestObjectEveryTenthFrame) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    EnterGame(c, 400, 300);
    ASSERT_TRUE(c.IsInGame());
    auto* far = new Post(0xB00, 400, 330);   // 30
    auto* tieA = new Post(0xB01, 410, 310);  // 20
    auto* tieB = new Post(0xB02, 380, 300);  // 20, later
    for (Post* p : {far, tieA, tieB})
        ASSERT_EQ(c.AddWorldObject(p), VX_OK);

    UpdateToTenth(c, h.clock);
    EXPECT_EQ(c.GetNearestObjectId(), 0xB01u);
    far->MoveTo(401, 300); // 1
    h.clock.Advance(16);
    c.Update(); // not a 10th frame
    EXPECT_EQ(c.GetNearestObjectId(), 0xB01u);
    UpdateToTenth(c, h.clock);
    EXPECT_EQ(c.GetNearestObjectId(), 0xB00u);
    ASSERT_EQ(c.RemoveWorldObject(0xB00), VX_OK);
    EXPECT_EQ(c.GetNearestObjectId(), 0u); // forgotten with the object
}

// What goes to the world server from the frame: an object outside the loaded map is removed and,
// as the locked target, released with 0x42003 (target 0); a moving actor's position every 10th
// frame; the state frame after more than 1000 ms, client type 3's 0x41012 before it.
TEST(ClientInGameFrame, CullingMovingAndStateFrames) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-ingame-frame", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    c.GetConfig().clientType = 3;
    EnterGame(c, 400, 300);
    ASSERT_TRUE(c.IsInGame());
    Appear(c, 0xC00, 1, 420, 300);
    Appear(c, 0xC01, 1, 440, 300);
    ASSERT_EQ(c.HandleTargetMessage(0xC00), VX_OK);

    // First in-game frame: the state frame goes at once (none was sent before).
    h.clock.Advance(600);
    c.Update();
    const uint32_t first = c.GetFrameTick();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    c.GetLocalActor()->GetMapRect(&left, &top, &right, &bottom);
    EXPECT_LT(left, right);
    EXPECT_LT(top, bottom);
    ASSERT_NE(Performer(c, 0xC00), nullptr);

    // The locked target walks off the loaded map.
    Performer(c, 0xC00)->SetMapPosition(right + 1, 300);
    h.clock.Advance(1000 - (c.GetFrameTick() - first));
    c.Update(); // exactly 1000 ms after: no state frame
    EXPECT_EQ(Performer(c, 0xC00), nullptr);
    EXPECT_EQ(c.GetLockedTarget(), 0u);
    EXPECT_NE(Performer(c, 0xC01), nullptr);
    h.clock.Advance(1);
    c.Update(); // 1001 ms: the second

    // Moving: the position goes out on the next 10th frame.
    int32_t ax = 0, ay = 0;
    c.GetLocalActor()->GetMapPosition(&ax, &ay);
    ASSERT_EQ(c.GetLocalActor()->WalkTo(ax + 160, ay, 0xFFFFFFF, 1), VX_OK);
    do {
        h.clock.Advance(16);
        c.Update();
    } while (c.GetFrameCounter() % 10 != 0);
    int32_t x = 0, y = 0;
    c.GetLocalActor()->GetMapPosition(&x, &y);
    int32_t action = 0;
    c.GetLocalActor()->GetAction(&action);
    EXPECT_EQ(action, int32_t(VX_ACTION_WALK));

    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return !FramesSeen(server, 0x42004).empty(); }));
    h.Frames(2);
    std::vector<uint32_t> order;
    std::vector<ServerEvent> states;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame") {
            order.push_back(uint32_t(e.id));
            if (e.id == 0x42008)
                states.push_back(e);
        }
    // 0x42003 for the selection, the first 0x41012 and state frame, 0x42003 releasing the target,
    // then the second pair.
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 6),
              (std::vector<uint32_t>{0x42003, 0x41012, 0x42008, 0x42003, 0x41012, 0x42008}));
    std::vector<ServerEvent> locks = FramesSeen(server, 0x42003);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[1].body, Words({kActorId, 0}));
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0].length, 60 + 2 * 4);
    EXPECT_EQ(states[1].length, 60 + 4); // the culled object is no longer listed
    std::vector<ServerEvent> moves = FramesSeen(server, 0x42004);
    ASSERT_EQ(moves.size(), 1u); // the next within 500 ms is held back by the repeat window
    EXPECT_EQ(moves[0].body, Words({kActorId, uint32_t(x), uint32_t(y)}));
}

// The state frame names at most 4,081 objects, so it fits one frame.
TEST(ClientInGameFrame, StateFrameKeepsWithinOneFrame) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-ingame-state", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    EnterGame(c, 400, 300);
    ASSERT_TRUE(c.IsInGame());
    for (uint32_t i = 0; i < 4082; ++i)
        ASSERT_EQ(c.AddWorldObject(new Post(0x10000 + i, 400, 300)), VX_OK);
    ASSERT_EQ(c.SendStateFrame(), VX_OK);
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return !FramesSeen(server, 0x42008).empty(); }));
    std::vector<ServerEvent> states = FramesSeen(server, 0x42008);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].ok);
    EXPECT_EQ(states[0].length, 16384);
    // Word 7 is the count.
    EXPECT_EQ(states[0].body.substr(7 * 8, 8), Words({4081}));
    EXPECT_EQ(states[0].body.substr(8 * 8, 8), Words({0x10000}));
}

// The game grid: red lines at half opacity every 16 pixels from x = 8 and every 8 from y = 4.
TEST(ClientInGameFrame, GameGridGolden) {
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    h.Frame(); // the back buffer is the display's from the first frame
    VXSimulationClientManager& c = h.Client();
    VXSurfaceHolder* back = c.GetBackBuffer();
    ASSERT_NE(back, nullptr);
    VXRect all{0, 0, back->GetWidth(), back->GetHeight()};
    back->FillRect(&all, 0x204060, 0, 0);
    ASSERT_EQ(c.DrawGameGrid(), VX_OK);
    // Beside the golden, what the lines must be: a line pixel differs from the ground, the
    // pixels between lines do not.
    uint32_t ground = 0, line = 0, cross = 0, between = 0;
    back->GetPixel(0, 0, &ground);
    back->GetPixel(8, 1, &line);
    back->GetPixel(8, 4, &cross);
    back->GetPixel(9, 5, &between);
    EXPECT_NE(line, ground);
    EXPECT_EQ(between, ground);
    uint32_t horizontal = 0;
    back->GetPixel(1, 4, &horizontal);
    EXPECT_EQ(horizontal, line);
    ExpectGolden(back, "game_grid");
}

// One in-game frame: the map, three performers drawn in row order, the hostile marker on the
// locked target and a ring at a fixed map point, under the page.
TEST(ClientInGameFrame, InGameFrameGolden) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    // Built with the client's registry in force; both are read when first drawn.
    std::string error;
    ASSERT_TRUE(VXBuildEffectFolder(h.folder, &error)) << error;
    ASSERT_TRUE(VXResBuild("aniset resource/ani 7 32 48 c04040 frames=2 actions=0,2\n"
                           "aniset resource/ani 8 40 56 40a0c0 frames=2 actions=0,2\n",
                           h.folder, &error))
        << error;
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    EnterGame(c, 400, 300);
    ASSERT_TRUE(c.IsInGame());
    Appear(c, 0xD00, 1, 440, 300);
    Appear(c, 0xD01, 1, 372, 324);
    Appear(c, 0xD02, 0, 408, 340);
    for (uint32_t id : {kActorId, 0xD00u, 0xD01u, 0xD02u}) {
        VXRecordPerformer* p = Performer(c, id);
        ASSERT_NE(p, nullptr); // the client gave each its animation cache on arrival
        uint32_t* at = nullptr;
        uint32_t left = 0;
        ASSERT_EQ(p->GetFieldOffset(1042, &at, &left), VX_OK);
        *at = id == 0xD02 ? 8 : 7;
    }
    ASSERT_EQ(c.HandleTargetMessage(0xD00), VX_OK);
    ASSERT_EQ(c.UpdateSkillEffect(380, 360, 29, -1), VX_OK);
    for (int i = 0; i < 3; ++i) {
        h.clock.Advance(40);
        c.Update();
    }
    ExpectGolden(c.GetBackBuffer(), "ingame_frame");
}
