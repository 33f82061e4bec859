// The client's world: entering a zone, game records both ways against the fake world server's
// own codec, objects appearing, the zone stepped in the frame, and script data references
// reaching world objects through the client.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"
#include "tests/client/RecordVectors.h"
#include "tests/client/WorldOpsKit.h"

#include "client/net/VXGameRecords.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "resources/VXClientServices.h"
#include "resources/VXSoundDevice.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::RecordVector;
using vxtest::ServerEvent;

namespace {

using worldkit::BuildMap; // the default map under the harness's installation
using worldkit::Spec;

constexpr uint32_t kActorId = 0x1234567; // the object the Python vectors name
constexpr uint32_t kPlayerId = 0x2000;
constexpr uint32_t kNpcId = 0x3001;
constexpr uint32_t kZoneId = 900;
constexpr uint32_t kMapId = 1; // the default map: 3200 x 1200 pixels

// The Python codec's fill of an info word (game_records.pattern).
uint32_t Pattern(int column, uint32_t word) {
    return uint32_t(0x5A000000u ^ (uint32_t(column) << 21) ^ uint32_t(uint64_t(word) * 2654435761u));
}

std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b)
        s += digits[c >> 4], s += digits[c & 15];
    return s;
}

// 0x4100c: zone and map, then the actor's whole record.
std::vector<uint8_t> EnterBody(const std::vector<uint32_t>& record) {
    VXByteWriter w;
    w.U32(0);
    w.U32(kZoneId);
    w.U32(kMapId);
    for (uint32_t v : record)
        w.U32(v);
    return w.Bytes();
}

// The local actor's record: the codec's pattern (so every record the client sends matches the
// Python vector of the same id), facing down.
std::vector<uint32_t> PatternActor() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    for (uint32_t i = 0; i < record.size(); ++i)
        record[i] = Pattern(0, i);
    record[0] = kActorId;
    record[68] = 1;
    return record;
}

// A record at a given map position, otherwise empty and active.
std::vector<uint32_t> PlainActor(uint32_t id, int32_t x, int32_t y) {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = id;
    record[56] = record[57] = 1;
    record[64] = uint32_t(x);
    record[65] = uint32_t(y);
    return record;
}

std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(f.data(), uint32_t(f.size()), 2, id);
    std::copy(body.begin(), body.end(), f.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(f.data(), uint32_t(f.size()));
    return f;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    VXByteWriter w;
    for (uint32_t v : words)
        w.U32(v);
    return w.Bytes();
}

void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame = Frame(id, body);
    frame.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    c.OnMessage(frame.data(), frame.size());
}

VXRecordPerformer* Performer(VXSimulationClientManager& c, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (c.GetObjectManager().Find(id, &object) != VX_OK)
        return nullptr;
    uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

void PostRequest(VXSimulationClientManager& c, uint32_t request, int32_t value) {
    c.PostEventWithParams(VX_EVENT_REQUEST, request, 1, &value);
}

// What the client sent, less the state frame it sends once a second in game.
std::vector<ServerEvent> FramesSeen(const GameServer& server) {
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && e.id != 0x42008)
            frames.push_back(e);
    return frames;
}

// Words a performer's own frame step may recompute (draw position, action): not compared.
bool StepOwned(uint32_t word) { return word == 66 || word == 67 || word == 69; }

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

} // namespace

