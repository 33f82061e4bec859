// Input in game: keys and the pointer reach the user interface first, and what it leaves walks,
// turns and targets the local actor on the default map, with the messages the fake world server
// receives, the hover highlight, the cursor and the held pointer's repeated walk.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "resources/VXFontManager.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/effects/VXEffectPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kActorId = 0x1100;
constexpr uint32_t kPlayerId = 0x2000;
constexpr uint32_t kNpcId = 0x3001;
constexpr uint32_t kZoneId = 900;
constexpr uint32_t kMapId = 1;                   // the default map: open ground around (1200, 600)
constexpr int32_t kActorX = 1208, kActorY = 604; // a cell's centre
constexpr uint32_t kAnimation = 100;
constexpr int32_t kFigureW = 32, kFigureH = 48;
constexpr uint32_t kSentinel = 0x7F001; // a frame the test sends itself to mark the log

// A page whose released keys post (1, 55) and whose button takes the pointer.
std::string Page() {
    return "Page:1;1024X768;\"Game\"\n"
           ".PageShortCutScript:SendEvt(1,55)\n"
           "\tAniButton:12;100,200,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t.Title:Menu\n"
           "\t.EventOnClick:SendEvt(1,77)\n";
}

// A static 2 x 2 cursor file (.cur, 24 bits with its mask); the cursor's number is its colour.
std::string CursorFile(uint32_t colour) {
    VXByteWriter dib;
    dib.U32(40), dib.U32(2), dib.U32(4), dib.U16(1), dib.U16(24);
    for (int i = 0; i < 6; ++i)
        dib.U32(0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x)
            dib.U8(uint8_t(colour)), dib.U8(uint8_t(colour >> 8)), dib.U8(uint8_t(colour >> 16));
        dib.U16(0);
    }
    dib.U32(0), dib.U32(0); // mask rows: all shown
    VXByteWriter cur;
    cur.U16(0), cur.U16(2), cur.U16(1);
    cur.U8(2), cur.U8(2), cur.U8(0), cur.U8(0);
    cur.U16(0), cur.U16(0);
    cur.U32(uint32_t(dib.Bytes().size()));
    cur.U32(22);
    std::string bytes(cur.Bytes().begin(), cur.Bytes().end());
    bytes.append(dib.Bytes().begin(), dib.Bytes().end());
    return bytes;
}

// 0x4100c: zone, map, then the actor's record.
std::vector<uint8_t> EnterBody() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = kActorId;
    record[2] = 'M' | 'e' << 16;
    record[56] = record[57] = 1;
    record[64] = uint32_t(kActorX);
    record[65] = uint32_t(kActorY);
    record[68] = 1;
    VXByteWriter w;
    w.U32(0), w.U32(kZoneId), w.U32(kMapId);
    for (uint32_t v : record)
        w.U32(v);
    return w.Bytes();
}

// 0x40000 of a new object: id, type, then words 0-101.
std::vector<uint8_t> Appears(uint32_t id, uint32_t type) {
    VXByteWriter w;
    w.U32(id), w.U32(type), w.U32(id);
    for (uint32_t i = 1; i < 102; ++i)
        w.U32(i == 56 || i == 57 ? 1 : 0);
    return w.Bytes();
}

void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    VXNetWriteHeader(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()), 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()));
    c.OnMessage(frame.data(), frame.size());
}

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

std::vector<uint32_t> HexWords(const std::string& hex) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 8 <= hex.size(); i += 8) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b)
            v = v << 8 | uint32_t(std::stoul(hex.substr(i + size_t(b) * 2, 2), nullptr, 16));
        words.push_back(v);
    }
    return words;
}

// One message the server received: its id and body words.
struct Sent {
    uint32_t id;
    std::vector<uint32_t> words;
    bool operator==(const Sent& o) const { return id == o.id && words == o.words; }
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << std::hex << "0x" << s.id << "(";
    for (uint32_t w : s.words)
        os << w << " ";
    return os << ")" << std::dec;
}

