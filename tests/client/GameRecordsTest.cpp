// Game records against the fake world server's own codec (tests/servers/game_records.py, written
// from the wire table): every record both ways on both classes, and the records that must be
// dropped or refused.
#include "client/net/VXGameRecords.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "tests/client/GameServer.h"
#include "tests/client/RecordVectors.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vector = vxtest::RecordVector;

// The first call runs the Python server script and parses its output. Later calls in the same
// process return that same list, so both tests over it see identical vectors.
const std::vector<Vector>& PythonVectors() { return vxtest::PythonRecordVectors(); }

// Any column other than VX_REC_PLAYER yields a VXNPC, so callers pass only the two column
// constants.
std::unique_ptr<VXRecordPerformer> Make(int column) {
    if (column == VX_REC_PLAYER)
        return std::make_unique<VXActor>();
    return std::make_unique<VXNPC>();
}

// A frame of id with a body of the given words.
std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint32_t>& body) {
    // The length written to the header counts the header as well as the body, so two body words
    // make it VX_NET_HEADER_SIZE + 8. The faulty cases below rewrite that field at offset 4.
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + 4 * body.size());
    VXNetWriteHeader(frame.data(), uint32_t(frame.size()), VX_NET_CHANNEL_GAME, id);
    for (size_t i = 0; i < body.size(); ++i)
        VXStoreLE32(frame.data() + VX_NET_HEADER_SIZE + 4 * i, body[i]);
    return frame;
}

// Builds the smallest complete body the table allows for id: word 0 names the object, word 1 the
// class when the row is typed, and the rest hold fill. The id must have a row, because the lookup
// result is used unchecked. A class without the record gets the length of column 0.
std::vector<uint32_t> Body(uint32_t id, int column, uint32_t objectId, uint32_t fill) {
    const VXGameRecordRow* row = VXFindGameRecord(id);
    std::vector<uint32_t> body(row->bodyWords[column] ? row->bodyWords[column] : row->bodyWords[0], fill);
    body[0] = objectId;
    if (row->typed)
        body[1] = uint32_t(column);
    return body;
}

TEST(GameRecords, EveryPythonRecordParsesIntoItsWords) {
    ASSERT_EQ(PythonVectors().size(), 44u);
    for (const Vector& v : PythonVectors()) {
        SCOPED_TRACE(testing::Message() << std::hex << v.id << " column " << v.column);
        auto performer = Make(v.column);
        // A performer in posture 3 ignores position records, as
        // PositionFollowsTheClassRulesAndStopsInState3 shows, so the posture is set to one that
        // lets the move through.
        if (v.id == VX_REC_POSITION)
            performer->Words()[VXInfo::kPosture] = 0;
        performer->SetId(v.object);
        // The untouched words must stay as they were: fill them with a marker first.
        std::vector<uint32_t> before(performer->Words(), performer->Words() + performer->WordCount());
        // The last argument is 1 because a full record parsed with 0 keeps the old words 63 to 69,
        // and the comparison below would then miss the values the vector expects there.
        ASSERT_EQ(VXParseObjectRecord(performer.get(), v.frame.data(), v.frame.size(), 1), VX_OK);
        // Starting from a copy of the old words means that any word the vector does not list must
        // come out unchanged. A stray write fails the test just as a missing one does.
        std::vector<uint32_t> expected = before;
        for (auto [word, value] : v.info)
            expected[word] = value;
        std::vector<uint32_t> after(performer->Words(), performer->Words() + performer->WordCount());
        EXPECT_EQ(after, expected);
    }
}

