/*
 * Loads hand-built record images into multi-animation resources and checks what the loaded objects
 * report, what saving writes back and what stays in the registry. Bytes lays out the records, Load
 * hands them over as an in-memory file, and the tests reach the results through the head, the
 * frame infos or the owner's object list. The fixture's registry counts live objects and file ids,
 * so the load, reload, release and destruction steps depend on the order in which they are
 * written.
 */
#include "resources/VXResourceMultiAnimation.h"
#include "resources/VXResourceScaPack.h"
#include "resources/VXScaRecords.h"
#include "tests/resources/ResourceTestSupport.h"

using VXMultiAnimation = ResourceTest;

namespace {

VXResult Load(VXResourceMultiAnimation& multi, const Bytes& b) {
    // The file object ends with this call while the tests go on reading from multi, so what was
    // loaded must not depend on the file staying open.
    VXFile file;
    file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
    return multi.LoadFromFile(&file);
}

} // namespace

TEST_F(VXMultiAnimation, HeadTablesAndFrameInfos) {
    Bytes b;
    // Word 0 of the head is the frame count and word 2 the length of each table, so {2, 0xAB, 2}
    // is followed by 2 + 2 words. A frame info's word 0 counts the words that follow it.
    b.Record(0x1000001e, 68, 1, 0, 2, 0, {2, 0xAB, 2}).U32(10).U32(11).U32(20).U32(21)
        .Record(0x1000001f, 56, 2, 1, 0, 3, {1}).U32(100)
        .Record(0x1000001f, 56, 3, 1, 0, 4, {0})
        .Record(0x1000001f, 56, 4, 1, 0, 0, {0}); // beyond the head's frame count
    VXResourceMultiAnimation multi;
    ASSERT_EQ(Load(multi, b), VX_OK);
    VXMultiAniHead* head = multi.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetTableA(), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(head->GetTableB(), (std::vector<uint32_t>{20, 21}));
    ASSERT_NE(multi.GetFrameInfo(0), nullptr);
    EXPECT_EQ(multi.GetFrameInfo(0)->GetTable(), std::vector<uint32_t>{100});
    EXPECT_NE(multi.GetFrameInfo(1), nullptr);
    EXPECT_EQ(multi.GetFrameInfo(2), nullptr);
    EXPECT_EQ(multi.GetFrameInfo(0xFFFFFFFFu), nullptr);

    // Saved again, the tables come back as they were read.
    VXBufferFile out;
    ASSERT_EQ(head->SaveSubtree(&out, head->GetId()), VX_OK);
    EXPECT_EQ(out.Data(), b.data);
}

TEST_F(VXMultiAnimation, HeadWithoutFramesAndReloadAndRelease) {
    Bytes empty;
    // The head names a child but counts 0 frames: the child is still loaded and registered, though
    // no frame index reaches it.
    empty.Record(0x1000001e, 68, 1, 0, 2, 0, {0}).Record(0x1000001f, 56, 2, 1, 0, 0, {0});
    VXResourceMultiAnimation multi;
    ASSERT_EQ(Load(multi, empty), VX_OK);
    EXPECT_EQ(multi.GetFrameInfo(0), nullptr);
    EXPECT_EQ(registry.GetObjectCount(), 2u);

    Bytes other;
    other.Record(0x1000001e, 68, 9, 0, 0, 0, {0});
    // Has to be read before the reload, which replaces the root.
    uint32_t firstRoot = multi.GetRootId();
    ASSERT_EQ(Load(multi, other), VX_OK);
    EXPECT_EQ(registry.GetObjectCount(), 1u); // the first file's objects went first
    EXPECT_EQ(VXFindResource<VXResourceObject>(firstRoot), nullptr);
    EXPECT_EQ(registry.GetFileIdCount(), 1u);

    EXPECT_EQ(multi.Release(), VX_OK);
    EXPECT_EQ(multi.GetHead(), nullptr);
    EXPECT_EQ(registry.GetObjectCount(), 0u);
    EXPECT_EQ(registry.GetFileIdCount(), 0u);
    EXPECT_EQ(multi.Release(), VX_OK);

    ASSERT_EQ(multi.CreateNew(), VX_OK);
    ASSERT_NE(multi.GetHead(), nullptr);
    EXPECT_EQ(multi.GetHead()->GetFrameCount(), 0u);
}

TEST_F(VXMultiAnimation, ActionTables) {
    Bytes b;
    b.Record(0x10000023, 56, 1, 0, 2, 0, {0})
        .Record(0x10000024, 112, 2, 1, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        .Record(0x10000023, 56, 3, 1, 0, 0, {3}).U32(7).U32(8).U32(9);
    VXResourceMultiAnimation owner;
    ASSERT_EQ(Load(owner, b), VX_OK);
    ASSERT_EQ(owner.GetIdCount(), 3u);
    auto* empty = VXResourceCast<VXActionManager>(owner.Objects()[0]);
    auto* info = VXResourceCast<VXActionInfo>(owner.Objects()[1]);
    auto* table = VXResourceCast<VXActionManager>(owner.Objects()[2]);
    ASSERT_TRUE(empty && info && table);
    EXPECT_TRUE(empty->GetTable().empty());
    EXPECT_EQ(info->GetPayloadWord(19), 20u);
    EXPECT_EQ(table->GetTable(), (std::vector<uint32_t>{7, 8, 9}));

    VXBufferFile out;
    ASSERT_EQ(empty->SaveToStream(&out), VX_OK);
    // A record is stored in 4 bytes less than its size: 28 bytes of common fields and size - 32 of
    // payload, here 28 + 24 = 52.
    EXPECT_EQ(out.Data().size(), 4u + 56 - 8); // no table after an empty one
    ASSERT_EQ(empty->SaveSubtree(&out, empty->GetId()), VX_OK);
}

TEST_F(VXMultiAnimation, ScaPackForgetsItsFileId) {
    uint32_t fileId = registry.NewFileId();
    {
        VXResourceScaPack pack;
        EXPECT_EQ(pack.GetClassId(), 0x10000022u);
        EXPECT_EQ(pack.GetState(1), 0xFFFFFFFFu);
        pack.SetRootId(fileId | 5);
        VXResourceObject* object = pack.NewRecord<VXAniType>(fileId);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(registry.GetObjectCount(), 1u);
    }
    EXPECT_FALSE(registry.HasFileId(fileId));
    EXPECT_EQ(registry.GetObjectCount(), 0u);
}
