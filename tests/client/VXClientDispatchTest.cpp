// The dispatcher's in-game rows, fed with frames the fake world server's own builders make
// (tests/servers/world_rows.py, written from the wire layout), and chat both ways.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"
#include "tests/client/RecordVectors.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXText.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

constexpr uint32_t kActorId = 0x100;
constexpr uint32_t kPlayerId = 0x200;
constexpr uint32_t kNpcId = 0x300;
constexpr uint32_t kZoneId = 900;

InstallationSpec Spec() {
    InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    return spec;
}

void BuildMap(const std::string& folder) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
    ASSERT_TRUE(VXBuildMap(map, folder, &error)) << error;
}

// The frames of a list of the fake server's frame specs (JSON), built by its own builders.
std::vector<std::vector<uint8_t>> PythonFrames(const std::string& name, const std::vector<std::string>& specs) {
    const std::string folder = vxtest::ScratchFolder(name);
    std::string json = "[";
    for (size_t i = 0; i < specs.size(); ++i)
        json += (i ? ",\n" : "") + specs[i];
    vxtest::WriteFile(folder + "/specs.json", json + "]");
    const std::string command = std::string("python3 ") + VX_SOURCE_DIR +
                                "/tests/servers/game_server.py --build-frames " + folder + "/specs.json " + folder +
                                "/frames.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<uint8_t>> frames;
    std::ifstream in(folder + "/frames.txt");
    std::string line;
    while (std::getline(in, line))
        frames.push_back(vxtest::FromHex(line));
    EXPECT_EQ(frames.size(), specs.size());
    return frames;
}

void Deliver(VXSimulationClientManager& c, std::vector<uint8_t> frame) {
    frame.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    c.OnMessage(frame.data(), frame.size());
}

VXRecordPerformer* Performer(VXSimulationClientManager& c, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (c.GetObjectManager().Find(id, &object) != VX_OK)
        return nullptr;
    const uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

std::string Info(const std::vector<std::pair<uint32_t, int64_t>>& words) {
    std::string s = "{";
    for (size_t i = 0; i < words.size(); ++i)
        s += (i ? ", \"" : "\"") + std::to_string(words[i].first) + "\": " + std::to_string(words[i].second);
    return s + "}";
}

// The local actor enters zone 900 on the default map; a player and a non-player character
// appear beside it, the player aiming at the character; the character has 100 life.
std::vector<std::string> WorldSpecs() {
    return {
        "{\"enter\": {\"zone\": 900, \"map\": 1, \"object\": 256, \"info\": " +
            Info({{2, 'A'}, {56, 1}, {57, 1}, {64, 400}, {65, 300}, {68, 1}}) + "}}",
        "{\"record\": {\"id\": 262144, \"column\": 0, \"object\": 512, \"info\": " +
            Info({{0, kPlayerId}, {55, kNpcId}, {56, 1}, {57, 1}, {64, 480}, {65, 300}, {68, 5}}) + "}}",
        "{\"record\": {\"id\": 262144, \"column\": 1, \"object\": 768, \"info\": " +
            Info({{0, kNpcId}, {56, 1}, {57, 1}, {58, 100}, {64, 640}, {65, 300}, {68, 3}}) + "}}",
    };
}

} // namespace

// How a value splits over its pieces and when each part shows, paced after the last number.
TEST(ClientInGameDispatch, NumbersSplitAndPace) {
    using Shown = std::vector<std::pair<int32_t, uint32_t>>;
    struct Case {
        const char* what;
        int64_t value;
        int32_t pieces;
        uint32_t now, last;
        Shown shown;
        uint32_t pace;
    };
    const Case cases[] = {
        {"three pieces, long after", -10, 3, 5000, 1000, {{-3, 0}, {-3, 300}, {-4, 600}}, 5000 + 900},
        {"three pieces, just after", -10, 3, 5000, 4900, {{-3, 300}, {-3, 600}, {-4, 900}}, 5000 + 1200},
        {"first part 0: the remainder alone", 2, 4, 5000, 4900, {{2, 300}}, 5000 + 300},
        {"one piece keeps the pacing at now", 7, 1, 5000, 6000, {{7, 1300}}, 5000},
        {"no pieces as one", 7, 0, 5000, 1000, {{7, 0}}, 5000},
        {"negative pieces as one", 7, -5, 5000, 1000, {{7, 0}}, 5000},
        {"due now", 7, 1, 5000, 5000, {{7, 300}}, 5000},
        {"last just before the wrap", 9, 1, 5, 0xFFFFFFF0u, {{9, 300}}, 5},
        {"last just after the wrap", 9, 1, 0xFFFFFFF0u, 10, {{9, 326}}, 0xFFFFFFF0u},
        {"two pieces of the largest", INT32_MAX, 2, 5000, 0, {{1073741823, 0}, {1073741824, 300}}, 5000 + 600},
        {"two pieces of the smallest", INT32_MIN, 2, 5000, 0, {{-1073741824, 0}, {-1073741824, 300}}, 5000 + 600},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<VXSimulationClientManager::NumberShown> shown;
        uint32_t pace = 12345;
        VXSimulationClientManager::PlanNumbers(k.value, k.pieces, k.now, k.last, &shown, &pace);
        Shown got;
        for (const auto& s : shown)
            got.emplace_back(s.value, s.delayMs);
        EXPECT_EQ(got, k.shown);
        EXPECT_EQ(pace, k.pace);
    }
}

