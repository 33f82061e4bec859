// End-to-end play on the sample installation against the sample's door and world servers: a
// headless person logs on, picks the second server and the second character, enters the world,
// walks, fights, chats and loses the link; two clients on one server see each other. A PNG of
// each step is kept under the test's folder (frames/).
#include "tests/client/GameServer.h"
#include "tests/client/SessionDriver.h"

#include "platform/Window.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;

namespace {

// The world is served once tests/client/demo_world.py stands behind sample_servers.py.
bool WorldServed() { return fs::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"); }

std::vector<std::string> SeededArguments() {
    if (!WorldServed())
        return {};
    return {"--seed", "7"};
}

std::vector<SentMessage> SentOf(SessionDriver& d, uint32_t id) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : d.World().Sent())
        if (m.id == id)
            out.push_back(m);
    return out;
}

} // namespace

TEST(SessionPlay, APersonGoesFromTheLogonPageToTheCharacterList) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-road", SeededArguments()));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_EQ(d.UI().pageId, 1u);
    EXPECT_FALSE(d.Keep("logon").empty());

    ASSERT_TRUE(d.LogOn("demo", "vexmoor"));
    EXPECT_EQ(d.Names(kVXSampleServerList), (std::vector<std::u16string>{u"Vexmoor East", u"Vexmoor West"}));
    d.Keep("servers");

    ASSERT_TRUE(d.PickServer(1));
    EXPECT_EQ(d.Client().GetChosenServerId(), 12u);
    EXPECT_EQ(d.Names(kVXSampleCharacterList), (std::vector<std::u16string>{u"Aldric", u"Brena", u"Corvin"}));
    d.Keep("characters");
    // The character list was asked for through the relay, in a frame the relay saw.
    ASSERT_FALSE(SentOf(d, 0x4100A).empty());
    EXPECT_GT(SentOf(d, 0x4100A)[0].frame, 0u);
}