TEST(GameRecords, EverySentRecordSerialisesAsPythonCodesIt) {
    for (const Vector& v : PythonVectors()) {
        SCOPED_TRACE(testing::Message() << std::hex << v.id << " column " << v.column);
        VXSimulationObjectManager objects;
        ASSERT_EQ(objects.Init(), VX_OK);
        auto owned = Make(v.column);
        // The plain pointer is taken before release() empties the unique_ptr, since the words are
        // still filled through it.
        VXRecordPerformer* performer = owned.get();
        performer->SetId(v.object);
        for (auto [word, value] : v.info)
            performer->Words()[word] = value;
        ASSERT_EQ(objects.Add(owned.release()), VX_OK);
        // The 0xEE filler makes writes visible: a refused record must leave the first byte alone,
        // and a sent one must not touch the byte just past its reported length.
        std::vector<uint8_t> frame(1024, 0xEE);
        uint32_t length = 0;
        VXResult result = VXSerializeGameMessage(objects, v.object, frame.data(), frame.size(), v.id, &length);
        // Some records only ever arrive at the client. For those the vector has sent false, and
        // the serialiser must refuse them although the object exists and the buffer is large
        // enough.
        if (!v.sent) {
            EXPECT_EQ(result, VX_E_BAD_ARG);
            EXPECT_EQ(frame[0], 0xEE);
            continue;
        }
        ASSERT_EQ(result, VX_OK);
        ASSERT_EQ(length, v.frame.size());
        // Same header words but the checksums, which the sender fills.
        EXPECT_TRUE(std::equal(v.frame.begin(), v.frame.begin() + 20, frame.begin()));
        EXPECT_EQ(VXLoadLE32(frame.data() + 20), 0u);
        EXPECT_TRUE(std::equal(v.frame.begin() + VX_NET_HEADER_SIZE, v.frame.end(), frame.begin() + VX_NET_HEADER_SIZE));
        EXPECT_EQ(frame[length], 0xEE);
    }
}

// Fixes the total sizes, header included, and the two other refusals: an unknown object gives
// VX_E_NOT_FOUND, and a capacity of 443, one byte less than the record needs, gives VX_E_RANGE.
// The player and the non-player share one manager, so the object id has to pick the right one.
TEST(GameRecords, LocalPlayersFullRecordIs444Bytes) {
    VXSimulationObjectManager objects;
    ASSERT_EQ(objects.Init(), VX_OK);
    auto* npc = new VXNPC;
    npc->SetId(8);
    ASSERT_EQ(objects.Add(npc), VX_OK);
    auto* actor = new VXActor;
    actor->SetId(7);
    ASSERT_EQ(objects.Add(actor), VX_OK);
    std::vector<uint8_t> frame(1024);
    uint32_t length = 0;
    ASSERT_EQ(VXSerializeGameMessage(objects, 7, frame.data(), frame.size(), VX_REC_FULL, &length), VX_OK);
    EXPECT_EQ(length, 444u);
    ASSERT_EQ(VXSerializeGameMessage(objects, 8, frame.data(), frame.size(), VX_REC_PROFILE, &length), VX_OK);
    EXPECT_EQ(length, 212u);
    EXPECT_EQ(VXSerializeGameMessage(objects, 9, frame.data(), frame.size(), VX_REC_FULL, &length), VX_E_NOT_FOUND);
    EXPECT_EQ(VXSerializeGameMessage(objects, 7, frame.data(), 443, VX_REC_FULL, &length), VX_E_RANGE);
}

// Each pair names an object that is present and a buffer with ample room, so the refusal can come
// only from the record id or the object's class. The whole buffer is compared, not just its first
// byte, to catch a header written before the check.
TEST(GameRecords, SerialisingWhatCannotBeSentWritesNothing) {
    VXSimulationObjectManager objects;
    ASSERT_EQ(objects.Init(), VX_OK);
    auto* npc = new VXNPC;
    npc->SetId(8);
    ASSERT_EQ(objects.Add(npc), VX_OK);
    auto* plain = new VXNonPerformer;
    plain->SetId(9);
    ASSERT_EQ(objects.Add(plain), VX_OK);
    auto* actor = new VXActor;
    actor->SetId(7);
    ASSERT_EQ(objects.Add(actor), VX_OK);
    struct Case {
        uint32_t object, id;
    } cases[] = {{8, 0x40004}, {8, 0x40017}, {8, 0x400012}, {9, VX_REC_FULL}, {7, VX_REC_GROUP},
                 {7, VX_REC_TAIL}, {7, 0x40006}, {7, 0x40010}};
    for (const Case& c : cases) {
        std::vector<uint8_t> frame(1024, 0xEE);
        EXPECT_EQ(VXSerializeGameMessage(objects, c.object, frame.data(), frame.size(), c.id), VX_E_BAD_ARG)
            << std::hex << c.id;
        EXPECT_EQ(frame, std::vector<uint8_t>(1024, 0xEE));
    }
}

// The counter is at file scope because the hook is a plain function that cannot capture a local
// variable.
int gBuffCalls = 0;
void CountBuffs(void*, VXPerformer*) { ++gBuffCalls; }

