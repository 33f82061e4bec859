// The dispatcher's in-game rows, fed with frames the fake world server's own builders make
// (tests/servers/world_rows.py, written from the wire layout), and chat both ways.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"
#include "tests/client/RecordVectors.h"
#include "tests/client/WorldOpsKit.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXText.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "ui/controls/VXGridItemControl.h"
#include "world/effects/VXEffectFactory.h"
#include "world/effects/VXOverheadEffects.h"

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

using worldkit::BuildMap; // the default map under the harness's installation
using worldkit::Spec;

// The JSON specs name these objects in decimal: 0x100 is 256, 0x200 is 512 and 0x300 is 768. A
// changed id has to be changed in the spec texts too.
constexpr uint32_t kActorId = 0x100;
constexpr uint32_t kPlayerId = 0x200;
constexpr uint32_t kNpcId = 0x300;
constexpr uint32_t kZoneId = 900;

// The frames of a list of the fake server's frame specs (JSON), built by its own builders.
std::vector<std::vector<uint8_t>> PythonFrames(const std::string& name, const std::vector<std::string>& specs) {
    // The scratch folder takes the given name, so tests use different names to keep their
    // specs.json and frames.txt apart.
    const std::string folder = vxtest::ScratchFolder(name);
    std::string json = "[";
    for (size_t i = 0; i < specs.size(); ++i)
        json += (i ? ",\n" : "") + specs[i];
    vxtest::WriteFile(folder + "/specs.json", json + "]");
    const std::string command = std::string("python3 ") + VX_SOURCE_DIR +
                                "/tests/servers/game_server.py --build-frames " + folder + "/specs.json " + folder +
                                "/frames.txt";
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void. After a
    // failed run the returned list may be short, so a caller that indexes it relies on the size
    // check below having passed.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<uint8_t>> frames;
    std::ifstream in(folder + "/frames.txt");
    std::string line;
    // The script writes one frame a line in hexadecimal, in the order of the specs, so frame i
    // belongs to spec i.
    while (std::getline(in, line))
        frames.push_back(vxtest::FromHex(line));
    EXPECT_EQ(frames.size(), specs.size());
    return frames;
}

// The frame is taken by value, so the padding leaves the caller's list as it was built. The buffer
// is filled with zeros up to the header plus the largest frame, and OnMessage gets that same size
// whatever was sent; a body cut short is therefore not revealed by the size argument.
void Deliver(VXSimulationClientManager& c, std::vector<uint8_t> frame) {
    frame.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    c.OnMessage(frame.data(), frame.size());
}

// Gives null for an unknown id and for an object of another class, such as the zone. The class id
// is checked before the cast because a static_cast would accept a wrong object silently. Checks
// that use the result directly count on the object being there.
VXRecordPerformer* Performer(VXSimulationClientManager& c, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (c.GetObjectManager().Find(id, &object) != VX_OK)
        return nullptr;
    const uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

// Builds a JSON object keyed by record word index: the pairs {56, 1} and {57, 1} become {"56": 1,
// "57": 1}. Values are 64-bit so that signed and unsigned 32-bit words both fit.
std::string Info(const std::vector<std::pair<uint32_t, int64_t>>& words) {
    std::string s = "{";
    for (size_t i = 0; i < words.size(); ++i)
        s += (i ? ", \"" : "\"") + std::to_string(words[i].first) + "\": " + std::to_string(words[i].second);
    return s + "}";
}

// The local actor enters zone 900 on the default map; a player and a non-player character
// appear beside it, the player aiming at the character; the character has 100 life.
std::vector<std::string> WorldSpecs() {
    // The order matters: the zone is entered first, and tests deliver these three frames before
    // their own, which therefore start at index 3. In the records, words 64 and 65 are the
    // position, 68 the direction, 58 the life and 55 the object aimed at. The letter in word 2 is
    // the local player's name, seen again as "A" in the chat lines the server decodes.
    return {
        "{\"enter\": {\"zone\": 900, \"map\": 1, \"object\": 256, \"info\": " +
            Info({{2, 'A'}, {56, 1}, {57, 1}, {64, 400}, {65, 300}, {68, 1}}) + "}}",
        "{\"record\": {\"id\": 262144, \"column\": 0, \"object\": 512, \"info\": " +
            Info({{0, kPlayerId}, {55, kNpcId}, {56, 1}, {57, 1}, {64, 480}, {65, 300}, {68, 5}}) + "}}",
        "{\"record\": {\"id\": 262144, \"column\": 1, \"object\": 768, \"info\": " +
            Info({{0, kNpcId}, {56, 1}, {57, 1}, {58, 100}, {64, 640}, {65, 300}, {68, 3}}) + "}}",
    };
}

// Keeps the order of GetIds. The number checks rely on it: they read the pieces in the order they
// were made and take the last entry as the newest.
std::vector<uint32_t> EffectsOfClass(VXSimulationClientManager& c, uint32_t cls) {
    std::vector<uint32_t> out;
    for (uint32_t id : c.GetEffects().GetIds())
        if (VXEffectObject* e = c.GetEffects().Find(id); e && e->GetClassId() == cls)
            out.push_back(id);
    return out;
}

// The digits a number over a head shows, as a number (its sign is not drawn as a digit).
int64_t Digits(VXSimulationClientManager& c, uint32_t id) {
    // The cast is unchecked, so the id has to be that of a live number effect, such as one from
    // EffectsOfClass.
    auto* n = static_cast<VXNumOverHead*>(c.GetEffects().Find(id));
    int64_t v = 0;
    // Digits come with the highest first: 3 and then 0 give 3, then 3 * 10 + 0 = 30. The sign is
    // lost, so a loss of 30 and a gain of 30 read alike.
    for (const VXNumOverHead::Digit& d : n->GetDigits())
        v = v * 10 + d.digit;
    return v;
}

// Parameters are passed as text, numbers included, so the client has to convert them itself. The
// caller deletes the event after handing it in.
VXEvent* ChatRequest(std::vector<std::u16string> params) {
    auto* list = new VXMsgParamList(uint32_t(params.size()));
    for (size_t i = 0; i < params.size(); ++i)
        list->At(uint32_t(i))->SetString(params[i].c_str());
    auto* event = new VXEvent(VX_EVENT_REQUEST, 5, nullptr);
    event->SetParamList(list);
    return event;
}

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

// What the client sent, less the state frame it sends once a second in game.
std::vector<ServerEvent> FramesSeen(const GameServer& server) {
    // The frame left out is sent by the clock, so counting it would make the number of frames
    // depend on how long a test ran.
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && e.id != 0x42008)
            frames.push_back(e);
    return frames;
}

} // namespace