struct Expected {
    uint32_t id;
    std::vector<uint32_t> words;
};

struct KeyCase;

class ClientInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallationSpec spec;
        spec.pages = {{1, Page()}};
        spec.fonts = false;
        h = std::make_unique<ClientHarness>(spec);
        std::string error;
        VXMapDescription map;
        ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
        ASSERT_TRUE(VXBuildMap(map, h->folder, &error)) << error;
        fs::create_directories(fs::path(h->folder) / "resource" / "cursor");
        for (uint32_t n = 0; n <= 4; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%05u.ani", n);
            vxtest::WriteFile((fs::path(h->folder) / "resource" / "cursor" / name).string(), CursorFile(n));
        }
        const std::string anis = "aniset resource/ani " + std::to_string(kAnimation) + " " + std::to_string(kFigureW) +
                                 " " + std::to_string(kFigureH) + " c04020 frames=1 actions=0,2,14,15\n";
        {
            VXResourceObjectManager registry;
            ASSERT_EQ(registry.Init(), VX_OK);
            VXResourceRegistryScope scope(&registry);
            ASSERT_TRUE(VXResBuild(anis, h->folder, &error)) << error;
        }

        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(server.Start("client-input-" + name, R"({"connections": [[]]})"));
        ASSERT_EQ(h->Start(), 0);
        VXSimulationClientManager& c = h->Client();
        ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);

        Deliver(c, 0x4100c, EnterBody());
        ASSERT_TRUE(c.IsInGame());
        actor = c.GetLocalActor();
        Drawn(actor);
        // The pieces around the view load one a frame; walks plan only over loaded ground.
        h->Frames(40);
        c.GetZone()->GetViewOrigin(&left, &top);
        // The first frame set the arrow.
        ASSERT_EQ(GetCursorId(), 0u);
        Drain();
    }

    void TearDown() override { h.reset(); }

    VXSimulationClientManager& C() { return h->Client(); }

    // One frame; the view may follow the actor.
    void Frame() {
        h->Frame();
        C().GetZone()->GetViewOrigin(&left, &top);
    }

    // A performer that can be hit where its figure is drawn.
    void Drawn(VXRecordPerformer* p) {
        uint32_t* word = nullptr;
        uint32_t left = 0;
        ASSERT_EQ(p->GetFieldOffset(1042, &word, &left), VX_OK);
        *word = kAnimation;
    }

    VXRecordPerformer* Add(uint32_t id, uint32_t type, int32_t x, int32_t y, bool drawn = true) {
        Deliver(C(), 0x40000, Appears(id, type));
        VXSimulationObject* object = nullptr;
        EXPECT_EQ(C().GetObjectManager().Find(id, &object), VX_OK);
        auto* p = static_cast<VXRecordPerformer*>(object);
        p->SetMapPosition(x, y);
        if (drawn)
            Drawn(p);
        return p;
    }

    // The screen point over the middle of a performer's figure.
    void Over(VXRecordPerformer* p, int32_t* x, int32_t* y) {
        int32_t mx = 0, my = 0;
        p->GetMapPosition(&mx, &my);
        *x = mx - left;
        *y = my - kFigureH / 2 - top;
    }

    VXResult Input(uint32_t code, int32_t x = 0, int32_t y = 0, uint32_t key = 0) {
        VXEvent event(VX_EVENT_INPUT, 0, new VXUserEvent(code, x, y, key));
        return C().OnInputEvent(&event);
    }

    // Every message the server received since the last call but the state frame: a frame the test sends itself
    // marks the end, so "nothing" is known without waiting.
    std::vector<Sent> Drain() {
        static uint32_t sequence = 0;
        ++sequence;
        std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + 4);
        VXNetWriteHeader(frame.data(), uint32_t(frame.size()), 2, kSentinel);
        VXStoreLE32(frame.data() + VX_NET_HEADER_SIZE, sequence);
        EXPECT_EQ(C().GetConnection()->Send(frame.data(), frame.size(), 1000), VX_OK);
        const std::vector<uint32_t> mark{sequence};
        EXPECT_TRUE(server.WaitFor(
            [&](const ServerEvent& e) { return e.event == "frame" && e.id == kSentinel && HexWords(e.body) == mark; }));
        std::vector<Sent> sent;
        std::vector<ServerEvent> events = server.Events();
        for (size_t i = seen; i < events.size(); ++i) {
            const ServerEvent& e = events[i];
            if (e.event != "frame")
                continue;
            if (e.id == kSentinel) {
                if (HexWords(e.body) == mark) {
                    seen = i + 1;
                    break;
                }
                continue;
            }
            // The state frame goes out once a second in game, whatever the input.
            if (e.id != 0x42008)
                sent.push_back({uint32_t(e.id), HexWords(e.body)});
        }
        return sent;
    }

    void ExpectSent(const std::vector<Expected>& want) {
        std::vector<Sent> got = Drain();
        std::vector<Sent> expected;
        for (const Expected& e : want)
            expected.push_back({e.id, e.words});
        EXPECT_EQ(got, expected);
    }

    // Whether the user interface posted its shortcut event (1, 55) since the queue was emptied.
    bool ShortcutPosted() {
        for (size_t i = 0; const VXEvent* e = C().PeekEvent(i); ++i)
            if (e->Kind() == VX_EVENT_CLIENT && e->Id() == 55)
                return true;
        return false;
    }

    // The last cell of the actor's path (-1, -1 without one).
    std::pair<int32_t, int32_t> PathEnd() {
        const uint32_t n = actor->GetPathLength();
        if (n == 0)
            return {-1, -1};
        int32_t x = 0, y = 0, d = 0;
        actor->GetPathPoint(n - 1, &x, &y, &d);
        return {x, y};
    }

    // Walk markers started since the last ClearMarkers: effect players on the local player at a
    // fixed map point.
    std::vector<uint32_t> Markers() {
        std::vector<uint32_t> found;
        for (uint32_t id : C().GetEffects().GetIds()) {
            auto* player = dynamic_cast<VXEffectPlayer*>(C().GetEffects().Find(id));
            if (player && player->GetLayer() == VX_LAYER_FIXED_POINT && player->GetObjectId() == kActorId &&
                std::find(markersBefore.begin(), markersBefore.end(), id) == markersBefore.end())
                found.push_back(id);
        }
        return found;
    }
    void ClearMarkers() {
        markersBefore.clear();
        markersBefore = Markers();
    }
    std::vector<uint32_t> markersBefore;

    // Each case from the same standing: the actor at its place facing down, the queue empty.
    void RunKeyCases(const std::vector<KeyCase>& cases, uint32_t nearest);

    // Lets the repeat window of the message sender pass between cases.
    void Later() { h->clock.Advance(600); }

    std::unique_ptr<ClientHarness> h;
    GameServer server;
    size_t seen = 0;
    VXActor* actor = nullptr;
    int32_t left = 0, top = 0;
};

} // namespace

