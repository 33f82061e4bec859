/*
 * Moves runs of 32-bit words between message bodies and a performer's record, in both directions
 * from one constant table. A received frame has its extent checked, then the body path picks the
 * column by object class, looks up the row, tests length and type word, and only then writes; a
 * few ids get extra steps around the copy. Serialising finds the object by id, walks the same row
 * the other way and writes header and body. The buff hook and its context are the only changeable
 * state here, used from inside parsing once the new words are in place.
 */
#include "client/net/VXGameRecords.h"

#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "world/VXRecordPerformer.h"

#include <array>
#include <iterator>

namespace {

// clang-format off
// id, typed, sent, body words {player, npc}, run counts, runs {body, info, count}.
constexpr VXGameRecordRow kRows[] = {
    {0x40000, true, true, {104, 104}, {1, 1}, {{{2, 0, 102}}, {{2, 0, 102}}}},
    {0x40001, true, true, {54, 54}, {1, 1}, {{{2, 0, 52}}, {{2, 0, 52}}}},
    {0x40002, true, true, {9, 46}, {1, 1}, {{{2, 432, 7}}, {{2, 432, 44}}}},
    {0x40003, false, true, {2, 2}, {1, 1}, {{{1, 52, 1}}, {{1, 52, 1}}}},
    {0x40004, false, true, {8, 0}, {1, 0}, {{{1, 439, 7}}, {}}},
    {0x40005, false, true, {7, 7}, {2, 2}, {{{1, 102, 1}, {2, 53, 5}}, {{1, 102, 1}, {2, 53, 5}}}},
    {0x40007, false, true, {20, 20}, {2, 2}, {{{1, 153, 14}, {15, 58, 5}}, {{1, 153, 14}, {15, 58, 5}}}},
    {0x40008, false, true, {7, 0}, {1, 0}, {{{1, 448, 6}}, {}}},
    {0x40009, false, true, {18, 18}, {1, 1}, {{{1, 167, 17}}, {{1, 167, 17}}}},
    {0x4000a, false, true, {8, 0}, {1, 0}, {{{1, 454, 7}}, {}}},
    {0x4000c, false, false, {5, 0}, {1, 0}, {{{1, 461, 4}}, {}}},
    {0x4000d, true, true, {103, 103}, {1, 1}, {{{2, 201, 101}}, {{2, 201, 101}}}},
    {0x4000e, false, true, {178, 0}, {1, 0}, {{{1, 465, 177}}, {}}},
    {0x4000f, true, true, {107, 107}, {1, 1}, {{{2, 302, 105}}, {{2, 302, 105}}}},
    // Map position and direction go through the performer's own setters and getters.
    {0x40013, false, true, {4, 4}, {0, 0}, {{}, {}}},
    {0x40017, false, true, {33, 0}, {1, 0}, {{{1, 1225, 32}}, {}}},
    {0x40018, false, true, {5, 5}, {4, 2}, {{{1, 58, 1}, {2, 60, 1}, {3, 442, 1}, {4, 452, 1}}, {{1, 58, 1}, {2, 60, 1}}}},
    {0x4001a, false, true, {22, 0}, {1, 0}, {{{1, 799, 21}}, {}}},
    {0x4001b, false, true, {12, 0}, {1, 0}, {{{1, 688, 11}}, {}}},
    {0x4001c, false, true, {51, 0}, {1, 0}, {{{1, 749, 50}}, {}}},
    {0x4001d, true, true, {52, 52}, {1, 1}, {{{2, 699, 50}}, {{2, 507, 50}}}},
    {0x4001e, false, true, {33, 33}, {1, 1}, {{{1, 70, 32}}, {{1, 70, 32}}}},
    {0x4001f, false, true, {43, 0}, {1, 0}, {{{1, 1518, 42}}, {}}},
    {0x40020, false, true, {21, 0}, {1, 0}, {{{1, 1560, 20}}, {}}},
    {0x40021, false, false, {41, 0}, {1, 0}, {{{1, 1580, 40}}, {}}},
    {0x40022, true, true, {14, 14}, {1, 1}, {{{2, 420, 12}}, {{2, 420, 12}}}},
    {0x40023, true, true, {3, 3}, {1, 1}, {{{2, 39, 1}}, {{2, 39, 1}}}},
    {0x400010, false, true, {46, 0}, {1, 0}, {{{1, 642, 45}}, {}}},
    {0x400012, false, true, {43, 0}, {1, 0}, {{{1, 820, 42}}, {}}},
};
// clang-format on

constexpr uint32_t kStateDead = 3;
// Header: magic, length, channel, message id, ...
constexpr size_t kLengthAt = 4;
constexpr size_t kMessageIdAt = 12;
constexpr uint32_t kTypeWord = 1;

VXBuffRefreshHook gBuffHook = nullptr;
void* gBuffContext = nullptr;

void RefreshBuffs(VXPerformer* performer) {
    if (gBuffHook)
        gBuffHook(gBuffContext, performer);
}

// Every run lies inside its body and inside the record of its column's class. The table is
// constant, so this is proven once here rather than checked on every record.
constexpr bool RunsFit() {
    const uint32_t recordWords[2] = {VXActor::kRecordWords, VXNPC::kRecordWords};
    for (const VXGameRecordRow& row : kRows)
        for (int column = 0; column < 2; ++column)
            for (uint32_t r = 0; r < row.runCount[column]; ++r) {
                const VXRecordRun& run = row.runs[column][r];
                // Each sum is the offset just past the run's last word, so equality still fits:
                // for 0x40002 in the player column, 2 + 7 = 9 out of 9 body words.
                if (uint32_t(run.body) + run.count > row.bodyWords[column] ||
                    uint32_t(run.info) + run.count > recordWords[column])
                    return false;
            }
    return true;
}
static_assert(RunsFit(), "a record run lies outside its body or its record");

// Most records sit in 0x40000-0x40023: one slot each, found without a search.
constexpr uint32_t kIndexed = 0x24;
constexpr std::array<const VXGameRecordRow*, kIndexed> MakeIndex() {
    // Slots start null, so an id in the range without a row, such as 0x40006, stays null and reads
    // as unknown.
    std::array<const VXGameRecordRow*, kIndexed> index{};
    for (const VXGameRecordRow& row : kRows)
        if (row.id - 0x40000u < kIndexed)
            index[row.id - 0x40000u] = &row;
    return index;
}
constexpr std::array<const VXGameRecordRow*, kIndexed> kIndex = MakeIndex();

// Body and record offsets count words, not bytes. For 0x40005, body word 1 goes to record word 102
// and body words 2 to 6 go to 53 to 57. No bound is tested here: the caller must have checked the
// body length, and RunsFit covers the rest.
void CopyIn(const VXGameRecordRow& row, int column, const uint8_t* body, uint32_t* record) {
    for (uint32_t r = 0; r < row.runCount[column]; ++r) {
        const VXRecordRun& run = row.runs[column][r];
        const uint8_t* from = body + 4 * run.body;
        uint32_t* to = record + run.info;
        for (uint32_t i = 0; i < run.count; ++i)
            to[i] = VXLoadLE32(from + 4 * i);
    }
}

// The class id decides both the column and whether the cast holds, since static_cast checks
// nothing at run time. column is written only on success, so callers start it at 0.
VXRecordPerformer* RecordOf(VXSimulationObject* object, int* column) {
    if (!object)
        return nullptr;
    uint32_t cls = object->GetClassId();
    if (cls != VX_CLASS_ACTOR && cls != VX_CLASS_NPC)
        return nullptr;
    *column = cls == VX_CLASS_ACTOR ? VX_REC_PLAYER : VX_REC_NPC;
    return static_cast<VXRecordPerformer*>(object);
}

} // namespace

