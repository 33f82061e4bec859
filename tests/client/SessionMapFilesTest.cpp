// A sample installation whose map is damaged, met where a person meets it: Enter on the
// character list. A map that cannot be read is named with its file and reason; the client has
// left the world before that box waits on the person (the leave is on the wire, the servers have
// taken the character out), and after the box's OK the person is back on the character list. A
// piece that cannot be read is named the same way and drawn as empty ground while the player
// walks over it, still in the world. No frame shows what the frame before it left in the back
// buffer.
#include "tests/client/GameServer.h"
#include "tests/client/SessionDriver.h"

#include "platform/Utf.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using vxtest::Occurrences;
using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::WaitUntil;
using vxtest::SessionDriver;

namespace {

// Bytes no map file holds, the same every run, as long as the file was.
void Spoil(const fs::path& file) {
    const auto size = fs::file_size(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    uint32_t x = 0x2545F491u;
    for (uintmax_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        out.put(char(x & 0xFF));
    }
}

// Fills the back buffer with a colour the last frame does not show, runs one frame and counts
// the pixels of that colour it presents: what the frame did not draw.
size_t StalePixelsAfterAFrame(SessionDriver& d) {
    const platform::CapturedFrame& last = d.Harness().system.LastFrame();
    uint16_t stale = 0xF81F;
    while (std::find(last.pixels.begin(), last.pixels.end(), stale) != last.pixels.end())
        ++stale;
    const uint32_t rgb = uint32_t(stale >> 11) << 19 | uint32_t((stale >> 5) & 63) << 10 | uint32_t(stale & 31) << 3;
    VXSurfaceHolder* back = d.Client().GetBackBuffer();
    const VXRect all{0, 0, back->GetWidth(), back->GetHeight()};
    back->FillRect(&all, rgb, 0, 0);
    d.Frame();
    const platform::CapturedFrame& shown = d.Harness().system.LastFrame();
    return size_t(std::count(shown.pixels.begin(), shown.pixels.end(), stale));
}

// The character the servers' log says the client entered the world as; empty before that.
std::string EnteredAs(const std::string& log) {
    const std::string said = " entered the world as ";
    const size_t at = log.find(said);
    if (at == std::string::npos)
        return {};
    const size_t from = at + said.size();
    return log.substr(from, log.find(' ', from) - from);
}

struct DamagedMap {
    const char* name;
    const char* damaged; // under resource/map/00001/ ("" the folder itself)
    bool spoil;          // bytes spoilt rather than the file or folder gone
    const char* named;   // the file the box names, under the same folder
    const char* prefix;  // what the box's second line says before the file
    const char* reason;
    bool entered;        // a piece: the world is entered all the same
};

const DamagedMap kDamagedMaps[] = {
    {"MapFileMissing", "00001.s08", false, "00001.s08", "The map cannot be read: ", "No such file or directory",
     false},
    // The map's companion, which holds the cell data of every piece.
    {"CellDataMissing", "00001.s14", false, "00001.s14", "The map cannot be read: ", "No such file or directory",
     false},
    {"MapFolderMissing", "", false, "00001.s08", "The map cannot be read: ", "No such file or directory", false},
    {"PieceFileSpoilt", "000.s10", true, "000.s10", "A piece of the map cannot be read: ",
     "not a row of map pictures", true},
};

void PrintTo(const DamagedMap& map, std::ostream* out) { *out << map.name; }

class SessionMapFiles : public ::testing::TestWithParam<DamagedMap> {};

} // namespace

TEST_P(SessionMapFiles, NamedAndNeverDrawnStale) {
    const DamagedMap& c = GetParam();
    SampleServers servers;
    ASSERT_TRUE(servers.Start(std::string("session-map-files-") + c.name, {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    const fs::path folder = fs::path(d.Folder()) / "resource" / "map" / "00001";
    const std::string named = (folder / c.named).string();
    if (c.spoil)
        Spoil(folder / c.damaged);
    else
        fs::remove_all(*c.damaged ? folder / c.damaged : folder);
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.ClickRow(kVXSampleCharacterList, 0));

    // While the box shows: what the client had sent by then (the relay passes it on to the
    // servers as the box waits), and what the servers said of the character.
    const size_t sentBefore = d.World().Sent().size();
    std::vector<SentMessage> sentByTheBox;
    std::string character, logAtTheBox;
    d.Harness().system.onMessageBox = [&](const platform::RecordedMessageBox&) {
        WaitUntil([&] {
            d.World().Pump(d.Client().GetFrameCounter());
            logAtTheBox = servers.Log();
            if (character.empty())
                character = EnteredAs(logAtTheBox);
            // The leave, once sent, is told within moments; a client in the world is waited on
            // for a while to show that it stays.
            return !character.empty() && logAtTheBox.find(character + " left the world") != std::string::npos;
        }, c.entered ? 3000 : 30000);
        const auto& sent = d.World().Sent();
        sentByTheBox.assign(sent.begin() + std::ptrdiff_t(sentBefore), sent.end());
    };
    ASSERT_TRUE(d.Click(kVXSampleEnterButton));
    const auto& boxes = d.Harness().system.MessageBoxes();
    auto expectTheBox = [&] {
        ASSERT_EQ(boxes.size(), 1u) << "one word a file";
        EXPECT_EQ(boxes[0].caption, u"open map faild");
        EXPECT_EQ(platform::ToUtf8(boxes[0].text),
                  std::string("open map faild\n") + c.prefix + named + ": " + c.reason + ".");
    };

    if (c.entered) {
        // The player walks 20 cells east along the road, over the spoilt piece (row 0 of the
        // map: cells 0-31 down), while performers walk around.
        ASSERT_TRUE(d.StepUntil([&] { return d.InGame(); }, 200));
        d.Frames(30);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(d.ActorCell(&x, &y));
        ASSERT_LT(y, 32);
        const int32_t tx = x + 20;
        ASSERT_TRUE(d.ClickCell(tx, y));
        for (int i = 0; i < 4000 && d.ActorCell(&x, &y) && std::abs(x - tx) > 1; ++i)
            ASSERT_EQ(StalePixelsAfterAFrame(d), 0u) << "frame " << i;
        EXPECT_LE(std::abs(x - tx), 1) << "the player walked there";
        d.Keep("walked-over-the-spoilt-piece");
        EXPECT_TRUE(d.InGame());
        EXPECT_EQ(d.UI().pageId, kVXSampleGamePage);
        expectTheBox();
        // A piece is no reason to leave: nothing of the kind went out, and the servers keep the
        // character in the world.
        for (const SentMessage& m : sentByTheBox)
            EXPECT_NE(m.id, 0x41003u);
        ASSERT_FALSE(character.empty()) << logAtTheBox;
        EXPECT_EQ(servers.Log().find(character + " left the world"), std::string::npos) << servers.Log();
        return;
    }
    ASSERT_TRUE(d.WaitFor([&] { return !boxes.empty(); }));
    expectTheBox();
    // The leave went out before the box, naming the character the client asked to enter with,
    // and the servers took it out of the world then: entered, then left, once each.
    ASSERT_FALSE(character.empty()) << logAtTheBox;
    std::vector<uint32_t> ids;
    uint32_t chosen = 0;
    for (const SentMessage& m : sentByTheBox) {
        ids.push_back(m.id);
        if (m.id == 0x41008)
            chosen = m.Word(1);
    }
    const std::vector<uint32_t> enterThenLeave{0x41008, 0x41003};
    EXPECT_TRUE(std::search(ids.begin(), ids.end(), enterThenLeave.begin(), enterThenLeave.end()) != ids.end())
        << "sent by the box: " << ::testing::PrintToString(ids);
    for (const SentMessage& m : sentByTheBox) {
        if (m.id == 0x41003) {
            EXPECT_EQ(m.Word(0), chosen);
        }
    }
    const size_t enteredAt = logAtTheBox.find(" entered the world as " + character);
    const size_t leftAt = logAtTheBox.find(character + " left the world");
    EXPECT_LT(enteredAt, leftAt);
    EXPECT_NE(leftAt, std::string::npos) << "the servers' log by the box:\n" << logAtTheBox;
    // After the box's OK: the character list again, with nothing of the world or of its
    // loading line left on it.
    ASSERT_TRUE(d.StepUntil([&] { return d.UI().pageId == kVXSampleCharacterPage; }, 200));
    ASSERT_TRUE(d.WaitFor([&] { return !d.Names(kVXSampleCharacterList).empty(); }));
    EXPECT_FALSE(d.Client().IsInGame());
    EXPECT_EQ(d.Client().GetZone(), nullptr);
    EXPECT_EQ(d.Client().GetLocalActor(), nullptr);
    EXPECT_FALSE(d.IsShown(kVXSampleLoading));
    EXPECT_EQ(StalePixelsAfterAFrame(d), 0u);
    d.Keep("back-on-the-character-list");
    d.Frames(30);
    EXPECT_EQ(d.UI().pageId, kVXSampleCharacterPage);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Occurrences(servers.Log(), character + " left the world"), 1u) << servers.Log();
    EXPECT_EQ(Occurrences(servers.Log(), "entered the world as " + character), 1u) << servers.Log();
}

INSTANTIATE_TEST_SUITE_P(DamagedMaps, SessionMapFiles, ::testing::ValuesIn(kDamagedMaps),
                         [](const ::testing::TestParamInfo<DamagedMap>& info) { return std::string(info.param.name); });
