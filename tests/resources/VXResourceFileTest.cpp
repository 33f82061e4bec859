/*
 * Reads single records from memory and from a stream, checking how far damaged input gets, how ids
 * are moved to a new file id and which bytes come back when a record is saved. Records are laid
 * out by hand with Bytes, and ReadFromBuffer and ReadFromStream then read until the first result
 * that is not VX_OK, leaving the objects with the owner passed in. The later tests pin down which
 * type codes can be created, how large the record classes are and how the memory reader moves its
 * offset. The registry shows that objects go away with their owner.
 */
#include "resources/VXMapRecords.h"
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceFactory.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXScaRecords.h"
#include "tests/resources/ResourceTestSupport.h"

#include <functional>

namespace {

// How many records were read and which code ended the reading. There is always such a code: a
// plain end of data also comes back as VX_E_FILE.
struct ReadOutcome {
    uint32_t objects = 0;
    VXResult last = VX_OK;
};

// Takes a new file id on each call, so an image saved by one owner can be read again next to the
// original without their ids colliding.
ReadOutcome ReadFromBuffer(const std::vector<uint8_t>& data, VXLocalResourceObjectManager& owner) {
    ReadOutcome outcome;
    uint32_t offset = 0;
    uint32_t fileId = VXGetResourceRegistry()->NewFileId();
    VXResourceObject* object = nullptr;
    // The reader advances offset past each record, which is what makes the loop move on. The
    // object pointer is only borrowed here, since the record belongs to owner.
    while ((outcome.last = VXResourceObjectReadFromBuffer(&object, data.data(), uint32_t(data.size()), &offset,
                                                          fileId, &owner)) == VX_OK)
        ++outcome.objects;
    return outcome;
}

// The same loop, except that the open file keeps the position itself. Both readers must give the
// same outcome for the same bytes.
ReadOutcome ReadFromStream(const std::vector<uint8_t>& data, VXLocalResourceObjectManager& owner) {
    ReadOutcome outcome;
    VXFile file;
    file.OpenMemory(data.data(), uint32_t(data.size()), 0);
    uint32_t fileId = VXGetResourceRegistry()->NewFileId();
    VXResourceObject* object = nullptr;
    while ((outcome.last = VXResourceObjectReadFromStream(&object, &file, fileId, &owner)) == VX_OK)
        ++outcome.objects;
    return outcome;
}

// Works on its own copy of b, so the shared kChannel stays whole. drop must not exceed the data's
// length.
std::vector<uint8_t> Cut(Bytes b, size_t drop) {
    b.data.resize(b.data.size() - drop);
    return b.data;
}

// A sound record of 48 bytes: 28 of common fields and 20 of payload. Set before a damaged record,
// it shows that what was already read is kept; set after one, that reading does not pick up again.
const Bytes kChannel = Bytes().Record(0x10000010, 52, 1, 0, 0, 0, {9, 8, 7, 6, 5});

struct MalformedCase {
    const char* name;
    std::vector<uint8_t> data;
    uint32_t objects;
    VXResult last;
};

std::vector<MalformedCase> MalformedCases() {
    std::vector<MalformedCase> cases;
    cases.push_back({"empty", {}, 0, VX_E_FILE});
    cases.push_back({"type code 0 first", Bytes().U32(0).Raw(kChannel.data).data, 0, VX_E_FILE});
    cases.push_back({"type code cut short", Bytes(kChannel).Raw({0x10, 0x00}).data, 1, VX_E_FILE});
    // Leaves 18 of the 48 bytes, which ends inside the 28 bytes of common fields. The next case
    // leaves 45 and so ends inside the payload.
    cases.push_back({"common part cut short", Cut(kChannel, 30), 0, VX_E_DATA});
    cases.push_back({"payload cut short", Cut(kChannel, 3), 0, VX_E_DATA});
    // A size below the class's ends the read with its own code, on which the file loaders
    // refuse the whole file (VXRecordSizeTest).
    cases.push_back({"size below the common part",
                     Bytes(kChannel).U32(0x10000010).U32(31).U32(2).U32(0).U32(0).U32(0).U32(0).Raw(kChannel.data).data, 1,
                     VX_E_RECORD_SIZE});
    cases.push_back({"size below the class",
                     Bytes(kChannel).Record(0x10000023, 36, 2, 0, 0, 0, {2}).U32(70).U32(71).data, 1,
                     VX_E_RECORD_SIZE});
    // A frame claiming far more image bytes than the file holds: refused without taking that
    // much memory.
    cases.push_back({"frame image count beyond the data",
                     Bytes(kChannel).Record(0x1000000c, 64, 2, 0, 0, 0, {0xFFFFFFF0u, 100}).Raw({1, 2, 3, 4}).data, 1,
                     VX_E_DATA});
    // The record asks for 2 image bytes and 5 second bytes, but only 4 follow. The image fits, and
    // the second buffer finds 2 bytes left.
    cases.push_back({"second buffer cut short",
                     Bytes(kChannel).Record(0x1000000c, 64, 2, 0, 0, 0, {2, 100, 0, 5}).Raw({1, 2, 3, 4}).data, 1,
                     VX_E_DATA});
    // A covering takes three words, and 0x40000000 * 12 is 0 in 32 bits, so a size check done in
    // that width would let this count through.
    cases.push_back({"covering count beyond the data",
                     Bytes(kChannel).Record(0x10000008, 64, 2, 0, 0, 0, {0x40000000u}).U32(1).data, 1, VX_E_DATA});
    // 65535 * 65535 is 4294836225, which just fits in 32 bits, but already twice that does not, so
    // a size in bytes needs wider arithmetic.
    cases.push_back({"pack of 65535 x 65535",
                     Bytes(kChannel).Record(0x10000021, 68, 2, 0, 0, 0, {65535, 65535}).U32(1).data, 1, VX_E_DATA});
    cases.push_back({"action table count beyond the data",
                     Bytes(kChannel).Record(0x10000023, 56, 2, 0, 0, 0, {0xFFFFFFFFu}).data, 1, VX_E_DATA});
    // Two tables of 3 words each need 6 words and 4 are there: the first table can be read whole,
    // the second cannot.
    cases.push_back({"multi-animation head tables beyond the data",
                     Bytes(kChannel).Record(0x1000001e, 68, 2, 0, 0, 0, {1, 0, 3}).U32(1).U32(2).U32(3).U32(4).data, 1,
                     VX_E_DATA});
    // Some of these codes do belong to managers the factory can create, but none can be read as a
    // record. The result is the same as for unknown codes, and the good record behind them is not
    // reached.
    for (uint32_t code : {0x1000000au, 0x10000001u, 0x10000002u, 0x10000022u, 0x10000000u, 0x1000000bu, 0x30000001u})
        cases.push_back({"manager or unknown code", Bytes(kChannel).Record(code, 52, 2, 0, 0, 0).Raw(kChannel.data).data,
                         1, VX_E_OUT_OF_MEMORY});
    // A larger stated size: the class's part is loaded and the rest skipped, so the next
    // record is read in step.
    cases.push_back({"larger size skipped",
                     Bytes().Record(0x10000010, 60, 1, 0, 0, 0, {1, 2, 3, 4, 5, 0xAAAA, 0xBBBB}).Raw(kChannel.data).data,
                     2, VX_E_FILE});
    // The class's own 52 bytes are complete and only the skipped part is short, yet the record
    // does not count as read.
    cases.push_back({"larger size cut short", Cut(Bytes().Record(0x10000010, 60, 1, 0, 0, 0), 4), 0, VX_E_DATA});
    return cases;
}

} // namespace