// Every in-game row from the fake world server's frames, each checked against what it changed.
TEST(ClientInGameDispatch, InGameRowsFromTheWorldServer) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();

    struct Row {
        std::string what;
        std::string spec;
        std::function<void()> check;
    };

    const std::vector<Row> rows = {
        // Walks and action sequences.
        {"walk, 4 bytes short", "{\"walk\": {\"object\": 768, \"x\": 900, \"y\": 300}, \"cut\": 4}",
         [&] { EXPECT_EQ(Performer(c, kNpcId)->GetPathLength(), 0u); }},
        {"walk", "{\"walk\": {\"object\": 768, \"x\": 900, \"y\": 300}}",
         [&] { EXPECT_GT(Performer(c, kNpcId)->GetPathLength(), 0u); }},
        {"walk naming the zone", "{\"walk\": {\"object\": 900, \"x\": 900, \"y\": 300}}", [] {}},
        {"actions, one entry short",
         "{\"actions\": {\"object\": 768, \"count\": 2, \"entries\": [[4, 0, 1]]}}",
         [&] {
             EXPECT_GT(Performer(c, kNpcId)->GetPathLength(), 0u);
             EXPECT_EQ(Performer(c, kNpcId)->GetPendingActionCount(), 0u);
         }},
        {"eleven actions only stop the walk",
         "{\"actions\": {\"object\": 768, \"entries\": [" + [] {
             std::string e;
             for (int i = 0; i < 11; ++i)
                 e += std::string(i ? "," : "") + "[4, 0, 1]";
             return e;
         }() + "]}}",
         [&] {
             EXPECT_EQ(Performer(c, kNpcId)->GetPathLength(), 0u);
             EXPECT_EQ(Performer(c, kNpcId)->GetPendingActionCount(), 0u);
         }},
        {"actions face the target for actions 4-12",
         "{\"actions\": {\"object\": 512, \"entries\": [[3, 7, 1], [4, 7, 2], [12, 7, 3], [13, 7, 4]]}}",
         [&] {
             VXRecordPerformer* p = Performer(c, kPlayerId);
             ASSERT_EQ(p->GetPendingActionCount(), 4u);
             EXPECT_EQ(p->GetPendingActionCursor(), 0u);
             const int32_t toNpc = DirectionTo(480, 300, 640, 300);
             const int32_t want[4][3] = {{3, 5, 1}, {4, toNpc, 2}, {12, toNpc, 3}, {13, 5, 4}};
             for (uint32_t i = 0; i < 4; ++i) {
                 EXPECT_EQ(p->GetPendingAction(i).action, want[i][0]);
                 EXPECT_EQ(p->GetPendingAction(i).direction, want[i][1]) << i;
                 EXPECT_EQ(p->GetPendingAction(i).repeat, uint32_t(want[i][2]));
             }
         }},
        {"actions without a target keep the own direction",
         "{\"actions\": {\"object\": 768, \"entries\": [[5, 0, 1]]}}",
         [&] {
             ASSERT_EQ(Performer(c, kNpcId)->GetPendingActionCount(), 1u);
             EXPECT_EQ(Performer(c, kNpcId)->GetPendingAction(0).direction, 3);
         }},
        // Whole records and two record words.
        {"whole record of the non-player character",
         "{\"whole_record\": {\"object\": 768, \"info\": {\"58\": 5}}}",
         [&] { EXPECT_EQ(Performer(c, kNpcId)->Words()[58], 100u); }},
        {"whole record whose word 0 names another",
         "{\"whole_record\": {\"object\": 512, \"id_word\": 513, \"info\": {\"58\": 5}}}",
         [&] { EXPECT_EQ(Performer(c, kPlayerId)->Words()[58], 0u); }},
        {"whole record, 4 bytes short", "{\"whole_record\": {\"object\": 512, \"info\": {\"58\": 5}}, \"cut\": 4}",
         [&] { EXPECT_EQ(Performer(c, kPlayerId)->Words()[58], 0u); }},
        {"whole record", "{\"whole_record\": {\"object\": 512, \"info\": {\"56\": 1, \"58\": 5, \"1621\": 77}}}",
         [&] {
             EXPECT_EQ(Performer(c, kPlayerId)->Words()[58], 5u);
             EXPECT_EQ(Performer(c, kPlayerId)->Words()[1621], 77u);
             EXPECT_EQ(Performer(c, kPlayerId)->Words()[64], 0u); // the whole record, position too
         }},
        {"record words 71 and 72", "{\"record_words\": {\"object\": 768, \"w71\": 11, \"w72\": 12}}",
         [&] {
             EXPECT_EQ(Performer(c, kNpcId)->Words()[71], 11u);
             EXPECT_EQ(Performer(c, kNpcId)->Words()[72], 12u);
         }},
        {"record words naming the zone", "{\"record_words\": {\"object\": 900, \"w71\": 11, \"w72\": 12}}", [] {}},
        {"state of the locked target with word 6 = 0",
         "{\"record\": {\"id\": 262149, \"object\": 768, \"info\": {\"53\": 1, \"56\": 1, \"57\": 0}}}",
         [&] { EXPECT_EQ(c.GetLockedTarget(), 0u); }},
        // Out of game nothing in-game acts.
        {"leave", "{\"leave\": {}}", [&] { EXPECT_FALSE(c.IsInGame()); }},
    };

    std::vector<std::string> specs = WorldSpecs();
    for (const Row& row : rows)
        specs.push_back(row.spec);
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-rows", specs);
    ASSERT_EQ(frames.size(), specs.size());
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    ASSERT_TRUE(c.IsInGame());
    ASSERT_NE(Performer(c, kPlayerId), nullptr);
    ASSERT_NE(Performer(c, kNpcId), nullptr);
    // The map pieces around the view load one a frame; paths are planned over loaded ones.
    h.Frames(40);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        Deliver(c, frames[3 + i]);
        rows[i].check();
    }
}