// How a value splits over its pieces and when each part shows, paced after the last number.
TEST(ClientInGameDispatch, NumbersSplitAndPace) {
    using Shown = std::vector<std::pair<int32_t, uint32_t>>;
    // A value is divided by the pieces, rounding towards zero, and the last piece takes the rest:
    // -10 in three gives -3, -3 and -10 + 6 = -4. Pieces follow one another by 300 ms. For 2 in
    // four pieces the quotient is 0, so the zero parts are dropped and the 2 stands alone.
    struct Case {
        const char* what;
        int64_t value;
        int32_t pieces;
        uint32_t now, last;
        Shown shown;
        uint32_t pace;
    };
    // When the last number is long past, the first piece shows at once; otherwise it waits 300 ms,
    // plus the time by which the last one still lies ahead. With now 5000 and last 6000 that is
    // 1000 + 300 = 1300. Ticks are compared across the 32-bit wrap: last 10 is 26 ticks after now
    // 0xFFFFFFF0, giving 326, while last 0xFFFFFFF0 is 21 ticks before now 5, giving 300.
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
        // A start value that no case expects, so a pacing tick left unwritten fails the
        // comparison.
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
    // One client lives through the whole table, so rows build on one another: a walk started in
    // one row is stopped in a later one, and a lock set in one row is what later rows try to
    // release. Moving, adding or removing a row can change what the following rows should find.
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();

    // The check runs right after the row's frame was delivered. Rows with an empty check ask no
    // more than that the frame can be taken without trouble.
    struct Row {
        std::string what;
        std::string spec;
        std::function<void()> check;
    };
    // Holds the effect ids as they were just before the row's frame, so that `same` can show that
    // a message neither added nor removed an effect.
    std::vector<uint32_t> before;
    auto effects = [&] { return c.GetEffects().GetIds(); };
    auto same = [&] { EXPECT_EQ(effects(), before); };
    // The checks capture this by reference and it gets its value later, just before the rows run.
    // No frame is stepped between rows, so one tick serves for the whole table.
    uint32_t now = 0;
    // Effect ids remembered by one row so that a later row can show that the effect is gone.
    uint32_t weather = 0, attached = 0;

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
             // The message announces two entries and carries one, so it must have no effect at
             // all: the walk from two rows earlier goes on and nothing is queued.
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
             // Eleven entries are too many to be queued, but unlike the short message this one
             // still ends the walk.
             EXPECT_EQ(Performer(c, kNpcId)->GetPathLength(), 0u);
             EXPECT_EQ(Performer(c, kNpcId)->GetPendingActionCount(), 0u);
         }},
        {"actions face the target for actions 4-12",
         "{\"actions\": {\"object\": 512, \"entries\": [[3, 7, 1], [4, 7, 2], [12, 7, 3], [13, 7, 4]]}}",
         [&] {
             // The player stands at 480,300 and aims at the character at 640,300. Actions 4 and
             // 12, the two ends of the range, are turned towards it, while 3 and 13, just outside,
             // take the player's own direction 5 and not the 7 that was sent. Testing both sides
             // of both ends catches a range that is off by one.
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
             // The character's record names no object to aim at, so action 5, though inside the
             // turning range, keeps direction 3 from word 68.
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
             // The rows before this one expected 0 here, which shows that the mismatched and the
             // short record were dropped whole. Word 64 falls from 480 to 0 because words the spec
             // does not name arrive as zero and are copied as well, so later rows can't count on
             // the player's old position.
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
        // Effects.
        {"effect player, 4 bytes short",
         "{\"world_effect\": {\"kind\": 2, \"animation\": 30003, \"object\": 768, \"layer\": 6, \"loop\": 1}, "
         "\"cut\": 4}",
         same},
        {"effect player",
         "{\"world_effect\": {\"kind\": 2, \"animation\": 30003, \"object\": 768, \"layer\": 6, \"loop\": 1}}",
         [&] { EXPECT_EQ(EffectsOfClass(c, VX_CLASS_GROUND_EFFECT).size(), 1u); }},
        {"snow", "{\"world_effect\": {\"kind\": 3, \"weather\": 1}}",
         [&] {
             // The effect's id is kept for the next row, and the client has to report this same id
             // as its current weather.
             ASSERT_EQ(EffectsOfClass(c, VX_CLASS_EFFECT_SNOW).size(), 1u);
             weather = c.GetWeatherEffectId();
             EXPECT_EQ(weather, EffectsOfClass(c, VX_CLASS_EFFECT_SNOW)[0]);
         }},
        {"rain ends the snow", "{\"world_effect\": {\"kind\": 3, \"weather\": 2}}",
         [&] {
             // Weather is replaced and not added to: the snow's id no longer resolves, and the
             // rain is the one weather effect left.
             EXPECT_TRUE(EffectsOfClass(c, VX_CLASS_EFFECT_SNOW).empty());
             EXPECT_EQ(c.GetEffects().Find(weather), nullptr);
             ASSERT_EQ(EffectsOfClass(c, VX_CLASS_EFFECT_RAIN).size(), 1u);
             EXPECT_EQ(c.GetWeatherEffectId(), EffectsOfClass(c, VX_CLASS_EFFECT_RAIN)[0]);
         }},
        {"no weather", "{\"world_effect\": {\"kind\": 3, \"weather\": 7}}",
         [&] {
             // A weather number other than snow or rain starts nothing but still ends the current
             // weather, and the id goes back to 0.
             EXPECT_TRUE(EffectsOfClass(c, VX_CLASS_EFFECT_RAIN).empty());
             EXPECT_EQ(c.GetWeatherEffectId(), 0u);
         }},
        {"another kind", "{\"world_effect\": {\"kind\": 4, \"weather\": 1}}", same},
        {"skill effect, 4 bytes short",
         "{\"skill_effect\": {\"x\": 10, \"y\": 20, \"animation\": 30005, \"loops\": 2}, \"cut\": 4}", same},
        {"replace effect, 4 bytes short",
         "{\"replace_effect\": {\"object\": 512, \"animation\": 30003, \"loop\": -1}, \"cut\": 4}", same},
        {"skill effect", "{\"skill_effect\": {\"x\": 10, \"y\": 20, \"animation\": 30005, \"loops\": 2}}",
         [&] { EXPECT_EQ(EffectsOfClass(c, VX_CLASS_GROUND_EFFECT).size(), 2u); }},
        {"replace effect", "{\"replace_effect\": {\"object\": 512, \"animation\": 30003, \"loop\": -1}}",
         [&] {
             // This is the third ground effect, after those of the effect player and the skill
             // effect. Its id is kept because removing the player further down has to take the
             // effect along.
             attached = Performer(c, kPlayerId)->GetAttachedEffectId();
             EXPECT_NE(attached, 0u);
             EXPECT_NE(c.GetEffects().Find(attached), nullptr);
             EXPECT_EQ(EffectsOfClass(c, VX_CLASS_GROUND_EFFECT).size(), 3u);
         }},
        {"bubble", "{\"bubble\": {\"object\": 768, \"duration\": 800, \"text\": \"Hello\"}}",
         [&] { EXPECT_EQ(EffectsOfClass(c, VX_CLASS_BUBBLE_BOX).size(), 1u); }},
        {"bubble whose text ends with the body",
         "{\"bubble\": {\"object\": 768, \"duration\": 800, \"text\": \"Hey\", \"terminated\": false}}",
         [&] { EXPECT_EQ(EffectsOfClass(c, VX_CLASS_BUBBLE_BOX).size(), 2u); }},
        {"bubble without its duration", "{\"bubble\": {\"object\": 768, \"text\": \"\", \"terminated\": false}, \"cut\": 4}",
         same},
        // Numbers over heads: 100 life, pieces, modes, the 64-bit difference.
        {"numbers, short", "{\"numbers\": {\"object\": 768, \"value\": -10, \"pieces\": 3}, \"cut\": 2}", same},
        {"numbers in three pieces", "{\"numbers\": {\"object\": 768, \"value\": -10, \"pieces\": 3, \"style\": 1}}",
         [&] {
             // -10 splits into -3, -3 and -4, which read back as 3, 3 and 4 because the digits
             // carry no sign.
             std::vector<uint32_t> shown = EffectsOfClass(c, VX_CLASS_NUM_OVER_HEAD);
             ASSERT_EQ(shown.size(), 3u);
             const int64_t want[] = {3, 3, 4};
             for (size_t i = 0; i < 3; ++i) {
                 EXPECT_EQ(Digits(c, shown[i]), want[i]);
                 EXPECT_EQ(static_cast<VXNumOverHead*>(c.GetEffects().Find(shown[i]))->GetTintColour(),
                           VXClientEffects::NumberColour(-1, 0, 1));
             }
             // No number came shortly before, so the pieces start at once and the pacing moves on
             // by three steps of 300.
             EXPECT_EQ(c.GetNumberPaceTick(), now + 900);
         }},
        {"life difference 0 shows nothing", "{\"numbers\": {\"object\": 768, \"value\": 100, \"mode\": 1}}", same},
        {"life difference", "{\"numbers\": {\"object\": 768, \"value\": 70, \"mode\": 1}}",
         [&] {
             // Mode 1 compares the sent value with the stored life: 70 against 100 gives a
             // difference of 30. The three pieces from before are still alive, which makes this
             // the fourth number, at index 3.
             std::vector<uint32_t> shown = EffectsOfClass(c, VX_CLASS_NUM_OVER_HEAD);
             ASSERT_EQ(shown.size(), 4u);
             EXPECT_EQ(Digits(c, shown[3]), 30);
             // The pacing had been 900 ahead; a number in one piece brings it back.
             EXPECT_EQ(c.GetNumberPaceTick(), now); // one piece: the pacing is now
         }},
        {"number for the zone", "{\"numbers\": {\"object\": 900, \"value\": 5, \"pieces\": 1}}", same},
        // Selection, removal and the locked target.
        {"target, 4 bytes short", "{\"target\": {\"object\": 768}, \"cut\": 4}",
         [&] { EXPECT_EQ(c.GetLockedTarget(), 0u); }},
        {"target", "{\"target\": {\"object\": 768}}", [&] { EXPECT_EQ(c.GetLockedTarget(), kNpcId); }},
        {"state of another with word 6 = 0",
         "{\"record\": {\"id\": 262149, \"object\": 512, \"info\": {\"53\": 1, \"56\": 1, \"57\": 0}}}",
         [&] { EXPECT_EQ(c.GetLockedTarget(), kNpcId); }},
        {"state of the target with word 6 = 1",
         "{\"record\": {\"id\": 262149, \"object\": 768, \"info\": {\"53\": 1, \"56\": 1, \"57\": 1}}}",
         [&] { EXPECT_EQ(c.GetLockedTarget(), kNpcId); }},
        {"state of the target with word 6 = 0",
         "{\"record\": {\"id\": 262149, \"object\": 768, \"info\": {\"53\": 1, \"56\": 1, \"57\": 0}}}",
         [&] {
             // The lock is released when the state belongs to the locked object and its word 57 is
             // 0. The two rows before this one each meet one of these conditions and not the
             // other, and the lock held.
             EXPECT_EQ(c.GetLockedTarget(), 0u);
             EXPECT_EQ(Performer(c, kNpcId)->Words()[57], 0u);
         }},
        {"target again", "{\"target\": {\"object\": 512}}", [&] { EXPECT_EQ(c.GetLockedTarget(), kPlayerId); }},
        {"removing the local actor is refused", "{\"remove\": {\"object\": 256}}",
         [&] { EXPECT_EQ(c.GetLocalActor(), Performer(c, kActorId)); }},
        {"removing the zone is refused", "{\"remove\": {\"object\": 900}}",
         [&] { EXPECT_NE(c.GetZone(), nullptr); }},
        {"removing the locked target", "{\"remove\": {\"object\": 512}}",
         [&] {
             // The lock and the attached effect have to go with the object, since both would
             // otherwise refer to an id that no longer resolves.
             EXPECT_EQ(Performer(c, kPlayerId), nullptr);
             EXPECT_EQ(c.GetLockedTarget(), 0u);
             EXPECT_EQ(c.GetEffects().Find(attached), nullptr); // its attached effect went too
         }},
        {"state of a target gone with word 6 = 0",
         "{\"record\": {\"id\": 262149, \"object\": 512, \"info\": {\"57\": 0}}}",
         [&] { EXPECT_EQ(c.GetLockedTarget(), 0u); }},
        // Out of game nothing in-game acts.
        {"leave", "{\"leave\": {}}", [&] { EXPECT_FALSE(c.IsInGame()); }},
        {"bubble out of game", "{\"bubble\": {\"object\": 768, \"duration\": 800, \"text\": \"x\"}}", same},
        {"snow out of game", "{\"world_effect\": {\"kind\": 3, \"weather\": 1}}", same},
    };

    // The three world frames come first, so the frame of row i is found at index 3 + i.
    std::vector<std::string> specs = WorldSpecs();
    for (const Row& row : rows)
        specs.push_back(row.spec);
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-rows", specs);
    // The loops below index the frames by the specs, so a failed build has to stop the test here.
    ASSERT_EQ(frames.size(), specs.size());
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    // The row checks use the performers without testing for null, so the world has to be in place
    // before the first row.
    ASSERT_TRUE(c.IsInGame());
    ASSERT_NE(Performer(c, kPlayerId), nullptr);
    ASSERT_NE(Performer(c, kNpcId), nullptr);
    // The map pieces around the view load one a frame; paths are planned over loaded ones.
    h.Frames(40);
    now = h.clock.TickCount();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        // Taken anew for each row, because earlier rows have added and ended effects.
        before = effects();
        Deliver(c, frames[3 + i]);
        rows[i].check();
    }
}