// The server puts the player in a zone, shows a player and a non-player character, and sends
// every received record for all three; the client's words are what the Python codec put in.
// Then the client sends every record it may send, and each frame is the codec's own.
// The other two stand inside the loaded map (the codec's pattern would put them millions of
// pixels away, and the client rightly culls them at its next frame), and the server pauses
// between the player's records and the non-player character's, so frames always run between.
TEST(ClientWorld, RecordsBothWaysAgainstTheWorldServer) {
    const std::vector<RecordVector>& vectors = vxtest::PythonRecordVectors();
    ASSERT_FALSE(vectors.empty());

    // Received: for each object, its column's rows in table order (0x40000 first).
    struct Target {
        uint32_t id;
        int column;
    };
    const Target targets[] = {{kActorId, 0}, {kPlayerId, 0}, {kNpcId, 1}};
    std::string steps = "{\"send\": {\"id\": " + std::to_string(0x4100c) + ", \"body\": \"" +
                        Hex(EnterBody(PatternActor())) + "\"}}";
    std::map<uint32_t, std::map<uint32_t, uint32_t>> expected;
    // The actor's and the player's records come one frame each, the non-player character's in
    // one compressed batch.
    // The loaded map holds the map's lower left whatever the actor's patterned place.
    const std::map<uint32_t, uint32_t> inView = {{64, 100}, {65, 1100}};
    for (const Target& t : targets) {
        std::string batch;
        for (const RecordVector& v : vectors) {
            if (v.column != t.column)
                continue;
            std::string info;
            for (auto [word, value] : v.info) {
                if (word == 0)
                    value = t.id;
                else if (t.id != kActorId && inView.count(word))
                    value = inView.at(word);
                expected[t.id][word] = value;
                info += (info.empty() ? "\"" : ", \"") + std::to_string(word) + "\": " + std::to_string(value);
            }
            const std::string record = "{\"record\": {\"id\": " + std::to_string(v.id) + ", \"column\": " +
                                       std::to_string(v.column) + ", \"object\": " + std::to_string(t.id) +
                                       ", \"info\": {" + info + "}}}";
            if (t.column == 1)
                batch += (batch.empty() ? "" : ", ") + record;
            else
                steps += ", {\"send\": " + record + "}";
        }
        if (!batch.empty())
            steps += ", {\"sleep_ms\": 300}, {\"send\": {\"batch\": {\"messages\": [" + batch +
                     "], \"compressed\": true}}}";
    }
    GameServer server;
    ASSERT_TRUE(server.Start("client-world-records", "{\"connections\": [[" + steps + "]]}"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    // Drawn performers expire their timed effects, which would rewrite the words compared here.
    c.GetConfig().drawWorld = 0;
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    // Every record is in once the last object's last record has landed.
    const RecordVector* lastNpc = nullptr;
    for (const RecordVector& v : vectors)
        if (v.column == 1)
            lastNpc = &v;
    ASSERT_NE(lastNpc, nullptr);
    const uint32_t lastId = lastNpc->id;
    const uint32_t lastWord = lastNpc->info.back().first;
    ASSERT_TRUE(h.StepUntil([&] {
        VXRecordPerformer* npc = Performer(c, kNpcId);
        return npc && npc->Words()[lastWord] == expected[kNpcId][lastWord];
    })) << std::hex << lastId;

    ASSERT_TRUE(c.IsInGame());
    ASSERT_NE(c.GetZone(), nullptr);
    EXPECT_EQ(c.GetZone()->GetId(), kZoneId);
    ASSERT_NE(c.GetLocalActor(), nullptr);
    EXPECT_EQ(c.GetLocalPlayerId(), kActorId);
    EXPECT_EQ(c.GetObjectManager().GetCount(), 4u); // zone, actor, player, non-player character
    uint32_t players = 0, npcs = 0;
    c.GetZone()->GetPlayerCount(&players);
    c.GetZone()->GetNpcCount(&npcs);
    EXPECT_EQ(players, 2u);
    EXPECT_EQ(npcs, 1u);
    for (const Target& t : targets) {
        VXRecordPerformer* p = Performer(c, t.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetClassId(), t.column == 0 ? VX_CLASS_ACTOR : VX_CLASS_NPC);
        EXPECT_EQ(p->GetId(), t.id);
        for (auto [word, value] : expected[t.id]) {
            if (StepOwned(word))
                continue;
            ASSERT_EQ(p->Words()[word], value) << std::hex << t.id << " word " << std::dec << word;
        }
    }

    // Sent: the actor's words now match every vector of column 0.
    std::vector<const RecordVector*> sent;
    for (const RecordVector& v : vectors)
        if (v.column == 0 && v.sent)
            sent.push_back(&v);
    // (The full record and the position record disagree on the direction, so each is sent
    // with the direction its vector holds.)
    for (size_t i = 0; i < sent.size(); ++i) {
        for (auto [word, value] : sent[i]->info)
            if (word == 68)
                c.GetLocalActor()->Words()[68] = value;
        PostRequest(c, 2, int32_t(sent[i]->id));
        ASSERT_TRUE(h.StepUntil([&] { return FramesSeen(server).size() > i; }));
    }
    h.Frames(2);
    std::vector<ServerEvent> frames = FramesSeen(server);
    ASSERT_EQ(frames.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]->id);
        EXPECT_TRUE(frames[i].ok);
        EXPECT_EQ(frames[i].id, sent[i]->id);
        EXPECT_EQ(frames[i].channel, 2);
        EXPECT_EQ(frames[i].length, int64_t(sent[i]->frame.size()));
        std::vector<uint8_t> body(sent[i]->frame.begin() + VX_NET_HEADER_SIZE, sent[i]->frame.end());
        if (sent[i]->id == 0x40000) {
            // The full record carries the draw position and action the actor's own step keeps.
            for (uint32_t word = 66; word <= 69; ++word)
                if (StepOwned(word))
                    VXStoreLE32(body.data() + 4 * (word + 2), c.GetLocalActor()->Words()[word]);
        }
        EXPECT_EQ(frames[i].body, Hex(body));
    }
}