using VXResourceFile = ResourceTest;

TEST_F(VXResourceFile, MalformedFilesLoadWhatComesBeforeTheFault) {
    for (const MalformedCase& c : MalformedCases()) {
        SCOPED_TRACE(c.name);
        for (bool stream : {false, true}) {
            // A new owner for each reader, so its destructor has removed the records before the
            // next reader starts and before the final count of 0.
            VXLocalResourceObjectManager owner;
            ReadOutcome outcome = stream ? ReadFromStream(c.data, owner) : ReadFromBuffer(c.data, owner);
            EXPECT_EQ(outcome.objects, c.objects) << (stream ? "stream" : "buffer");
            EXPECT_EQ(outcome.last, c.last) << (stream ? "stream" : "buffer");
            // A record that failed halfway must not stay behind in the owner or in the registry.
            EXPECT_EQ(owner.GetIdCount(), c.objects);
            EXPECT_EQ(registry.GetObjectCount(), c.objects);
        }
        EXPECT_EQ(registry.GetObjectCount(), 0u);
    }
}

TEST_F(VXResourceFile, LargerStatedSizeKeepsTheClassPartAndSavesAtClassSize) {
    Bytes b;
    // Stated size 60 gives 7 payload words, while the class has room for (52 - 32) / 4 = 5. Words
    // 6 and 7 are therefore dropped, and the saved record states 52.
    b.Record(0x10000004, 60, 1, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7}); // VXPathInfo, field-typed, class size 52
    VXLocalResourceObjectManager owner;
    ASSERT_EQ(ReadFromBuffer(b.data, owner).objects, 1u);
    VXResourceObject* info = owner.Objects()[0];
    EXPECT_EQ(info->GetSize(), 52u);
    EXPECT_EQ(info->GetPayloadWord(4), 5u);
    EXPECT_EQ(info->GetPayloadWord(5), 0u);
    VXBufferFile out;
    ASSERT_EQ(info->SaveToStream(&out), VX_OK);
    EXPECT_EQ(out.Data(), Bytes().Record(0x10000004, 52, 1, 0, 0, 0, {1, 2, 3, 4, 5}).data);
}