const VXGameRecordRow* VXFindGameRecord(uint32_t messageId) {
    // An id below 0x40000 wraps to a large unsigned value and falls through to the scan, which
    // finds nothing. Ids such as 0x400010 also lie outside the index and are found by the scan.
    if (messageId - 0x40000u < kIndex.size())
        return kIndex[messageId - 0x40000u];
    for (const VXGameRecordRow& row : kRows)
        if (row.id == messageId)
            return &row;
    return nullptr;
}

const VXGameRecordRow* VXGameRecordRows(size_t* count) {
    if (count)
        *count = std::size(kRows);
    return kRows;
}

void VXSetBuffRefreshHook(VXBuffRefreshHook hook, void* context) {
    gBuffHook = hook;
    gBuffContext = context;
}

VXResult VXParseObjectRecord(VXSimulationObject* object, const uint8_t* frame, size_t size, uint32_t fresh) {
    // The frame's own length bounds the body: a caller may hand over a whole buffer, and the
    // bytes past the frame belong to whatever follows it.
    if (!frame || size < VX_NET_HEADER_SIZE)
        return VX_E_DATA;
    const uint32_t length = VXLoadLE32(frame + kLengthAt);
    if (length < VX_NET_HEADER_SIZE || length > size)
        return VX_E_DATA;
    return VXParseObjectRecordBody(object, VXLoadLE32(frame + kMessageIdAt), frame + VX_NET_HEADER_SIZE,
                                   length - VX_NET_HEADER_SIZE, fresh);
}