namespace {

// One key event in game: key-walk mode and the actor's action before it, then what the user
// interface, the actor and the server saw.
struct KeyCase {
    const char* what;
    bool keyWalk;
    int32_t actionBefore;
    uint32_t code, key;
    bool ui;           // the user interface acted on it
    int32_t direction; // after (the actor faces down, 1, before)
    int32_t action;    // after
    bool keyWalking;   // the actor's mark after
    bool keyWalkAfter;
    std::vector<Expected> sent;
};

// Codes and keys, short.
constexpr uint32_t D = VX_INPUT_KEY_DOWN, U = VX_INPUT_KEY_UP;
constexpr uint32_t L = VX_KEY_LEFT, R = VX_KEY_RIGHT, Tab = 9, Enter = VX_KEY_RETURN, Act = VX_KEY_ACTION;

} // namespace

void ClientInputTest::RunKeyCases(const std::vector<KeyCase>& cases, uint32_t nearest) {
    VXSimulationClientManager& c = C();
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.what);
        if (c.IsKeyWalkOn() != k.keyWalk)
            Input(VX_INPUT_KEY_UP, 0, 0, VX_KEY_F11);
        ASSERT_EQ(c.IsKeyWalkOn(), k.keyWalk);
        actor->StopPath();
        actor->SetKeyWalking(false);
        actor->Words()[VXInfo::kAction] = 0;
        actor->SetMapPosition(kActorX, kActorY);
        Frame(); // empties the queue
        Later();
        ASSERT_EQ(c.GetNearestObjectId(), nearest);
        actor->SetDirection(1);
        actor->Words()[VXInfo::kAction] = uint32_t(k.actionBefore);
        Drain();

        h->UI().highlight = nullptr;
        Input(k.code, 0, 0, k.key);
        // A released key runs the page's shortcut, Tab moves the highlight.
        EXPECT_EQ(ShortcutPosted() || h->UI().highlight != nullptr, k.ui);
        int32_t direction = -1, action = -1;
        actor->GetDirection(&direction);
        actor->GetAction(&action);
        EXPECT_EQ(direction, k.direction);
        EXPECT_EQ(action, k.action);
        EXPECT_EQ(actor->IsKeyWalking(), k.keyWalking);
        EXPECT_EQ(c.IsKeyWalkOn(), k.keyWalkAfter);
        ExpectSent(k.sent);
        if (!k.sent.empty() && k.sent[0].id == 0x42003) {
            EXPECT_EQ(c.GetLockedTarget(), nearest);
        }
    }
}