// Installs the counting hook for one test. The destructor removes it even when an ASSERT leaves
// the test early; otherwise later tests in the process would still call it.
struct BuffHookScope {
    BuffHookScope() {
        gBuffCalls = 0;
        VXSetBuffRefreshHook(&CountBuffs, nullptr);
    }
    ~BuffHookScope() { VXSetBuffRefreshHook(nullptr, nullptr); }
};

TEST(GameRecords, FaultyRecordsChangeNothing) {
    constexpr uint32_t kId = 77;
    struct Case {
        const char* what;
        int column;
        std::vector<uint8_t> frame;
    };
    std::vector<Case> cases;
    // The comma expression fills count before each comparison, so the initial 0 is never what n is
    // compared with.
    for (size_t n = 0, count = 0; n < (VXGameRecordRows(&count), count); ++n) {
        const VXGameRecordRow& row = VXGameRecordRows(nullptr)[n];
        // Four bytes short, on each class that has the record.
        for (int column : {VX_REC_PLAYER, VX_REC_NPC}) {
            // A body length of 0 in a column means that class does not have the record.
            if (!row.bodyWords[column])
                continue;
            auto frame = Frame(row.id, Body(row.id, column, kId, 0x11));
            frame.erase(frame.end() - 4, frame.end());
            // The header length is lowered along with the buffer so that the two agree. Only the
            // table's body length can then reveal the missing word.
            VXStoreLE32(frame.data() + 4, uint32_t(frame.size()));
            cases.push_back({"short", column, frame});
            // The same body inside a larger buffer: the header's length bounds it, not the
            // buffer's size.
            auto inside = Frame(row.id, Body(row.id, column, kId, 0x11));
            VXStoreLE32(inside.data() + 4, uint32_t(inside.size() - 4));
            cases.push_back({"short by its header", column, inside});
            // A header that claims more than the buffer holds.
            auto beyond = Frame(row.id, Body(row.id, column, kId, 0x11));
            VXStoreLE32(beyond.data() + 4, uint32_t(beyond.size() + 4));
            cases.push_back({"header beyond the buffer", column, beyond});
            if (row.typed) {
                auto body = Body(row.id, column, kId, 0x11);
                // The columns are 0 and 1, so 1 - column names the other class; the 2 that follows
                // names neither.
                body[1] = uint32_t(1 - column);
                cases.push_back({"type mismatch", column, Frame(row.id, body)});
                body[1] = 2;
                cases.push_back({"type 2", column, Frame(row.id, body)});
            }
        }
        if (!row.bodyWords[VX_REC_NPC])
            cases.push_back({"players only on a non-player", VX_REC_NPC, Frame(row.id, Body(row.id, VX_REC_PLAYER, kId, 0x11))});
    }
    // These two records carry the object id a second time, in body word 2. Here word 0 says 77 and
    // word 2 says 78, and the disagreement must reject the record.
    for (uint32_t id : {VX_REC_FULL, VX_REC_HEAD})
        for (int column : {VX_REC_PLAYER, VX_REC_NPC}) {
            auto body = Body(id, column, kId, 0x11);
            body[2] = kId + 1;
            cases.push_back({"record id not the body's", column, Frame(id, body)});
        }
    // The words are given by hand because this id has no row, and Body would have nothing to take
    // a length from.
    cases.push_back({"no record", VX_REC_PLAYER, Frame(0x40006, {kId, 1, 2, 3})});
    cases.push_back({"no header", VX_REC_PLAYER, std::vector<uint8_t>(20, 0)});
    auto tiny = Frame(VX_REC_LIFE, Body(VX_REC_LIFE, VX_REC_PLAYER, kId, 0x11));
    // The buffer is complete and only the length field is too small. Subtracting the header size
    // from 20 in unsigned arithmetic would wrap to a huge body length, so the check has to come
    // first.
    VXStoreLE32(tiny.data() + 4, 20);
    cases.push_back({"header length below the header", VX_REC_PLAYER, tiny});

    BuffHookScope hook;
    for (const Case& c : cases) {
        auto performer = Make(c.column);
        performer->SetId(kId);
        std::vector<uint32_t> before(performer->Words(), performer->Words() + performer->WordCount());
        // The failure message prints the record id from offset 12, which needs at least 16 bytes
        // in the frame.
        EXPECT_EQ(VXParseObjectRecord(performer.get(), c.frame.data(), c.frame.size(), 1), VX_E_DATA)
            << c.what << " " << std::hex << (c.frame.size() >= 16 ? VXLoadLE32(c.frame.data() + 12) : 0);
        std::vector<uint32_t> after(performer->Words(), performer->Words() + performer->WordCount());
        EXPECT_EQ(after, before) << c.what;
        EXPECT_EQ(performer->GetId(), kId);
    }
    // A rejected record must not announce a change either, so no case may have reached the hook.
    EXPECT_EQ(gBuffCalls, 0);
}

