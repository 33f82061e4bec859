// What the world asks of the running client through its hosts: work surfaces, the grid setting,
// world messages, the information line, the random generator, the local player's id, the small
// map's marker flags and the effect animations, before entering a zone, in it and after leaving it.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXRandom.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "ui/controls/VXChatBulletin.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

constexpr uint32_t kActorId = 0x1234567;

void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    VXNetWriteHeader(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()), 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()));
    c.OnMessage(frame.data(), frame.size());
}

// 0x4100c: zone 900 on the default map, the actor standing at (100, 100).
std::vector<uint8_t> EnterBody() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = kActorId;
    record[56] = record[57] = 1;
    record[64] = record[65] = 100;
    VXByteWriter w;
    w.U32(0);
    w.U32(900);
    w.U32(1);
    for (uint32_t v : record)
        w.U32(v);
    return w.Bytes();
}

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

std::u16string LastLine(VXChatBulletin* chat) {
    VXRichTextBox* box = chat->GetBox();
    if (!box || box->GetLineCount() == 0)
        return u"";
    std::u16string text;
    for (const VXRichTextRun& run : box->GetLine(box->GetLineCount() - 1)->runs)
        text += run.text;
    return text;
}

std::vector<ServerEvent> FramesWithId(const GameServer& server, uint32_t id) {
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && e.id == int64_t(id))
            frames.push_back(e);
    return frames;
}

} // namespace

TEST(ClientSeams, TheRunningClientAnswersTheWorldInAndOutOfGame) {
    struct Phase {
        const char* name;
        uint32_t message; // delivered first; 0: none
        uint32_t playerId;
        VXResult sent;
        uint32_t zoneFlags; // the small map's marker flags
    };
    const Phase phases[] = {
        {"before entering", 0, 0, VX_E_NOT_FOUND, 0},
        {"in the zone", 0x4100c, kActorId, VX_OK, 7},
        {"after leaving", 0x4100d, 0, VX_E_NOT_FOUND, 0},
    };
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid on" : "grid off");
        GameServer server;
        ASSERT_TRUE(server.Start(grid ? "client-seams-grid" : "client-seams", R"({"connections": [[]]})"));
        InstallationSpec spec;
        spec.pages = {{1, vxtest::TinyLogonPage() + "\tChatBulletin:30040;10,400,400,200;Attr:3;\n"}};
        if (grid)
            spec.installConfig = "[1]\nName = install\nSHOWGAMEGRID = 1\n[END]\n";
        ClientHarness h(spec);
        {
            VXMapDescription map;
            std::string error;
            ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
            ASSERT_TRUE(VXBuildMap(map, h.folder, &error)) << error;
        }
        ASSERT_EQ(h.Start(), 0);
        VXSimulationClientManager& c = h.Client();
        ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
        VXScriptDataHost& world = VXGetScriptDataHost();
        VXUIHost& ui = VXUIGetHost();
        VXChatBulletin* chat = nullptr;
        ASSERT_TRUE(h.StepUntil([&] {
            chat = dynamic_cast<VXChatBulletin*>(c.GetUIManager().FindControl(VX_UI_INFO_CONTROL));
            return chat != nullptr;
        }, 100));

        for (const Phase& p : phases) {
            SCOPED_TRACE(p.name);
            if (p.message == 0x4100c) {
                Deliver(c, p.message, EnterBody());
                ASSERT_TRUE(c.IsInGame());
            } else if (p.message) {
                Deliver(c, p.message, {});
                ASSERT_FALSE(c.IsInGame());
            }
            h.clock.Advance(1000); // past the repeat window of the last message sent

            for (uint32_t i = 0; i < 3; ++i) {
                VXSurfaceHolder* w = world.GetWorkSurface(i);
                ASSERT_NE(w, nullptr) << i;
                EXPECT_EQ(w, c.GetWorkSurface(int(i)));
                EXPECT_GE(w->GetWidth(), VX_CLIENT_WIDTH);
                EXPECT_GE(w->GetHeight(), VX_CLIENT_HEIGHT);
            }
            EXPECT_EQ(world.GetWorkSurface(3), nullptr);
            EXPECT_EQ(world.ShowGameGrid(), grid);

            const std::u16string text = u"seam " + std::u16string(1, char16_t(u'0' + (&p - phases)));
            world.ShowInfoMessage(text.c_str());
            EXPECT_TRUE(LastLine(chat) == u"[Info]: " + text);

            c.GetRandom().SeedWith(41);
            VXRandom same;
            same.SeedWith(41);
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(world.NextRandom(), same.Next()) << n;

            EXPECT_EQ(ui.GetLocalPlayerId(), p.playerId);
            EXPECT_EQ(ui.GetZoneInfoFlags(), p.zoneFlags);
            // The tip's frame pieces come from the same effect animations as the world's.
            EXPECT_EQ(ui.GetEffectAnimations(), world.GetEffectAnimations());
            EXPECT_NE(ui.GetEffectAnimations(), nullptr);
            EXPECT_EQ(world.SendWorldMessage(0x42003, 0, 0, 0), p.sent);
        }

        // A frame the client sends itself marks the end of the stream; before it, only the
        // in-game 0x42003 arrived, with the player the client filled in and no target locked.
        ASSERT_EQ(c.SendWorldMessage(0x42001, 1, 2, 0), VX_OK);
        ASSERT_TRUE(server.WaitFor([](const ServerEvent& e) { return e.event == "frame" && e.id == 0x42001; }));
        std::vector<ServerEvent> sent = FramesWithId(server, 0x42003);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, "67452301" + std::string(8, '0'));
    }
}