// Keys by key-walk mode with nothing nearest: the user interface gets every key while the mode
// is off; while it is on the keys turn and walk the actor, and their release stops it and
// reports where it stands.
TEST_F(ClientInputTest, KeysByKeyWalkMode) {
    const std::vector<Expected> none, stood{{0x42004, {kActorId, uint32_t(kActorX), uint32_t(kActorY)}}};
    RunKeyCases(
        {
            {"direction down, mode off", false, 0, D, L, false, 1, 0, false, false, none},
            {"direction up, mode off", false, 0, U, L, true, 1, 0, false, false, none},
            {"tab up, nothing nearest", false, 0, U, Tab, true, 1, 0, false, false, none},
            {"left down, mode on", true, 0, D, L, false, 2, 2, true, true, none},
            {"up down, mode on", true, 0, D, VX_KEY_UP, false, 0, 2, true, true, none},
            {"right down while running", true, 14, D, R, false, 3, 15, true, true, none},
            {"down down while running", true, 15, D, VX_KEY_DOWN, false, 1, 15, true, true, none},
            {"left up, mode on", true, 2, U, L, false, 1, 0, false, true, stood},
            {"left up while running", true, 15, U, L, false, 1, 14, false, true, stood},
            {"action down, nothing nearest", true, 0, D, Act, false, 1, 0, false, true, none},
            {"toggle up, mode off", false, 0, U, VX_KEY_F11, false, 1, 0, false, true, none},
            {"toggle up, mode on", true, 0, U, VX_KEY_F11, true, 1, 0, false, false, none},
        },
        0);
}

