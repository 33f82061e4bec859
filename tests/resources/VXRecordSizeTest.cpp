// A record's stored size against its class's size, through the loaders the callers use. The
// files are written by hand from the layout; one record in each is stored at another size,
// its image holding exactly that many bytes, as a writer with another idea of the class
// would leave it.
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMultiAnimation.h"
#include "resources/VXScaRecords.h"
#include "tests/resources/ResourceTestSupport.h"

#include <zlib.h>

#include <functional>
#include <memory>

namespace {

using Words = std::vector<uint32_t>;

// One record whose size field says `stored` and whose image holds stored - 32 bytes: the
// class's payload cut there, or followed by 0xEE bytes when stored is larger.
void SizedRecord(Bytes& b, uint32_t code, uint32_t classSize, uint32_t stored, uint32_t id, uint32_t parent,
                 uint32_t child, uint32_t sibling, const Words& payload) {
    Bytes full;
    for (uint32_t i = 0; i < (classSize - 32) / 4; ++i)
        full.U32(i < payload.size() ? payload[i] : 0);
    full.data.resize(stored - 32, 0xEE);
    b.U32(code).U32(stored).U32(id).U32(0).U32(parent).U32(child).U32(sibling).Raw(full.data);
}

void Table(Bytes& b, const Words& values) {
    for (uint32_t v : values)
        b.U32(v);
}

VXFile* OpenBytes(VXFile& file, const Bytes& b) {
    file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
    return &file;
}

struct Loaded {
    VXResult result = VX_OK;
    std::unique_ptr<VXLocalResourceObjectManager> owner;
};

Loaded LoadMultiAnimation(const Bytes& b) {
    auto multi = std::make_unique<VXResourceMultiAnimation>();
    VXFile file;
    VXResult result = multi->LoadFromFile(OpenBytes(file, b));
    return Loaded{result, std::move(multi)};
}

// A kind of record, the file it sits in (stored at the size given) and the loader that
// reads that file; `check` looks at a file that loaded.
struct RecordKind {
    const char* name;
    uint32_t classSize;
    std::function<Bytes(uint32_t stored)> file;
    std::function<Loaded(const Bytes&)> load;
    std::function<void(VXLocalResourceObjectManager&)> check;
};

// Constant size: the middle one of three frames, each followed by its image byte.
RecordKind AnimationFrame() {
    return {
        "animation frame",
        64,
        [](uint32_t stored) {
            Bytes b;
            b.Record(0x10000012, 52, 1, 0, 2, 0, {1}).Record(0x10000010, 52, 2, 1, 3, 0);
            b.Record(0x1000000d, 72, 3, 2, 4, 0, {0, 0, 330, 3, 40, 50});
            b.Record(0x1000000c, 64, 4, 3, 0, 5, {1, 100, 0x00030004}).Raw({'a'});
            SizedRecord(b, 0x1000000c, 64, stored, 5, 3, 0, 6, {1, 110, 0x00050006});
            b.Raw({'b'});
            b.Record(0x1000000c, 64, 6, 3, 0, 0, {1, 120, 0x00070008}).Raw({'c'});
            return b;
        },
        [](const Bytes& b) {
            auto animation = std::make_unique<VXResourceAnimation>();
            VXFile file;
            VXResult result = animation->Load(OpenBytes(file, b));
            return Loaded{result, std::move(animation)};
        },
        [](VXLocalResourceObjectManager& owner) {
            auto& animation = static_cast<VXResourceAnimation&>(owner);
            ASSERT_EQ(animation.GetChannelFrameCount(0), 3u);
            const char images[] = {'a', 'b', 'c'};
            for (uint32_t f = 0; f < 3; ++f) {
                VXScaFrame* frame = animation.GetFrame(f, 0);
                ASSERT_NE(frame, nullptr) << f;
                EXPECT_EQ(frame->GetDuration(), 100 + 10 * f) << f;
                EXPECT_EQ(frame->GetAnchorX(), int16_t(3 + 2 * f)) << f;
                EXPECT_EQ(frame->GetAnchorY(), int16_t(4 + 2 * f)) << f;
                ASSERT_EQ(frame->GetImageSize(), 1u) << f;
                EXPECT_EQ(*frame->GetImageData(), images[f]) << f;
            }
        },
    };
}

// Field-typed with trailing tables: the head of a multi-part animation.
RecordKind MultiAnimationHead() {
    return {
        "multi-animation head",
        68,
        [](uint32_t stored) {
            Bytes b;
            SizedRecord(b, 0x1000001e, 68, stored, 1, 0, 2, 0, {2, 0xAB, 2});
            Table(b, {10, 11, 20, 21});
            b.Record(0x1000001f, 56, 2, 1, 0, 3, {1}).U32(100);
            b.Record(0x1000001f, 56, 3, 1, 0, 0, {2}).U32(200).U32(201);
            return b;
        },
        LoadMultiAnimation,
        [](VXLocalResourceObjectManager& owner) {
            auto& multi = static_cast<VXResourceMultiAnimation&>(owner);
            VXMultiAniHead* head = multi.GetHead();
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(head->GetSize(), 68u);
            EXPECT_EQ(head->GetPayloadWord(1), 0xABu);
            EXPECT_EQ(head->GetTableA(), (Words{10, 11}));
            EXPECT_EQ(head->GetTableB(), (Words{20, 21}));
            ASSERT_NE(multi.GetFrameInfo(0), nullptr);
            ASSERT_NE(multi.GetFrameInfo(1), nullptr);
            EXPECT_EQ(multi.GetFrameInfo(0)->GetTable(), Words{100});
            EXPECT_EQ(multi.GetFrameInfo(1)->GetTable(), (Words{200, 201}));
        },
    };
}

// Field-typed without trailing data: an action record between two action tables.
RecordKind ActionRecord() {
    return {
        "action record",
        112,
        [](uint32_t stored) {
            Bytes b;
            b.Record(0x10000023, 56, 1, 0, 2, 0, {0});
            SizedRecord(b, 0x10000024, 112, stored, 2, 1, 0, 3,
                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
            b.Record(0x10000023, 56, 3, 1, 0, 0, {3}).U32(7).U32(8).U32(9);
            return b;
        },
        LoadMultiAnimation,
        [](VXLocalResourceObjectManager& owner) {
            ASSERT_EQ(owner.GetIdCount(), 3u);
            auto* info = VXResourceCast<VXActionInfo>(owner.Objects()[1]);
            auto* table = VXResourceCast<VXActionManager>(owner.Objects()[2]);
            ASSERT_TRUE(info && table);
            EXPECT_EQ(info->GetSize(), 112u);
            for (uint32_t i = 0; i < 20; ++i)
                EXPECT_EQ(info->GetPayloadWord(i), i + 1) << i;
            EXPECT_EQ(table->GetTable(), (Words{7, 8, 9}));
        },
    };
}

// Constant size, read from memory: the covering info of a packed map mass, the last record.
RecordKind PackedCovering() {
    return {
        "packed map mass covering",
        64,
        [](uint32_t stored) {
            Bytes b;
            b.Record(0x10000009, 2112, 1, 0, 0, 2, {0, 0, 0x00020001}); // cell (0, 0) is 1
            SizedRecord(b, 0x10000008, 64, stored, 2, 0, 0, 0, {2});
            Table(b, {10, 11, 20, 21, 30, 31});
            return b;
        },
        [](const Bytes& b) {
            uLongf packedSize = compressBound(uLong(b.data.size()));
            std::vector<uint8_t> packed(packedSize);
            EXPECT_EQ(compress(packed.data(), &packedSize, b.data.data(), uLong(b.data.size())), Z_OK);
            packed.resize(packedSize);
            auto mass = std::make_unique<VXResourceMapMass>();
            VXResult result =
                mass->LoadFromBuffer(packed.data(), uint32_t(packed.size()), 0, uint32_t(packed.size()),
                                     uint32_t(b.data.size()));
            return Loaded{result, std::move(mass)};
        },
        [](VXLocalResourceObjectManager& owner) {
            auto& mass = static_cast<VXResourceMapMass&>(owner);
            EXPECT_EQ(mass.GetCell(0, 0), 1);
            ASSERT_EQ(mass.GetCoveringCount(), 2u);
            uint32_t first = 0, second = 0, third = 0;
            ASSERT_EQ(mass.GetCovering(1, &first, &second, &third), VX_OK);
            EXPECT_EQ(first, 31u);
            EXPECT_EQ(second, 11u);
            EXPECT_EQ(third, 21u);
        },
    };
}

} // namespace

using VXRecordSize = ResourceTest;

// A record stored shorter than its class would take its last fields from the record after it;
// the file is refused and nothing of it stays. A longer one keeps the class's part and skips
// the rest, so the records after it load as written.
TEST_F(VXRecordSize, AShorterRecordRefusesItsFileALongerOneLoads) {
    for (const RecordKind& kind : {AnimationFrame(), MultiAnimationHead(), ActionRecord(), PackedCovering()}) {
        // As written, the file loads: the fixture itself is sound.
        {
            SCOPED_TRACE(std::string(kind.name) + " at its class size");
            Loaded loaded = kind.load(kind.file(kind.classSize));
            ASSERT_EQ(loaded.result, VX_OK);
            kind.check(*loaded.owner);
        }
        const struct {
            const char* what;
            uint32_t stored;
            bool loads;
        } sizes[] = {
            {"shorter by one", kind.classSize - 1, false},
            {"shorter by half", kind.classSize / 2, false},
            {"longer by one", kind.classSize + 1, true},
        };
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + size.what);
            Loaded loaded = kind.load(kind.file(size.stored));
            if (size.loads) {
                EXPECT_EQ(loaded.result, VX_OK);
                kind.check(*loaded.owner);
                continue;
            }
            EXPECT_EQ(loaded.result, VX_E_FILE);
            EXPECT_EQ(loaded.owner->GetIdCount(), 0u);
            EXPECT_EQ(registry.GetObjectCount(), 0u);
            EXPECT_EQ(registry.GetFileIdCount(), 0u);
        }
    }
    EXPECT_EQ(registry.GetObjectCount(), 0u);
    EXPECT_EQ(registry.GetFileIdCount(), 0u);
}