TEST_F(VXResourceFile, ImageKeepsIndicesUnderANewFileId) {
    uint32_t fileId = registry.NewFileId();
    VXLocalResourceObjectManager owner;
    VXScaHeader* header = owner.NewRecord<VXScaHeader>(fileId);
    header->SetWord(0xDEADBEEF);
    // The links need no existing targets: saving and loading only exchange the file id above the
    // 16-bit index. 0xFFFF is the highest index there is.
    header->SetParent(fileId | 0x1234);
    header->SetFirstChild(fileId | 0xFFFF);
    header->SetDuration(300);
    header->SetFrameCount(3);
    header->SetExtent(40, 50);
    VXBufferFile out;
    ASSERT_EQ(header->SaveToStream(&out), VX_OK);
    // Links are written as bare indices without the file id, so the image does not depend on the
    // id it was saved under.
    EXPECT_EQ(out.Data(), Bytes()
                              .Record(0x1000000d, 72, VXResourceIndex(header->GetId()), 0x1234, 0xFFFF, 0,
                                      {0, 0, 300, 3, 40, 50}, 0xDEADBEEF)
                              .data);

    VXLocalResourceObjectManager second;
    ASSERT_EQ(ReadFromBuffer(out.Data(), second).objects, 1u);
    auto* copy = VXResourceCast<VXScaHeader>(second.Objects()[0]);
    ASSERT_NE(copy, nullptr);
    uint32_t newFile = VXResourceFileId(copy->GetId());
    EXPECT_NE(newFile, fileId);
    EXPECT_EQ(VXResourceIndex(copy->GetId()), VXResourceIndex(header->GetId()));
    EXPECT_EQ(copy->GetWord(), 0xDEADBEEFu); // left alone, not rebased
    EXPECT_EQ(copy->GetParent(), newFile | 0x1234);
    EXPECT_EQ(copy->GetFirstChild(), newFile | 0xFFFF);
    EXPECT_EQ(copy->GetNextSibling(), 0u); // 0 stays 0
    uint32_t a = 0, b = 0;
    copy->GetExtent(&a, &b);
    EXPECT_EQ(copy->GetDuration(), 300u);
    EXPECT_EQ(a, 40u);
    EXPECT_EQ(b, 50u);
}