// With an object nearest, Tab targets it whatever the mode; the action key and Enter target it
// in key-walk mode and end the mode, and that press does nothing more: its release reaches no
// window (a question standing would take it as its confirm key).
TEST_F(ClientInputTest, KeysTargetTheNearestObject) {
    Add(kNpcId, 1, kActorX + 200, kActorY);
    ASSERT_TRUE(h->StepUntil([&] { return C().GetNearestObjectId() == kNpcId; }, 20));
    const std::vector<Expected> none, aimed{{0x42003, {kActorId, kNpcId}}};
    RunKeyCases(
        {
            {"enter down, mode off", false, 0, D, Enter, false, 1, 0, false, false, none},
            {"tab up", false, 0, U, Tab, false, 1, 0, false, false, aimed},
            {"tab up, mode on", true, 0, U, Tab, false, 1, 0, false, true, aimed},
            // The second 0x42003 follows the target's own within the sender's repeat window.
            {"action down", true, 0, D, Act, false, 1, 0, false, false, aimed},
            {"action up, that press's release", false, 0, U, Act, false, 1, 0, false, false, none},
            {"action up, another", false, 0, U, Act, true, 1, 0, false, false, none},
            // A press whose release was lost: the next press of the key is a press of its own.
            {"action down again", true, 0, D, Act, false, 1, 0, false, false, aimed},
            {"action down, its release lost", false, 0, D, Act, false, 1, 0, false, false, none},
            {"action up, the new press's", false, 0, U, Act, true, 1, 0, false, false, none},
            {"enter down", true, 0, D, Enter, false, 1, 0, false, false, aimed},
        },
        kNpcId);
}

namespace {

// Words 2-17: the name, two UTF-16 units a word.
void Name(VXRecordPerformer* p, const char16_t* name) {
    for (uint32_t i = 0; i < 16; ++i)
        p->Words()[2 + i] = 0;
    for (uint32_t i = 0; name[i]; ++i)
        p->Words()[2 + i / 2] |= uint32_t(name[i]) << (i % 2 ? 16 : 0);
}

std::u16string OwnName(VXRecordPerformer* p) { return p->GetOwnName(); }

} // namespace