// Life and magic differences are taken in 64 bits and held at the 32-bit limits.
TEST(ClientInGameDispatch, NumberDifferencesDoNotWrap) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    std::vector<std::string> specs = WorldSpecs();
    specs.push_back("{\"numbers\": {\"object\": 768, \"value\": 2147483647, \"mode\": 1}}");
    specs.push_back("{\"numbers\": {\"object\": 768, \"value\": -2147483648, \"mode\": 2}}");
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-numbers", specs);
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    // The words are set directly after the world frames, just before the number frames that are
    // compared with them. 2147483647 - (-2147483648) is 4294967295, which is -1 in 32 bits and has
    // to be held at 2147483647 instead. For magic, -2147483648 - 1 would wrap to 2147483647 and
    // look like a gain, so a wrapping version would show a second number.
    Performer(c, kNpcId)->Words()[58] = 0x80000000u; // life INT32_MIN
    Performer(c, kNpcId)->Words()[60] = 1;           // magic 1
    Deliver(c, frames[3]);
    Deliver(c, frames[4]);
    std::vector<uint32_t> shown = EffectsOfClass(c, VX_CLASS_NUM_OVER_HEAD);
    // The first is INT32_MAX (not -1); the second, a magic loss below 1, is not shown (mode 2).
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Digits(c, shown[0]), INT32_MAX);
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
    // With 80 bytes cut off, this line must not reach the script; that is why three chat frames
    // add two events.
    specs.push_back("{\"chat\": {\"sender\": 512, \"channel\": 4, \"name\": \"Bo\"}, \"cut\": 80}");
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-chat-in", specs);
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    // Entering the world may have queued events already, so the chat events are counted and
    // indexed from this point.
    const size_t queued = c.GetQueuedEventCount();
    for (size_t i = 3; i < frames.size(); ++i)
        Deliver(c, frames[i]);
    ASSERT_EQ(c.GetQueuedEventCount(), queued + 2);
    struct Want {
        int32_t channel, sender;
        std::u16string name, text;
    };
    // The sender 256 is the local actor and becomes 0, while 512 is passed on unchanged. The angle
    // brackets reach the script as they were sent.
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