TEST_F(VXResourceFile, StrayHighBitsInStoredReferencesStayInTheirFile) {
    Bytes b;
    // Only the low 16 bits of a stored reference count. 0xFFFF0000 has index 0 and so becomes no
    // reference at all, not the new file id with an empty index; 0x00010002 becomes index 2 in the
    // new file.
    b.Record(0x10000010, 52, 0xABCD0001, 0xFFFF0000, 0x00010002, 0, {});
    VXLocalResourceObjectManager owner;
    ASSERT_EQ(ReadFromBuffer(b.data, owner).objects, 1u);
    VXResourceObject* object = owner.Objects()[0];
    uint32_t fileId = VXResourceFileId(object->GetId());
    EXPECT_EQ(object->GetId(), fileId | 1);
    EXPECT_EQ(object->GetParent(), 0u);
    EXPECT_EQ(object->GetFirstChild(), fileId | 2);
}

TEST_F(VXResourceFile, FrameBuffersFollowTheImage) {
    Bytes b;
    // Word 0 is the image size, word 1 the duration and word 3 the second size. Word 2 packs the
    // anchor with x in the high half, so 0xFFFE0005 is -2 and 5. The other words are filled so
    // that the byte comparison after saving shows whether they survive.
    b.Record(0x1000000c, 64, 3, 0, 0, 0, {3, 120, 0xFFFE0005u, 2, 0x11111111u, 6, 7, 0x22222222u})
        .Raw({'a', 'b', 'c', 'x', 'y'});
    for (bool stream : {false, true}) {
        VXLocalResourceObjectManager owner;
        ASSERT_EQ((stream ? ReadFromStream(b.data, owner) : ReadFromBuffer(b.data, owner)).objects, 1u);
        auto* frame = VXResourceCast<VXScaFrame>(owner.Objects()[0]);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->GetImageSize(), 3u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->GetImageData()), 3), "abc");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->GetSecondData()), 2), "xy");
        EXPECT_EQ(frame->GetDuration(), 120u);
        EXPECT_EQ(frame->GetAnchorX(), -2); // signed halves
        EXPECT_EQ(frame->GetAnchorY(), 5);
        VXBufferFile out;
        ASSERT_EQ(frame->SaveToStream(&out), VX_OK);
        EXPECT_EQ(out.Data(), b.data);
    }
}

TEST_F(VXResourceFile, FactoryCreatesRecordsAndKnownManagersOnly) {
    // "record" is what the record factory makes and "object" what the general one makes. Managers
    // come only from the second. 0x10000022 comes from neither, although VXResourceScaPack reports
    // it as its class id.
    struct Case {
        uint32_t code;
        bool record, object;
    } cases[] = {
        {0x10000000, false, false}, {0x10000001, false, true}, {0x10000002, false, true},
        {0x1000000a, false, true},  {0x1000000b, false, false}, {0x10000022, false, false},
        {0x10000003, true, true},   {0x1000000c, true, true},  {0x10000024, true, true},
        {0x10000025, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The caller owns what either factory returns. For refused codes the pointer is null,
        // which delete accepts.
        VXResourceObject* record = VXCreateResourceRecord(c.code);
        EXPECT_EQ(record != nullptr, c.record);
        if (record) {
            EXPECT_EQ(record->GetClassId(), c.code);
            EXPECT_GE(record->GetSize(), 52u);
        }
        delete record;
        VXObject* object = VXCreateResourceObjectByClassId(c.code);
        EXPECT_EQ(object != nullptr, c.object);
        if (object) {
            EXPECT_EQ(object->GetClassId(), c.code);
        }
        delete object;
    }
}

TEST_F(VXResourceFile, SizesOfTheRecordClasses) {
    // These sizes are part of the file format. A class that grew would make its records in
    // existing files shorter than the class, and a record stored too short is refused.
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {0x10000003, 88}, {0x10000004, 52}, {0x10000005, 52}, {0x10000006, 60}, {0x10000007, 64},
        {0x10000008, 64}, {0x10000009, 2112}, {0x1000000c, 64}, {0x1000000d, 72}, {0x1000000e, 56},
        {0x1000000f, 52}, {0x10000010, 52}, {0x10000011, 52}, {0x10000012, 52}, {0x10000013, 72},
        {0x10000014, 52}, {0x1000001e, 68}, {0x1000001f, 56}, {0x10000021, 68}, {0x10000023, 56},
        {0x10000024, 112},
    };
    for (auto [code, size] : sizes) {
        std::unique_ptr<VXResourceObject> record(VXCreateResourceRecord(code));
        ASSERT_NE(record, nullptr) << code;
        EXPECT_EQ(record->GetSize(), size) << code;
        // The size counts 32 bytes for the common part, and the rest is payload.
        EXPECT_EQ(record->GetPayloadCapacity(), size - 32) << code;
    }
}