VXResult VXParseObjectRecordBody(VXSimulationObject* object, uint32_t messageId, const uint8_t* body, size_t size,
                                 uint32_t fresh) {
    int column = 0;
    VXRecordPerformer* performer = RecordOf(object, &column);
    if (!performer || !body)
        return VX_E_DATA;
    const VXGameRecordRow* row = VXFindGameRecord(messageId);
    if (!row || row->bodyWords[column] == 0)
        return VX_E_DATA;
    uint32_t* record = performer->Words();
    // A body shorter than its record would copy whatever the buffer held before.
    if (size < 4u * row->bodyWords[column])
        return VX_E_DATA;
    // Reads are unchecked, so they must follow the length test. The shortest typed row has 3
    // words, which covers the type word, and 0x40000 and 0x40001 are long enough for word 2.
    auto word = [body](uint32_t i) { return VXLoadLE32(body + 4 * i); };
    const uint32_t classType = column == VX_REC_PLAYER ? VX_OBJECT_PLAYER : VX_OBJECT_NPC;
    if (row->typed && word(kTypeWord) != classType)
        return VX_E_DATA;

    switch (row->id) {
    case VX_REC_FULL: {
        // The record's id keys the object in its manager: it must be the id the body names.
        if (word(2) != word(0))
            return VX_E_DATA;
        // The copy overwrites record words 0 to 101, so the position words are taken first and put
        // back when an existing object is refreshed; a fresh one keeps the received values.
        uint32_t saved[7];
        for (uint32_t i = 0; i < 7; ++i)
            saved[i] = record[VXInfo::kPositionBlock + i];
        CopyIn(*row, column, body, record);
        if (!fresh)
            for (uint32_t i = 0; i < 7; ++i)
                record[VXInfo::kPositionBlock + i] = saved[i];
        performer->SetId(record[VXInfo::kId]);
        performer->SetType(classType);
        return VX_OK;
    }
    case VX_REC_HEAD:
        if (word(2) != word(0))
            return VX_E_DATA;
        // Unlike 0x40000, fresh plays no part: record words 0 to 51 are replaced in either case.
        CopyIn(*row, column, body, record);
        performer->SetId(record[VXInfo::kId]);
        performer->SetType(classType);
        return VX_OK;
    case VX_REC_STATE: {
        // Read before the copy so old and new can be compared; the same state sent again triggers
        // no refresh.
        uint32_t before = record[VXInfo::kPosture];
        CopyIn(*row, column, body, record);
        if (record[VXInfo::kPosture] != before)
            RefreshBuffs(performer);
        return VX_OK;
    }
    case VX_REC_POSITION:
        if (record[VXInfo::kPosture] == kStateDead)
            return VX_OK;
        // The row has no runs, so nothing else stores these words. The casts keep negative values:
        // 0xFFFFFFFF arrives as -1.
        performer->SetMapPosition(int32_t(word(1)), int32_t(word(2)));
        performer->SetDirection(int32_t(word(3)));
        return VX_OK;
    case VX_REC_BUFFS:
        CopyIn(*row, column, body, record);
        performer->SetId(record[VXInfo::kId]);
        performer->SetType(classType);
        // Comes last so the hook sees the new words, id and type; unlike 0x40005 there is no
        // comparison, so each such record calls it.
        RefreshBuffs(performer);
        return VX_OK;
    case VX_REC_SKILLS: // the dispatcher's copy keeps id and type
        CopyIn(*row, column, body, record);
        return VX_OK;
    default:
        CopyIn(*row, column, body, record);
        if (row->typed) {
            performer->SetId(record[VXInfo::kId]);
            performer->SetType(classType);
        }
        return VX_OK;
    }
}

