// The script functions and small-map markers in the real client once it is in game: the zone's
// map, the actor's words and the zone's visible performers reach them through the client.
#include "client/VXClientFunctionHost.h"
#include "client/VXClientFunctions.h"
#include "tests/client/ClientHarness.h"

#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kActorId = 0x1234;
constexpr uint32_t kZoneId = 900;
constexpr uint32_t kMapId = 1; // the default map

void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(frame.data(), uint32_t(frame.size()), 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(frame.data(), uint32_t(frame.size()));
    frame.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    c.OnMessage(frame.data(), frame.size());
}

int32_t Global(VXSimulationClientManager& c, uint32_t n) {
    int32_t v = -1;
    c.GetScriptGlobals()[n].GetInteger(&v);
    return v;
}

uint32_t Call(const char16_t* name) {
    for (size_t i = 0; i < VX_CLIENT_FUNCTION_COUNT; ++i)
        if (std::u16string(VXClientFunctions()[i].name) == name)
            return VXClientFunctions()[i].function(0, nullptr);
    return 0xFFFFFFFF;
}

} // namespace

TEST(ClientFunctionsInGame, ZoneActorAndMarkersComeFromTheClient) {
    vxtest::InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    vxtest::ClientHarness h(spec);
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
    ASSERT_TRUE(VXBuildMap(map, h.folder, &error)) << error;
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(VXGetClientFunctionHost()->GetUIManager().pageId, c.GetUIManager().pageId);

    EXPECT_EQ(Call(u"GetPlayerZoneID"), VX_OK);
    EXPECT_EQ(Global(c, 1), 0); // not in a zone yet

    // 0x4100c: zone, map, then the actor's record.
    VXByteWriter enter;
    enter.U32(0);
    enter.U32(kZoneId);
    enter.U32(kMapId);
    for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
        enter.U32(i == 0 ? kActorId : i == 56 || i == 57 ? 1 : i == 64 || i == 65 ? 100 : i == 433 ? 6 : 0);
    Deliver(c, 0x4100c, enter.Bytes());
    ASSERT_TRUE(c.IsInGame());
    // 0x40000: a non-player character of kind 3 with a name, and one of kind 2 without hit points.
    for (uint32_t id : {0x501u, 0x502u}) {
        VXByteWriter w;
        w.U32(id);
        w.U32(1);
        for (uint32_t i = 0; i < 102; ++i)
            w.U32(i == 0 ? id : i == 2 ? 0x0065004E : i == 36 ? (id == 0x501 ? 3 : 2) : i == 56 || i == 57 ? 1
                                                                              : i == 64 || i == 65 ? 200 : 0);
        Deliver(c, 0x40000, w.Bytes());
    }

    EXPECT_EQ(Call(u"GetPlayerZoneID"), VX_OK);
    EXPECT_EQ(Global(c, 1), int32_t(kMapId));
    EXPECT_EQ(Call(u"GetPlayerProfessionalID"), VX_OK);
    EXPECT_EQ(Global(c, 1), 6);
    std::vector<VXZoneMarker> markers;
    c.GetUIHost().CollectZoneMarkers(&markers);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].name, u"Ne");
    EXPECT_EQ(markers[0].kind, 3u);
    EXPECT_EQ(markers[0].x, 200);
}

// Client type 4 plays by itself in game: every 30th frame a random click or character goes to
// the window and comes back as input, so the pointer the UI last saw moves within the screen.
TEST(ClientFunctionsInGame, TestClientPostsRandomInput) {
    vxtest::InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    vxtest::ClientHarness h(spec);
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
    ASSERT_TRUE(VXBuildMap(map, h.folder, &error)) << error;
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    c.GetConfig().clientType = VX_CLIENT_TYPE_TEST;
    h.Frames(60); // out of game: nothing
    EXPECT_EQ(c.GetUIManager().lastPenX, 0);
    EXPECT_EQ(c.GetUIManager().lastPenY, 0);
    VXByteWriter enter;
    enter.U32(0);
    enter.U32(kZoneId);
    enter.U32(kMapId);
    for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
        enter.U32(i == 0 ? kActorId : i == 56 || i == 57 ? 1 : i == 64 || i == 65 ? 100 : 0);
    Deliver(c, 0x4100c, enter.Bytes());
    ASSERT_TRUE(c.IsInGame());
    bool clicked = false;
    for (int i = 0; i < 600 && !clicked; ++i) {
        h.Frame();
        clicked = c.GetUIManager().lastPenX != 0 || c.GetUIManager().lastPenY != 0;
    }
    ASSERT_TRUE(clicked);
    EXPECT_LT(c.GetUIManager().lastPenX, 1024);
    EXPECT_LT(c.GetUIManager().lastPenY, 768);
}