// What the client must not send: nothing goes out and the repeat window stays as it was.
TEST(ClientWorld, GameMessagesThatCannotBeMadeSendNothing) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-world-refused", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);

    EXPECT_EQ(c.SendGameMessage(0x40003), VX_E_NOT_FOUND); // no actor yet
    Deliver(c, 0x4100c, EnterBody(PlainActor(kActorId, 100, 100)));
    ASSERT_NE(c.GetLocalActor(), nullptr);

    EXPECT_EQ(c.SendGameMessage(0x40003), VX_OK);
    h.clock.Advance(100);
    EXPECT_EQ(c.SendGameMessage(0x4000c), VX_E_BAD_ARG);  // received only
    EXPECT_EQ(c.SendGameMessage(0x40010), VX_E_BAD_ARG);  // no record
    EXPECT_EQ(c.SendGameMessage(0x50000), VX_E_BAD_ARG);
    h.clock.Advance(100);
    // Still within 500 ms of the first 0x40003: the refusals did not take its place.
    EXPECT_EQ(c.SendGameMessage(0x40003), VX_OK);
    h.clock.Advance(400);
    EXPECT_EQ(c.SendGameMessage(0x40003), VX_OK);
    // Request 2 with a text parameter sends nothing.
    std::unique_ptr<VXMsgParamList> list(new VXMsgParamList);
    list->Resize(1);
    list->At(0)->SetString(u"262147");
    auto* event = new VXEvent(VX_EVENT_REQUEST, 2, nullptr);
    event->SetParamList(list.release());
    h.clock.Advance(600);
    c.OnScriptRequest(event);
    delete event;

    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server).size() >= 2; }));
    h.Frames(3);
    std::vector<ServerEvent> frames = FramesSeen(server);
    ASSERT_EQ(frames.size(), 2u);
    for (const ServerEvent& f : frames) {
        EXPECT_EQ(f.id, 0x40003);
        EXPECT_EQ(f.body, Hex(Words({kActorId, 0})));
    }
}

namespace {

// Records the effects the client would start for attached animations.
class EffectRecordingClient : public VXSimulationClientManager {
public:
    struct Call {
        uint32_t object, animation;
        int32_t start;
        uint32_t layer, looping;
    };
    std::vector<Call> calls;
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override {
        calls.push_back({objectId, animationId, start, layer, looping});
        *effectId = 700 + uint32_t(calls.size());
        return VX_OK;
    }
};

// 0x40000 of a new object: id, type, then words 0-101.
std::vector<uint8_t> Appears(uint32_t id, uint32_t type, std::map<uint32_t, uint32_t> words) {
    words.emplace(0, id);
    VXByteWriter w;
    w.U32(id);
    w.U32(type);
    for (uint32_t i = 0; i < 102; ++i)
        w.U32(words.count(i) ? words[i] : 0);
    return w.Bytes();
}

} // namespace