VXResult VXSerializeGameMessage(VXSimulationObjectManager& objects, uint32_t objectId, uint8_t* frame,
                                size_t capacity, uint32_t messageId, uint32_t* length) {
    VXSimulationObject* object = nullptr;
    VXResult result = objects.Find(objectId, &object);
    if (result != VX_OK)
        return result;
    const VXGameRecordRow* row = VXFindGameRecord(messageId);
    int column = 0;
    VXRecordPerformer* performer = RecordOf(object, &column);
    // 0x4000c and 0x40021 have sent false: they can be parsed but are refused here.
    if (!row || !row->sent || !performer || row->bodyWords[column] == 0)
        return VX_E_BAD_ARG;
    const uint32_t* record = performer->Words();
    uint32_t bodyWords = row->bodyWords[column];
    uint32_t frameLength = VX_NET_HEADER_SIZE + 4 * bodyWords;
    if (!frame || capacity < frameLength)
        return VX_E_RANGE;

    // The refusals all lie above, which is why a failed call leaves the frame untouched.
    VXNetWriteHeader(frame, frameLength, VX_NET_CHANNEL_GAME, messageId);
    uint8_t* body = frame + VX_NET_HEADER_SIZE;
    // Body words that no run covers must go out as 0, not as old buffer contents: 0x40018 for a
    // non-player character has 5 words but runs for words 1 and 2 only.
    for (uint32_t i = 0; i < bodyWords; ++i)
        VXStoreLE32(body + 4 * i, 0);
    // Runs start at body word 1, or 2 in typed rows, so the copy below never overwrites the id or
    // type written here.
    VXStoreLE32(body, objectId);
    if (row->typed)
        VXStoreLE32(body + 4 * kTypeWord, column == VX_REC_PLAYER ? VX_OBJECT_PLAYER : VX_OBJECT_NPC);
    if (row->id == VX_REC_POSITION) {
        int32_t x = 0, y = 0, direction = 0;
        performer->GetMapPosition(&x, &y);
        performer->GetDirection(&direction);
        VXStoreLE32(body + 4, uint32_t(x));
        VXStoreLE32(body + 8, uint32_t(y));
        VXStoreLE32(body + 12, uint32_t(direction));
    }
    // The reverse of CopyIn. For 0x40002 on a non-player character, record words 432 to 475 fill
    // body words 2 to 45.
    for (uint32_t r = 0; r < row->runCount[column]; ++r) {
        const VXRecordRun& run = row->runs[column][r];
        for (uint32_t i = 0; i < run.count; ++i)
            VXStoreLE32(body + 4 * (run.body + i), record[run.info + i]);
    }
    if (length)
        *length = frameLength;
    return VX_OK;
}