// Chat lines in: the script hears channel, sender (0 for the local player), name and text.
TEST(ClientInGameDispatch, ChatLinesReachTheScript) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    std::vector<std::string> specs = WorldSpecs();
    specs.push_back("{\"chat\": {\"sender\": 256, \"channel\": 2, \"name\": \"Me\", \"text\": \"mine\"}}");
    specs.push_back("{\"chat\": {\"sender\": 512, \"channel\": 4, \"name\": \"Bo\", \"text\": \"a <b> c\"}}");
    specs.push_back("{\"chat\": {\"sender\": 512, \"channel\": 4, \"name\": \"Bo\"}, \"cut\": 80}");
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-chat-in", specs);
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    const size_t queued = c.GetQueuedEventCount();
    for (size_t i = 3; i < frames.size(); ++i)
        Deliver(c, frames[i]);
    ASSERT_EQ(c.GetQueuedEventCount(), queued + 2);
    struct Want {
        int32_t channel, sender;
        std::u16string name, text;
    };
    const Want want[] = {{2, 0, u"Me", u"mine"}, {4, int32_t(kPlayerId), u"Bo", u"a <b> c"}};
    for (size_t i = 0; i < 2; ++i) {
        const VXEvent* e = c.PeekEvent(queued + i);
        EXPECT_EQ(e->Kind(), VX_EVENT_REQUEST);
        EXPECT_EQ(e->Id(), 6u);
        VXMsgParamList* list = nullptr;
        e->GetParamList(&list);
        ASSERT_EQ(list->GetCount(), 4u);
        int32_t v = 0;
        const VXChar* text = nullptr;
        EXPECT_TRUE(list->At(0)->GetInteger(&v));
        EXPECT_EQ(v, want[i].channel);
        EXPECT_TRUE(list->At(1)->GetInteger(&v));
        EXPECT_EQ(v, want[i].sender);
        EXPECT_TRUE(list->At(2)->GetString(&text));
        EXPECT_EQ(std::u16string(text), want[i].name);
        EXPECT_TRUE(list->At(3)->GetString(&text));
        EXPECT_EQ(std::u16string(text), want[i].text);
    }
}