// Chat lines out (request 5): escaped on the wire, checked by the server's own decoder; the
// bubble shows only over a line that was sent, and a line said again at once waits its turn.
TEST(ClientInGameDispatch, ChatRequestsSendAndShowOnlyWhatWentOut) {
    // The server gets one connection with an empty list of steps, so it sends nothing by script;
    // the world frames are handed to the client directly.
    GameServer server;
    ASSERT_TRUE(server.Start("client-dispatch-chat-out", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    // Each call first moves the clock and sends what an earlier request left waiting, and then
    // makes its own request. A bubble counted after a call can therefore belong to the line before
    // it.
    auto request = [&](std::vector<std::u16string> params) {
        h.clock.Advance(600); // past the repeat window: what waited goes out, as the frame sends it
        c.SendHeldFrames();
        VXEvent* event = ChatRequest(std::move(params));
        c.OnScriptRequest(event);
        delete event;
    };
    auto bubbles = [&] { return EffectsOfClass(c, VX_CLASS_BUBBLE_BOX).size(); };

    // The connection is already open at this point, so it is the absent actor that keeps this line
    // back.
    request({u"1", u"2", u"before the world"}); // no local actor: nothing
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-chat-out-frames", WorldSpecs());
    for (const auto& f : frames)
        Deliver(c, f);
    ASSERT_NE(c.GetLocalActor(), nullptr);

    // Neither of these two may produce a bubble or a frame; the count of lines at the end would
    // show either one.
    request({u"1", u"2"});        // no text parameter
    request({u"1", u"2", u""});   // empty text
    EXPECT_EQ(bubbles(), 0u);
    request({u"12", u"-3", u"a<b>c"});
    EXPECT_EQ(bubbles(), 1u);
    // The same line at once again waits for the repeat window, and shows once it went out.
    VXEvent* again = ChatRequest({u"12", u"-3", u"a<b>c"});
    // Handed in directly and not through `request`, whose clock step would carry it past the
    // repeat window.
    c.OnScriptRequest(again);
    delete again;
    EXPECT_EQ(bubbles(), 1u);
    request({u"", u"", u"x"});   // one character: a frame of 110 bytes
    EXPECT_EQ(bubbles(), 2u);    // the line said again went out; this one waits its turn
    // This call sends the waiting "x", which makes three bubbles. The next call sends this long
    // line and makes four.
    request({u"0", u"0", std::u16string(8138, u'y')}); // the longest line
    // The bracket takes two characters once escaped: 8137 + 2 = 8139, one more than the longest
    // line. The limit therefore applies to the escaped text and not to what was typed.
    request({u"0", u"0", std::u16string(8137, u'z') + u"<"}); // escapes to 8,139: not sent
    request({u"0", u"0", std::u16string(9000, u'w')});
    // The four are the bracketed line twice, the "x" and the line of 8138 characters; the two that
    // were too long left no bubble.
    EXPECT_EQ(bubbles(), 4u);
    // A name that fills its 32 units is sent terminated inside the slot (31 of them).
    for (uint32_t w = 2; w <= 17; ++w)
        c.GetLocalActor()->Words()[w] = 0x00420042u;
    // Sixteen words of two 16-bit units each fill the name and leave no zero to end it, so the
    // reader of the name has to stop at the slot's size by itself.
    request({u"0", u"0", u"named"});

    // Only the chat lines count: the world's state frames may go out beside them.
    auto lines = [&] {
        std::vector<ServerEvent> out;
        for (const ServerEvent& e : FramesSeen(server))
            if (e.id == 0x20000)
                out.push_back(e);
        return out;
    };
    // The predicate ignores the event it is given and counts the lines afresh, since what matters
    // is the total.
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return lines().size() >= 5; }));
    // A few more frames before the final count give an unwanted line, such as one of those too
    // long, a chance to turn up.
    h.Frames(3);
    std::vector<ServerEvent> seen = lines();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[4].json.find("\"name\": \"" + std::string(31, 'B') + "\", \"text\": \"named\""), std::string::npos)
        << seen[4].json;
    // The last line carries the name made of B's, so it has to go before the loop below, which
    // expects the name "A".
    seen.pop_back();
    EXPECT_EQ(seen[1].body, seen[0].body) << "the line said again";
    // With the repeated line removed, the indexes 0, 1 and 2 stand for the bracketed line, the "x"
    // and the longest line.
    seen.erase(seen.begin() + 1);
    for (const ServerEvent& f : seen) {
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(f.id, 0x20000);
        EXPECT_EQ(f.channel, 3);
        EXPECT_EQ(f.json.find("\"error\""), std::string::npos) << f.json;
        EXPECT_NE(f.json.find("\"actor\": 256, "), std::string::npos) << f.json;
        EXPECT_NE(f.json.find("\"name\": \"A\""), std::string::npos) << f.json;
    }
    // -3 travels as an unsigned 32-bit word: 4294967296 - 3 = 4294967293.
    EXPECT_NE(seen[0].json.find("\"first\": 12, \"second\": 4294967293"), std::string::npos) << seen[0].json;
    // After C++ and JSON escaping are taken off, the text is a\[b\]c: "<" is sent as a backslash
    // and "[", and ">" as a backslash and "]".
    EXPECT_NE(seen[0].json.find("\"text\": \"a\\\\[b\\\\]c\""), std::string::npos) << seen[0].json;
    // One character is two bytes, which leaves 108 bytes for the rest of the frame.
    EXPECT_EQ(seen[1].length, 110);
    // Empty number parameters are read as 0.
    EXPECT_NE(seen[1].json.find("\"first\": 0, \"second\": 0, "), std::string::npos) << seen[1].json;
    // The longest line needs 8138 * 2 = 16276 bytes, and with the same 108 it comes to 16384.
    EXPECT_EQ(seen[2].length, 16384);
}