// A pointer down: on a performer it selects it (a trader is spoken to instead); on the ground it
// holds the pointer and, when the actor's state flags allow, walks there with the marker.
TEST_F(ClientInputTest, PointerDownOnObjectsAndGround) {
    VXSimulationClientManager& c = C();
    VXRecordPerformer* player = Add(kPlayerId, 0, kActorX - 150, kActorY);
    VXRecordPerformer* npc = Add(kNpcId, 1, kActorX + 150, kActorY);
    VXRecordPerformer* trader = Add(kNpcId + 1, 1, kActorX, kActorY + 120);
    trader->Words()[VXInfo::kState] = 7;
    Frame();

    enum At { Ground, Player, Npc, Trader, Button };
    const int32_t groundX = kActorX - 300, groundY = kActorY - 120;
    const uint32_t gx = uint32_t(groundX), gy = uint32_t(groundY);
    struct Case {
        const char* what;
        At at;
        uint32_t flags, posture, active;
        bool held, walks;
        uint32_t postureAfter;
        uint32_t locked; // the locked target after (unchanged when 0)
        std::vector<Expected> sent;
    };
    const Case cases[] = {
        {"ground", Ground, 0, 0, 1, true, true, 0, 0, {{0x42004, {kActorId, gx, gy}}}},
        {"ground, flags bit 1", Ground, 2, 0, 1, true, true, 0, 0, {{0x42004, {kActorId, gx, gy}}}},
        {"ground, flags bit 0", Ground, 1, 0, 1, true, false, 0, 0, {}},
        {"ground, flags bit 4", Ground, 0x10, 0, 1, true, false, 0, 0, {}},
        {"ground while attacking", Ground, 0, 2, 1, true, true, 1, 0, {{0x42004, {kActorId, gx, gy}}}},
        {"ground while attacking, flags bit 0", Ground, 1, 2, 1, true, false, 2, 0, {}},
        {"ground, inactive actor", Ground, 0, 0, 0, false, false, 0, 0, {}},
        {"player", Player, 0, 0, 1, false, false, 0, kPlayerId, {{0x42003, {kActorId, kPlayerId}}}},
        {"monster", Npc, 0, 0, 1, false, false, 0, kNpcId, {{0x42003, {kActorId, kNpcId}}}},
        {"trader", Trader, 0, 0, 1, false, false, 0, 0, {{0x4200e, {kActorId, kNpcId + 1}}}},
        {"the interface's button", Button, 0, 0, 1, false, false, 0, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Input(VX_INPUT_POINTER_UP, 0, 0);
        actor->StopPath();
        actor->Words()[VXInfo::kAction] = 0;
        actor->SetMapPosition(kActorX, kActorY);
        Frame();
        Later();
        actor->Words()[VXInfo::kStatusFlags] = k.flags;
        actor->Words()[VXInfo::kPosture] = k.posture;
        actor->Words()[VXInfo::kActive] = k.active;
        const uint32_t lockedBefore = c.GetLockedTarget();
        Drain();
        ClearMarkers();

        int32_t x = 0, y = 0;
        switch (k.at) {
        case Ground:
            x = groundX - left, y = groundY - top;
            break;
        case Player:
            Over(player, &x, &y);
            break;
        case Npc:
            Over(npc, &x, &y);
            break;
        case Trader:
            Over(trader, &x, &y);
            break;
        case Button:
            x = 150, y = 215;
            break;
        }
        EXPECT_EQ(Input(VX_INPUT_POINTER_DOWN, x, y), VX_OK);
        EXPECT_EQ(c.IsPointerHeld(), k.held);
        if (k.walks) {
            EXPECT_EQ(PathEnd(), std::make_pair(groundX >> 4, groundY >> 3));
        } else {
            EXPECT_EQ(actor->GetPathLength(), 0u);
        }
        EXPECT_EQ(actor->Words()[VXInfo::kPosture], k.postureAfter);
        EXPECT_EQ(c.GetLockedTarget(), k.locked ? k.locked : lockedBefore);
        // The marker shows where a walk was found.
        EXPECT_EQ(Markers().size(), k.walks ? 1u : 0u);
        ExpectSent(k.sent);
    }
    actor->Words()[VXInfo::kActive] = 1;
}

// Hovering a performer shows its name and picks the cursor by what it is; the local player is
// named without a cursor change; the ground clears the highlight (the locked target keeps its
// name) and brings the arrow back.
TEST_F(ClientInputTest, HoverHighlightsAndPicksTheCursor) {
    VXSimulationClientManager& c = C();
    VXRecordPerformer* player = Add(kPlayerId, 0, kActorX - 150, kActorY);
    VXRecordPerformer* npc = Add(kNpcId, 1, kActorX + 150, kActorY);
    Name(actor, u"Me");
    Name(player, u"Pia");
    Name(npc, u"Wolf");
    actor->Words()[VXInfo::kAllyFlags] = 0x6;
    Frame();
    const int32_t groundX = kActorX - 300 - left, groundY = kActorY - 120 - top;

    enum At { Ground, Actor, Player, Npc };
    struct Case {
        const char* what;
        At at;
        uint32_t kind, posture, flags; // of the hovered performer
        uint32_t highlighted;
        uint32_t cursor;
    };
    const Case cases[] = {
        {"monster sharing a flag", Npc, 0, 0, 0x4, kNpcId, 4},
        {"ground", Ground, 0, 0, 0, 0, 0},
        {"monster without a shared flag", Npc, 0, 0, 0x9, kNpcId, 1},
        {"kind 4", Npc, 4, 0, 0x4, kNpcId, 2},
        {"trader", Npc, 7, 0, 0x9, kNpcId, 2},
        {"dead monster", Npc, 0, 3, 0x4, kNpcId, 2},
        {"the local player keeps the cursor", Actor, 0, 0, 0, kActorId, 2},
        {"player without a shared flag", Player, 0, 0, 0, kPlayerId, 1},
        {"ground again", Ground, 0, 0, 0, 0, 0},
    };
    uint32_t previous = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        VXRecordPerformer* target = k.at == Npc ? npc : k.at == Player ? player : k.at == Actor ? actor : nullptr;
        if (target && target != actor) {
            target->Words()[VXInfo::kState] = k.kind;
            target->Words()[VXInfo::kPosture] = k.posture;
            target->Words()[35] = k.flags;
        }
        int32_t x = groundX, y = groundY;
        if (target)
            Over(target, &x, &y);
        Input(VX_INPUT_POINTER_MOVE, x, y);
        EXPECT_EQ(c.GetHighlightedId(), k.highlighted);
        EXPECT_EQ(GetCursorId(), k.cursor);
        if (target) {
            EXPECT_EQ(OwnName(target), std::u16string(target->RecordName().View()));
        }
        // The one highlighted before lost its name to the new one.
        if (previous && previous != k.highlighted) {
            VXSimulationObject* before = nullptr;
            ASSERT_EQ(c.GetObjectManager().Find(previous, &before), VX_OK);
            EXPECT_EQ(OwnName(static_cast<VXRecordPerformer*>(before)), u"");
        }
        previous = k.highlighted;
    }

    // The locked target keeps its name when the pointer leaves it.
    int32_t x = 0, y = 0;
    Over(player, &x, &y);
    Input(VX_INPUT_POINTER_DOWN, x, y);
    ASSERT_EQ(c.GetLockedTarget(), kPlayerId);
    Input(VX_INPUT_POINTER_UP, x, y);
    Input(VX_INPUT_POINTER_MOVE, x, y);
    Input(VX_INPUT_POINTER_MOVE, groundX, groundY);
    EXPECT_EQ(c.GetHighlightedId(), 0u);
    EXPECT_EQ(OwnName(player), u"Pia");
}