TEST(GameRecords, ObjectsWithoutARecordTakeNone) {
    auto frame = Frame(VX_REC_FULL, Body(VX_REC_FULL, VX_REC_PLAYER, 5, 0));
    // Sets body word 2 to the same id as word 0. The frame is then a valid player record, and each
    // rejection below is due to the object it is given to.
    frame[VX_NET_HEADER_SIZE + 8] = 5;
    VXNonPerformer plain;
    VXSimulationObject base;
    VXPerformer bare;
    EXPECT_EQ(VXParseObjectRecord(&plain, frame.data(), frame.size(), 1), VX_E_DATA);
    EXPECT_EQ(VXParseObjectRecord(&base, frame.data(), frame.size(), 1), VX_E_DATA);
    EXPECT_EQ(VXParseObjectRecord(&bare, frame.data(), frame.size(), 1), VX_E_DATA);
    EXPECT_EQ(VXParseObjectRecord(nullptr, frame.data(), frame.size(), 1), VX_E_DATA);
    EXPECT_EQ(plain.GetId(), 0u);
}

// Info word w comes from body word w + 2. With w = 63, a refresh (fresh 0) keeps the preset 1063,
// while a fresh parse stores body word 65, which is 5065. The 104 body words therefore end at info
// word 101.
TEST(GameRecords, RefreshOfTheFullRecordKeepsThePosition) {
    for (uint32_t fresh : {0u, 1u}) {
        VXActor actor;
        actor.SetId(5);
        for (uint32_t w = 63; w <= 69; ++w)
            actor.Words()[w] = 1000 + w;
        std::vector<uint32_t> body(104);
        body[0] = 5;
        body[1] = 0;
        for (uint32_t w = 2; w < 104; ++w)
            body[w] = 5000 + w;
        body[2] = 5;
        auto frame = Frame(VX_REC_FULL, body);
        ASSERT_EQ(VXParseObjectRecord(&actor, frame.data(), frame.size(), fresh), VX_OK);
        for (uint32_t w = 1; w <= 101; ++w) {
            bool kept = !fresh && w >= 63 && w <= 69;
            EXPECT_EQ(actor.Words()[w], kept ? 1000 + w : 5000 + w + 2) << w << " fresh " << fresh;
        }
        EXPECT_EQ(actor.Words()[0], 5u);
        EXPECT_EQ(actor.GetType(), VX_OBJECT_PLAYER);
    }
}

TEST(GameRecords, StateRecordRebuildsBuffsOnlyWhenTheStateChanges) {
    BuffHookScope hook;
    VXNPC npc;
    npc.SetId(3);
    npc.Words()[VXInfo::kPosture] = 2;
    // Body word 2 repeats the posture of 2 already set, so the hook stays silent although word 102
    // is still updated to 9. The next frame brings 4 and triggers one call.
    auto same = Frame(VX_REC_STATE, {3, 9, 2, 0, 0, 0, 0});
    ASSERT_EQ(VXParseObjectRecord(&npc, same.data(), same.size(), 0), VX_OK);
    EXPECT_EQ(gBuffCalls, 0);
    EXPECT_EQ(npc.Words()[102], 9u);
    auto changed = Frame(VX_REC_STATE, {3, 9, 4, 0, 0, 0, 0});
    ASSERT_EQ(VXParseObjectRecord(&npc, changed.data(), changed.size(), 0), VX_OK);
    EXPECT_EQ(gBuffCalls, 1);
    // A buffs record calls the hook by itself, with no change of state needed.
    auto buffs = Frame(VX_REC_BUFFS, Body(VX_REC_BUFFS, VX_REC_NPC, 3, 6));
    ASSERT_EQ(VXParseObjectRecord(&npc, buffs.data(), buffs.size(), 0), VX_OK);
    EXPECT_EQ(gBuffCalls, 2);
    EXPECT_EQ(npc.Words()[431], 6u);
}