// Over the wire: the world server enters the client and sends in-game rows in a compressed
// batch; the client's chat line comes back decoded by the server.
TEST(ClientInGameDispatch, RowsInABatchAndChatOverTheWire) {
    // The specs that other tests hand over directly are used here as send steps of the server, so
    // the frames pass through the real connection.
    std::vector<std::string> world = WorldSpecs();
    std::string steps;
    for (const std::string& spec : world)
        steps += "{\"send\": " + spec + "}, ";
    // The batch follows the world steps because the bubble and the number need the character to be
    // present. Each step before it ends in a comma, so this one has to be the last.
    steps += "{\"send\": {\"batch\": {\"compressed\": true, \"messages\": ["
             "{\"world_effect\": {\"kind\": 3, \"weather\": 2}}, "
             "{\"bubble\": {\"object\": 768, \"duration\": 900, \"text\": \"Hi there\"}}, "
             "{\"numbers\": {\"object\": 768, \"value\": 2, \"pieces\": 4}}, "
             "{\"chat\": {\"sender\": 768, \"channel\": 1, \"name\": \"Npc\", \"text\": \"Welcome\"}}]}}}";
    GameServer server;
    ASSERT_TRUE(server.Start("client-dispatch-wire", "{\"connections\": [[" + steps + "]]}"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    // The number stands behind the rain and the bubble in the batch, so once it is there the
    // checks below can expect those two as well.
    ASSERT_TRUE(h.StepUntil([&] { return !EffectsOfClass(c, VX_CLASS_NUM_OVER_HEAD).empty(); }));
    EXPECT_EQ(EffectsOfClass(c, VX_CLASS_EFFECT_RAIN).size(), 1u);
    EXPECT_EQ(EffectsOfClass(c, VX_CLASS_BUBBLE_BOX).size(), 1u);
    // 2 in four pieces has a quotient of 0, so what is shown is the remainder, 2, as one number.
    EXPECT_EQ(Digits(c, EffectsOfClass(c, VX_CLASS_NUM_OVER_HEAD)[0]), 2);

    VXEvent* line = ChatRequest({u"7", u"0", u"Thanks"});
    c.OnScriptRequest(line);
    delete line;
    // The state frames of the world go out beside it; the chat line is the one 0x20000.
    auto chat = [](const ServerEvent& e) { return e.event == "frame" && e.id == 0x20000; };
    ASSERT_TRUE(server.WaitFor(chat));
    std::vector<ServerEvent> lines;
    for (const ServerEvent& e : server.Events())
        if (chat(e))
            lines.push_back(e);
    // The wait ends at the first chat line; this makes sure that one request did not send it
    // twice.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, 3);
    EXPECT_NE(lines[0].json.find("\"decoded\": {\"actor\": 256, \"first\": 7, \"second\": 0, \"name\": \"A\", "
                                 "\"text\": \"Thanks\"}"),
              std::string::npos)
        << lines[0].json;
}

// 0x45004 stops the cooldowns of the local player's grid slots holding the skill, and nothing for
// another player or a short body.
TEST(ClientInGameDispatch, CooldownStopsOnlyForTheLocalPlayer) {
    // The page gets two grid items with the control ids that the test looks up below. Both are
    // needed: one holds the skill that is stopped, and the other shows that its neighbour is left
    // alone.
    InstallationSpec spec = Spec();
    spec.pages[1] = vxtest::TinyLogonPage() + "\tGridItem:30031;500,10,32,32;Attr:3;\n"
                                              "\tGridItem:30032;540,10,32,32;Attr:3;\n";
    ClientHarness h(spec);
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    h.Frame(); // the first frame opens page 1
    auto* holding = dynamic_cast<VXGridItemControl*>(h.UI().FindControl(30031));
    auto* other = dynamic_cast<VXGridItemControl*>(h.UI().FindControl(30032));
    // The casts give null if a control is absent or of another kind, so this has to hold before
    // the item ids are set.
    ASSERT_TRUE(holding && other);
    // The messages name skill 12, so only this slot may be stopped; the one with 13 has to go on
    // cooling in every step.
    holding->itemId = 12;
    other->itemId = 13;
    std::vector<std::string> specs = WorldSpecs();
    // The three frames differ from one another in one respect at a time: cut short, meant for
    // another player, and valid for the local one. Their order has to match the steps table below.
    specs.push_back("{\"stop_cooldown\": {\"player\": 256, \"skill\": 12}, \"cut\": 4}");
    specs.push_back("{\"stop_cooldown\": {\"player\": 512, \"skill\": 12}}");
    specs.push_back("{\"stop_cooldown\": {\"player\": 256, \"skill\": 12}}");
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-cooldown", specs);
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    const struct {
        const char* what;
        bool cooling;
    } steps[] = {{"short", true}, {"another player", true}, {"the local player", false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(steps[i].what);
        // Both cooldowns are started again in each step, so a step does not depend on what the one
        // before it stopped.
        holding->StartCooldown(2, 5000, 0);
        other->StartCooldown(1, 1500, 0);
        Deliver(c, frames[3 + i]);
        EXPECT_EQ(holding->IsCooling(), steps[i].cooling);
        EXPECT_TRUE(other->IsCooling());
    }
}

// What the demo world sends when a player falls (its state: posture 3, not active; then the
// fallen action) shows the local actor and another player lying in action 13 until their
// standing state comes.
TEST(ClientInGameDispatch, AFallenPlayerLiesInTheFallenActionUntilItStands) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    // The nine frames are three for the world, two falling states, two fallen actions and two
    // standing states. Indexes 3 to 6 therefore bring both players down, and 7 and 8 let them
    // stand. The local actor and the other player get the same messages, so a difference in how
    // the two are handled would show.
    std::vector<std::string> specs = WorldSpecs();
    for (uint32_t who : {kActorId, kPlayerId})
        specs.push_back("{\"record\": {\"id\": 262149, \"column\": 0, \"object\": " + std::to_string(who) +
                        ", \"info\": " + Info({{53, 3}, {56, 1}, {57, 0}}) + "}}");
    for (uint32_t who : {kActorId, kPlayerId})
        specs.push_back("{\"actions\": {\"object\": " + std::to_string(who) + ", \"entries\": [[13, 1, 1]]}}");
    for (uint32_t who : {kActorId, kPlayerId})
        specs.push_back("{\"record\": {\"id\": 262149, \"column\": 0, \"object\": " + std::to_string(who) +
                        ", \"info\": " + Info({{53, 1}, {56, 1}, {57, 1}}) + "}}");
    std::vector<std::vector<uint8_t>> frames = PythonFrames("client-dispatch-fallen", specs);
    ASSERT_EQ(frames.size(), 9u);
    for (size_t i = 0; i < 3; ++i)
        Deliver(c, frames[i]);
    ASSERT_TRUE(c.IsInGame());
    h.Frame();
    // The -1 stays in place if GetAction writes nothing, and then matches neither standing nor
    // lying.
    auto action = [&](uint32_t id) {
        int32_t a = -1;
        Performer(c, id)->GetAction(&a);
        return a;
    };
    // Both stand before the fall, so the lying action found later must come from the frames
    // delivered next.
    for (uint32_t id : {kActorId, kPlayerId})
        EXPECT_EQ(action(id), int32_t(VX_ACTION_STAND)) << id;

    for (size_t i = 3; i < 7; ++i)
        Deliver(c, frames[i]);
    // Long after the fallen action's one play, both still lie.
    for (int n = 0; n < 120; ++n)
        h.Frame();
    for (uint32_t id : {kActorId, kPlayerId}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(action(id), int32_t(VX_ACTION_DIE));
        // Starts at 1, so the 0 expected below has to be written by IsActive itself.
        uint32_t active = 1;
        Performer(c, id)->IsActive(&active);
        EXPECT_EQ(active, 0u);
    }

    // No further action is sent here: the state with word 53 at 1 and word 57 at 1 has to end the
    // lying by itself.
    for (size_t i = 7; i < 9; ++i)
        Deliver(c, frames[i]);
    h.Frame();
    h.Frame();
    for (uint32_t id : {kActorId, kPlayerId})
        EXPECT_EQ(action(id), int32_t(VX_ACTION_STAND)) << id;
}