// Performers on the eight cells around the actor leave it no way out: the walk fails, the
// server still hears where the player clicked, and no marker is shown.
TEST_F(ClientInputTest, AWalkWithoutAPathStillTellsTheServer) {
    VXSimulationClientManager& c = C();
    uint32_t id = 0x4000;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                Add(id++, 1, kActorX + 16 * dx, kActorY + 8 * dy, false);
    Frame(); // the path grid takes them in
    Drain();
    const int32_t x = kActorX - 300, y = kActorY - 120;
    Input(VX_INPUT_POINTER_DOWN, x - left, y - top);
    EXPECT_TRUE(c.IsPointerHeld());
    EXPECT_EQ(actor->GetPathLength(), 0u);
    EXPECT_TRUE(Markers().empty());
    ExpectSent({{0x42004, {kActorId, uint32_t(x), uint32_t(y)}}});
}

// Holding the pointer and dragging it for 2.5 s walks toward it at most once a second: the
// pointer down and two more orders, whether the moves or the frame's repeat come first.
TEST_F(ClientInputTest, AHeldPointerWalksAgainAtMostOnceASecond) {
    VXSimulationClientManager& c = C();
    const uint32_t start = platform::TickCount();
    int32_t x = 200, y = 300;
    Input(VX_INPUT_POINTER_DOWN, x, y);
    ASSERT_TRUE(c.IsPointerHeld());
    std::pair<int32_t, int32_t> end = PathEnd();
    ASSERT_NE(end.first, -1);
    std::vector<uint32_t> orders; // ms after the pointer down
    while (platform::TickCount() - start < 2500) {
        x += 5;
        c.PostEvent(new VXEvent(VX_EVENT_INPUT, 0, new VXUserEvent(VX_INPUT_POINTER_MOVE, x, y, 0)));
        Frame();
        if (PathEnd() != end && PathEnd().first != -1) {
            end = PathEnd();
            orders.push_back(platform::TickCount() - start);
        }
    }
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_GT(orders[0], 1000u);
    EXPECT_GT(orders[1] - orders[0], 1000u);

    // Released, it orders nothing more.
    c.PostEvent(new VXEvent(VX_EVENT_INPUT, 0, new VXUserEvent(VX_INPUT_POINTER_UP, x, y, 0)));
    Frame();
    EXPECT_FALSE(c.IsPointerHeld());
    actor->StopPath();
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_EQ(actor->GetPathLength(), 0u);
}