// A record that is not applied still parses as VX_OK. The inactive actor shows the split between
// the two effects: it moves from (10, 20) to (300, 400) but keeps direction 0, whereas an inactive
// non-player also turns.
TEST(GameRecords, PositionFollowsTheClassRulesAndStopsInState3) {
    struct Case {
        const char* what;
        int column;
        uint32_t posture, active;
        bool moves, turns;
    } cases[] = {
        {"active actor", VX_REC_PLAYER, 1, 1, true, true},
        {"inactive actor", VX_REC_PLAYER, 1, 0, true, false},
        {"inactive npc", VX_REC_NPC, 1, 0, true, true},
        {"dead actor", VX_REC_PLAYER, 3, 1, false, false},
        {"dead npc", VX_REC_NPC, 3, 1, false, false},
    };
    for (const Case& c : cases) {
        auto performer = Make(c.column);
        performer->SetId(4);
        performer->Words()[VXInfo::kPosture] = c.posture;
        performer->Words()[VXInfo::kActive] = c.active;
        performer->SetMapPosition(10, 20);
        performer->Words()[VXInfo::kDirection] = 0;
        auto frame = Frame(VX_REC_POSITION, {4, 300, 400, 5});
        ASSERT_EQ(VXParseObjectRecord(performer.get(), frame.data(), frame.size(), 0), VX_OK);
        int32_t x = 0, y = 0, d = 0;
        performer->GetMapPosition(&x, &y);
        performer->GetDirection(&d);
        EXPECT_EQ(x, c.moves ? 300 : 10) << c.what;
        EXPECT_EQ(y, c.moves ? 400 : 20) << c.what;
        EXPECT_EQ(d, c.turns ? 5 : 0) << c.what;
    }
}

// The same record lands at a different place in each class: words 699 to 748 of a player and 507
// to 556 of a non-player, 50 words either way. Word 749 staying 0 shows that the run stops there.
TEST(GameRecords, WideRecordFollowsTheClass) {
    VXActor actor;
    actor.SetId(1);
    auto body = Body(VX_REC_WIDE, VX_REC_PLAYER, 1, 0x42);
    auto frame = Frame(VX_REC_WIDE, body);
    ASSERT_EQ(VXParseObjectRecord(&actor, frame.data(), frame.size(), 1), VX_OK);
    EXPECT_EQ(actor.Words()[699], 0x42u);
    EXPECT_EQ(actor.Words()[748], 0x42u);
    EXPECT_EQ(actor.Words()[749], 0u);
    VXNPC npc;
    npc.SetId(1);
    auto npcFrame = Frame(VX_REC_WIDE, Body(VX_REC_WIDE, VX_REC_NPC, 1, 0x43));
    ASSERT_EQ(VXParseObjectRecord(&npc, npcFrame.data(), npcFrame.size(), 1), VX_OK);
    EXPECT_EQ(npc.Words()[507], 0x43u);
    EXPECT_EQ(npc.Words()[556], 0x43u);
    EXPECT_EQ(npc.GetType(), VX_OBJECT_NPC);
}

// Guards the table itself: a run past bodyWords would read beyond the checked body, and one past
// the record would write beyond the object's words. The ends are exclusive, so a run of 102 words
// starting at body word 2 just fits a body of 104.
TEST(GameRecords, EveryRunLiesInsideItsBodyAndRecord) {
    size_t count = 0;
    const VXGameRecordRow* rows = VXGameRecordRows(&count);
    const uint32_t records[2] = {VXActor::kRecordWords, VXNPC::kRecordWords};
    for (size_t n = 0; n < count; ++n)
        for (int column : {VX_REC_PLAYER, VX_REC_NPC})
            for (uint32_t r = 0; r < rows[n].runCount[column]; ++r) {
                const VXRecordRun& run = rows[n].runs[column][r];
                EXPECT_LE(run.body + run.count, rows[n].bodyWords[column]) << std::hex << rows[n].id;
                EXPECT_LE(run.info + run.count, records[column]) << std::hex << rows[n].id;
            }
}

} // namespace