// Objects appearing: the class follows the type, a record that does not fit drops the new
// object, a known id is refreshed, and word 153 starts the attached effect whose identifier
// the performer keeps apart from its record.
TEST(ClientWorld, ObjectsAppearAndStartTheirAttachedEffect) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    auto* client = new EffectRecordingClient;
    h.Create(client);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();

    Deliver(c, 0x40000, Appears(kPlayerId, 0, {})); // out of game: dropped
    EXPECT_EQ(c.GetObjectManager().GetCount(), 0u);
    Deliver(c, 0x4100c, EnterBody(PlainActor(kActorId, 100, 100)));
    ASSERT_TRUE(c.IsInGame());
    const uint32_t base = c.GetObjectManager().GetCount();
    EXPECT_EQ(base, 2u);

    struct Case {
        const char* what;
        uint32_t id, type;
        std::map<uint32_t, uint32_t> words;
        size_t cut;      // bytes taken off the body
        bool created;
        uint32_t cls;
    };
    const Case cases[] = {
        {"player", 0x500, 0, {{2, 0x41}}, 0, true, VX_CLASS_ACTOR},
        {"npc without", 0x501, 1, {}, 0, true, VX_CLASS_NPC},
        {"other type", 0x502, 2, {}, 0, false, 0},
        {"record id not the body's", 0x503, 0, {{0, 0x999}}, 0, false, 0},
        {"4 bytes short", 0x504, 1, {}, 4, false, 0},
        {"the zone's id", kZoneId, 0, {}, 0, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> body = Appears(k.id, k.type, k.words);
        body.resize(body.size() - k.cut);
        Deliver(c, 0x40000, body);
        VXSimulationObject* object = nullptr;
        const bool found = c.GetObjectManager().Find(k.id, &object) == VX_OK;
        if (k.id == kZoneId) {
            EXPECT_EQ(object, c.GetZone()); // refreshing the zone changes nothing
            continue;
        }
        EXPECT_EQ(found, k.created);
        if (found) {
            EXPECT_EQ(object->GetClassId(), k.cls);
        }
    }
    EXPECT_EQ(c.GetObjectManager().GetCount(), base + 2);
    uint32_t players = 0, npcs = 0;
    c.GetZone()->GetPlayerCount(&players);
    c.GetZone()->GetNpcCount(&npcs);
    EXPECT_EQ(players, 2u);
    EXPECT_EQ(npcs, 1u);

    // The full record stops before word 153: objects entered from the wire start nothing.
    EXPECT_TRUE(client->calls.empty());

    // An object whose record names an animation when it is added.
    auto* effectful = new VXActor;
    ASSERT_EQ(effectful->Init(), VX_OK);
    effectful->SetId(0x510);
    effectful->Words()[153] = 30003;
    ASSERT_EQ(c.AddWorldObject(effectful), VX_OK);
    // The same identifier again is refused before it is listed; the caller keeps the object.
    auto* twin = new VXActor;
    ASSERT_EQ(twin->Init(), VX_OK);
    twin->SetId(0x510);
    twin->Words()[153] = 30005;
    EXPECT_EQ(c.AddWorldObject(twin), VX_E_BAD_ARG);
    delete twin;
    c.GetZone()->GetPlayerCount(&players);
    EXPECT_EQ(players, 3u);

    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls[0].object, 0x510u);
    EXPECT_EQ(client->calls[0].animation, 30003u);
    EXPECT_EQ(client->calls[0].start, -1);
    EXPECT_EQ(client->calls[0].layer, 2u);
    EXPECT_NE(client->calls[0].looping, 0u);
    EXPECT_EQ(effectful->GetAttachedEffectId(), 701u);
    EXPECT_EQ(effectful->Words()[153], 30003u); // the record keeps the animation

    // A known id is refreshed, keeping its position block.
    Performer(c, 0x501)->SetMapPosition(40, 50);
    Deliver(c, 0x40000, Appears(0x501, 1, {{2, 0x42}, {64, 9}, {65, 9}}));
    EXPECT_EQ(Performer(c, 0x501)->Words()[2], 0x42u);
    EXPECT_EQ(Performer(c, 0x501)->Words()[64], 40u);
    EXPECT_EQ(client->calls.size(), 1u);
}