// A pointer held still: the frame orders the walk again toward the same point a second after
// the last order, without a marker, and the server hears each order.
TEST_F(ClientInputTest, TheFrameRepeatsTheWalkOfAPointerHeldStill) {
    const int32_t x = kActorX - 300, y = kActorY - 120;
    const uint32_t start = platform::TickCount();
    Input(VX_INPUT_POINTER_DOWN, x - left, y - top);
    ExpectSent({{0x42004, {kActorId, uint32_t(x), uint32_t(y)}}});
    ClearMarkers();
    actor->StopPath();
    uint32_t again = 0;
    while (platform::TickCount() - start < 1500 && !again) {
        Frame();
        if (actor->GetPathLength())
            again = platform::TickCount() - start;
    }
    EXPECT_GT(again, 1000u);
    EXPECT_LT(again, 1100u);
    EXPECT_EQ(PathEnd(), std::make_pair(x >> 4, y >> 3));
    EXPECT_TRUE(Markers().empty());
    // The view has not moved: the same map point.
    ExpectSent({{0x42004, {kActorId, uint32_t(x), uint32_t(y)}}});
}

// A release over the interface still ends the held walk (the interface takes the event).
TEST_F(ClientInputTest, AReleaseOverTheInterfaceEndsTheHeldWalk) {
    VXSimulationClientManager& c = C();
    Input(VX_INPUT_POINTER_DOWN, 200, 300);
    ASSERT_TRUE(c.IsPointerHeld());
    Input(VX_INPUT_POINTER_UP, 150, 215); // the button
    EXPECT_FALSE(c.IsPointerHeld());
    actor->StopPath();
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_EQ(actor->GetPathLength(), 0u);
}

// Out of game every input event clears key-walk mode first: keys go to the interface again.
TEST_F(ClientInputTest, OutOfGameKeysGoToTheInterface) {
    VXSimulationClientManager& c = C();
    Input(VX_INPUT_KEY_UP, 0, 0, VX_KEY_F11);
    ASSERT_TRUE(c.IsKeyWalkOn());
    Input(VX_INPUT_POINTER_DOWN, 200, 300);
    ASSERT_TRUE(c.IsPointerHeld());
    Drain();
    Deliver(c, 0x4100d, {});
    ASSERT_FALSE(c.IsInGame());
    EXPECT_FALSE(c.IsKeyWalkOn());
    EXPECT_FALSE(c.IsPointerHeld());
    h->Frame();
    Input(VX_INPUT_KEY_UP, 0, 0, VX_KEY_F11); // no toggle out of game
    EXPECT_FALSE(c.IsKeyWalkOn());
    EXPECT_TRUE(ShortcutPosted());
    ExpectSent({});
}

// A direction key takes over from a walk by the pointer: the path is dropped, so the actor
// walks where the key points and the map's walls hold it.
TEST_F(ClientInputTest, ADirectionKeyEndsAPointerWalk) {
    VXSimulationClientManager& c = C();
    Input(VX_INPUT_POINTER_DOWN, 200, 300);
    Input(VX_INPUT_POINTER_UP, 200, 300);
    ASSERT_GT(actor->GetPathLength(), 0u);
    Input(VX_INPUT_KEY_UP, 0, 0, VX_KEY_F11);
    ASSERT_TRUE(c.IsKeyWalkOn());
    Input(VX_INPUT_KEY_DOWN, 0, 0, VX_KEY_RIGHT);
    EXPECT_EQ(actor->GetPathLength(), 0u);
    int32_t direction = -1, action = -1;
    actor->GetDirection(&direction);
    actor->GetAction(&action);
    EXPECT_EQ(direction, 3);
    EXPECT_EQ(action, 2);
}