// The in-memory reader hands back its position only for steps that fit; a step that does not
// fit leaves the caller's offset where the last good step put it.
TEST(VXMemoryReaderTest, OffsetMovesOnlyOnWholeSteps) {
    // Three little-endian words and two loose bytes, 14 in all, so a word read at offset 12 finds
    // only half of what it needs.
    const uint8_t data[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0xBB};
    // The huge values aim at wrap-around: 2^62 words of 4 bytes come to 0 in 64 bits, and 8 +
    // UINT64_MAX comes to 7, so a check made after such a sum would pass. In the sticky case 8
    // bytes are asked for with 6 left, after which even a single byte that would fit is refused.
    struct Case {
        const char* what;
        uint32_t start;
        std::function<bool(VXMemoryReader&)> step;
        bool ok;
        uint32_t offset;
    } cases[] = {
        {"u32", 4, [](VXMemoryReader& r) { uint32_t v = 0; return r.ReadU32(&v) && v == 2; }, true, 8},
        {"u32 array", 0, [](VXMemoryReader& r) {
             std::vector<uint32_t> v;
             return r.ReadU32Array(v, 3) && v == std::vector<uint32_t>{1, 2, 3};
         }, true, 12},
        {"u32 array too long", 0, [](VXMemoryReader& r) { std::vector<uint32_t> v; return r.ReadU32Array(v, 4); }, false, 0},
        {"huge u32 array", 0, [](VXMemoryReader& r) { std::vector<uint32_t> v; return r.ReadU32Array(v, uint64_t(1) << 62); }, false, 0},
        {"u32 over the end", 12, [](VXMemoryReader& r) { uint32_t v; return r.ReadU32(&v); }, false, 12},
        {"block to the end", 12, [](VXMemoryReader& r) {
             std::vector<uint8_t> b;
             return r.ReadBlock(b, 2) && b == std::vector<uint8_t>{0xAA, 0xBB} && r.Left() == 0;
         }, true, 14},
        {"skip past the end", 8, [](VXMemoryReader& r) { return r.Skip(7); }, false, 8},
        {"huge skip", 8, [](VXMemoryReader& r) { return r.Skip(UINT64_MAX); }, false, 8},
        {"failure is sticky", 8, [](VXMemoryReader& r) { uint8_t b[8]; r.Read(b, 8); return r.Read(b, 1); }, false, 8},
        {"start past the end", 20, [](VXMemoryReader& r) { uint8_t b; return r.Read(&b, 1); }, false, 20},
    };
    for (auto& c : cases) {
        // The reader works through a pointer to this variable, so each case needs its own, and it
        // has to outlive the reader.
        uint32_t offset = c.start;
        VXMemoryReader reader(data, sizeof data, &offset);
        EXPECT_EQ(c.step(reader), c.ok) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
    }
}