// Rows the dispatcher handles beside the plain copies.
TEST(ClientWorld, GroupRecordAndDroppedRows) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    Deliver(c, 0x4100c, EnterBody(PlainActor(kActorId, 100, 100)));
    Deliver(c, 0x40000, Appears(kNpcId, 1, {}));
    VXRecordPerformer* actor = Performer(c, kActorId);
    VXRecordPerformer* npc = Performer(c, kNpcId);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(npc, nullptr);

    VXParamTable* group = c.GetParamTable(11);
    ASSERT_EQ(group->Allocate(2, 3), VX_OK);
    Deliver(c, 0x4000c, Words({kActorId, 5, 7, 8, 9}));
    EXPECT_EQ(actor->Words()[461], 5u);
    EXPECT_EQ(actor->Words()[462], 7u);
    EXPECT_EQ(group->rows, 2u); // a group named: the table stays
    Deliver(c, 0x4000c, Words({kActorId, 1, 0, 2, 3}));
    EXPECT_EQ(actor->Words()[462], 0u);
    EXPECT_EQ(group->rows, 0u);
    EXPECT_EQ(group->cells, nullptr);

    // Players-only rows naming the non-player character change nothing.
    const uint32_t playersOnly[] = {0x4000c, 0x40021, 0x400010, 0x40017};
    std::vector<uint32_t> before(npc->Words(), npc->Words() + npc->WordCount());
    for (uint32_t id : playersOnly) {
        std::vector<uint32_t> body(46, 0xEE);
        body[0] = kNpcId;
        VXByteWriter w;
        for (uint32_t v : body)
            w.U32(v);
        Deliver(c, id, w.Bytes());
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), npc->Words()));

    // 0x4000f keeps the id and type; a short 0x40021 is dropped whole.
    std::vector<uint32_t> skills(107, 0x33);
    skills[0] = kActorId;
    skills[1] = 0;
    VXByteWriter ws;
    for (uint32_t v : skills)
        ws.U32(v);
    Deliver(c, 0x4000f, ws.Bytes());
    EXPECT_EQ(actor->Words()[302], 0x33u);
    EXPECT_EQ(actor->Words()[406], 0x33u);
    EXPECT_EQ(actor->GetId(), kActorId);
    std::vector<uint8_t> tail = Words({kActorId});
    tail.resize(4 + 39 * 4, 0x11);
    Deliver(c, 0x40021, tail);
    EXPECT_EQ(actor->Words()[1580], 0u);

    // Leaving the world deletes every object, the zone with them.
    Deliver(c, 0x4100d, {});
    EXPECT_FALSE(c.IsInGame());
    EXPECT_EQ(c.GetZone(), nullptr);
    EXPECT_EQ(c.GetLocalActor(), nullptr);
    EXPECT_EQ(c.GetObjectManager().GetCount(), 0u);
    Deliver(c, 0x4000c, Words({kActorId, 5, 7, 8, 9})); // out of game: nothing to find
}

// An entry whose record is short, or whose actor would take the zone's id, leaves the client out
// of game with nothing half made.
TEST(ClientWorld, FailedEntriesLeaveNoActor) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    std::vector<uint8_t> shortBody = EnterBody(PlainActor(kActorId, 100, 100));
    shortBody.pop_back();
    Deliver(c, 0x4100c, shortBody);
    EXPECT_FALSE(c.IsInGame());
    EXPECT_EQ(c.GetZone(), nullptr);

    Deliver(c, 0x4100c, EnterBody(PlainActor(kZoneId, 100, 100)));
    EXPECT_FALSE(c.IsInGame());
    EXPECT_EQ(c.GetLocalActor(), nullptr);
    EXPECT_EQ(c.GetObjectManager().GetCount(), 1u); // the zone alone
    h.Frames(2); // no frame reaches a world half made
}

// In game the frame steps the zone: the camera follows the actor on the default map, the
// pieces around the view load one a frame and the map is drawn; a lost link drops it all.
TEST(ClientWorld, TheFrameStepsTheZoneAroundTheActor) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    Deliver(c, 0x4100c, EnterBody(PlainActor(kActorId, 1600, 600)));
    ASSERT_TRUE(c.IsInGame());
    VXClientZone* zone = c.GetZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetFollowedObjectId(), kActorId);
    uint32_t mapId = 0;
    zone->GetMapId(&mapId);
    EXPECT_EQ(mapId, kMapId);

    h.Frame();
    int32_t left = -1, top = -1;
    zone->GetViewOrigin(&left, &top);
    // Centred on the actor, which stands a sixteenth of the view height below the middle.
    EXPECT_EQ(left, 1600 - 1024 / 2);
    EXPECT_EQ(top, 600 - 768 / 16 - 768 / 2);
    int32_t l, t, r, b;
    zone->GetLoadedMapRect(&l, &t, &r, &b);
    EXPECT_LE(l, left);
    EXPECT_GE(r, left + 1024);

    // The actor walks far to the left: the view follows on the next frame.
    c.GetLocalActor()->SetMapPosition(100, 300);
    h.Frame();
    zone->GetViewOrigin(&left, &top);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);

    // The link goes: the world goes with it.
    c.OnConnectionLost();
    EXPECT_FALSE(c.IsInGame());
    EXPECT_EQ(c.GetZone(), nullptr);
    EXPECT_EQ(c.GetObjectManager().GetCount(), 0u);
    h.Frame();
}

// References of every kind resolve through the client: the actor, the locked target, the zone,
// a given object and the globals, for the UI's bound controls and the script's writes.
TEST(ClientWorld, ScriptDataReferencesReachTheWorld) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    VXUIHost& ui = VXUIGetHost();
    VXScriptDataRef ref;
    int32_t v = -1;

    ref.Set(VX_DATAREF_ACTOR, 0, 3007, 0);
    EXPECT_EQ(ui.GetDataInteger(ref, &v), VX_E_NOT_FOUND); // no actor yet
    std::vector<uint32_t> record = PlainActor(kActorId, 100, 100);
    record[58] = 250; // life
    Deliver(c, 0x4100c, EnterBody(record));
    Deliver(c, 0x40000, Appears(kNpcId, 1, {{2, 'M'}}));

    EXPECT_EQ(ui.GetDataInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, 250);
    EXPECT_EQ(ref.objectId, kActorId);
    EXPECT_EQ(ui.SetDataInteger(ref, 99), VX_OK);
    EXPECT_EQ(Performer(c, kActorId)->Words()[58], 99u);

    ref.Set(VX_DATAREF_ZONE, 0, 2000, 0);
    EXPECT_EQ(ui.GetDataInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, int32_t(kMapId));
    ref.Set(VX_DATAREF_TARGET, 0, 1000, 0);
    EXPECT_EQ(ui.GetDataInteger(ref, &v), VX_E_NOT_FOUND); // nothing locked
    ref.Set(VX_DATAREF_OBJECT, kNpcId, 1002, 0);
    const VXChar* text = nullptr;
    EXPECT_EQ(ui.GetDataString(ref, &text), VX_OK);
    EXPECT_EQ(std::u16string(text), u"M");

    // The script writes a name and a global.
    VXScriptHost* script = c.GetScriptEngine().GetHost();
    ASSERT_NE(script, nullptr);
    ref.Set(VX_DATAREF_ACTOR, 0, 1002, 0);
    EXPECT_EQ(script->SetDataString(ref, u"Hero"), VX_OK);
    EXPECT_TRUE(Performer(c, kActorId)->RecordName() == u"Hero");
    ref.Set(VX_DATAREF_ACTOR, 0, 1000, 0);
    EXPECT_EQ(script->SetDataInteger(ref, 5), VX_E_BAD_ARG); // the id keys the object
    ref.Set(VX_DATAREF_GLOBAL, 0, 30, 0);
    EXPECT_EQ(script->SetDataInteger(ref, 31), VX_OK);
    EXPECT_EQ(c.GetScriptGlobals()[30].GetWordInt(), 31);
    ref.Set(VX_DATAREF_GLOBAL, 0, 256, 0);
    EXPECT_EQ(script->SetDataInteger(ref, 1), VX_E_BAD_ARG);
}

// The zone stops the sound it holds when it goes, through the client's sound service; so does
// the service for any sound the playback controls started.
TEST(ClientWorld, DroppingTheZoneStopsItsSound) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    std::filesystem::create_directories(h.folder + "/resource/sound");
    // Not an Ogg stream: played as raw samples.
    vxtest::WriteFile(h.folder + "/resource/sound/00042.s03", std::string(8192, '\0'));
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    VXSoundDevice* device = c.GetSoundDevice();

    uint32_t first = 0, second = 0;
    ASSERT_EQ(c.PlaySoundFile(42, 0, &first, 0, 16384, 1), VX_OK);
    ASSERT_EQ(c.PlaySoundFile(42, 0, &second, 0, 16384, 1), VX_OK);
    EXPECT_EQ(device->GetSourceCount(), 2u);
    VXClientGetSoundService()->StopSound(second);
    EXPECT_EQ(device->GetSourceCount(), 1u);

    Deliver(c, 0x4100c, EnterBody(PlainActor(kActorId, 100, 100)));
    ASSERT_NE(c.GetZone(), nullptr);
    c.GetZone()->SetSoundHandle(first);
    Deliver(c, 0x4100d, {});
    EXPECT_EQ(c.GetZone(), nullptr);
    EXPECT_EQ(device->GetSourceCount(), 0u);
}
