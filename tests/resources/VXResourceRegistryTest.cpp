/*
 * Tests the registry that turns resource ids into live objects, together with the local managers
 * that own those objects. The fixture installs one registry through a scope guard, and records
 * reach their children and siblings by looking ids up in it, not by pointer. An id is a file id,
 * whose low 16 bits are clear, combined with a nonzero index, so most tests draw a file id first
 * and create records under it. Where a count must fall back to zero, the owner is destroyed first,
 * because its objects leave the registry with it.
 */
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceMultiAnimation.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXScaRecords.h"
#include "tests/resources/ResourceTestSupport.h"

#include <set>

namespace {

// A file of one kind node whose children are n channels.
Bytes ChannelList(uint32_t n) {
    Bytes b;
    // The last two numbers are the first child and the next sibling, with 0 for no link. For n = 2
    // the node has index 1 and first child 2, record 2 names 3 as its sibling, and record 3 ends
    // the list with 0.
    b.Record(0x10000012, 52, 1, 0, n ? 2 : 0, 0, {1});
    for (uint32_t i = 0; i < n; ++i)
        b.Record(0x10000010, 52, 2 + i, 1, 0, i + 1 < n ? 3 + i : 0);
    return b;
}

} // namespace

using VXResourceRegistry = ResourceTest;

TEST_F(VXResourceRegistry, GuardInstallsAndRestores) {
    EXPECT_EQ(VXGetResourceRegistry(), &registry);
    {
        VXResourceObjectManager inner;
        inner.Init();
        // Declared after inner, so it is destroyed first and the outer registry is back in place
        // before inner goes away.
        VXResourceRegistryScope innerScope(&inner);
        EXPECT_EQ(VXGetResourceRegistry(), &inner);
    }
    EXPECT_EQ(VXGetResourceRegistry(), &registry);
    scope.reset();
    EXPECT_EQ(VXGetResourceRegistry(), nullptr);
}

TEST_F(VXResourceRegistry, WithoutARegistryLoadsFailAndLookupsFindNothing) {
    scope.reset();
    Bytes b = ChannelList(1);
    VXAniType node;
    uint32_t offset = 4;
    EXPECT_EQ(node.LoadFromBuffer(b.data.data(), uint32_t(b.data.size()), &offset, 0), VX_E_BAD_ARG);
    // Starts at a wrong value so that the zero below proves the call wrote its result even with no
    // registry to search.
    uint32_t count = 9;
    EXPECT_EQ(node.CountChildren(&count), VX_OK);
    EXPECT_EQ(count, 0u);
    VXResourceAnimation animation;
    VXFile file;
    file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
    EXPECT_EQ(animation.Load(&file), VX_E_BAD_ARG);
    EXPECT_EQ(animation.GetChannelCount(), 0u);
}

TEST_F(VXResourceRegistry, TwoLoadsInOneTickGetDifferentFileIds) {
    // The clock is frozen: generators seeded afresh per draw would repeat themselves.
    Bytes b = ChannelList(2);
    std::set<uint32_t> fileIds;
    // Keeps every animation alive until the counts are checked, since destroying one gives its
    // file id back.
    std::vector<std::unique_ptr<VXResourceMultiAnimation>> loaded;
    for (int i = 0; i < 8; ++i) {
        VXFile file;
        file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
        auto multi = std::make_unique<VXResourceMultiAnimation>();
        ASSERT_EQ(multi->LoadFromFile(&file), VX_OK);
        ASSERT_NE(multi->GetRootId(), 0u);
        fileIds.insert(VXResourceFileId(multi->GetRootId()));
        loaded.push_back(std::move(multi));
    }
    EXPECT_EQ(fileIds.size(), 8u);
    EXPECT_EQ(registry.GetFileIdCount(), 8u);
    loaded.clear();
    EXPECT_EQ(registry.GetFileIdCount(), 0u);
    EXPECT_EQ(registry.GetObjectCount(), 0u);
}

TEST_F(VXResourceRegistry, SeededIdsRepeatAndNeverHitZero) {
    // Two managers with one seed must draw the same sequence, which shows that ids depend on the
    // seed and the draws alone.
    VXResourceObjectManager a, b;
    a.Init();
    b.Init();
    a.SeedIds(42);
    b.SeedIds(42);
    for (int i = 0; i < 50; ++i) {
        uint32_t id = a.NewFileId();
        EXPECT_EQ(id, b.NewFileId());
        EXPECT_NE(id, 0u);
        EXPECT_EQ(VXResourceIndex(id), 0u);
    }
    EXPECT_EQ(a.GetFileIdCount(), 50u);
    a.AddFileId(0x10000);
    a.AddFileId(0x10000); // recorded once
    // The id was added twice, yet one removal is enough, so file ids are not reference counted.
    // Removing it again still answers VX_OK.
    a.RemoveFileId(0x10000);
    EXPECT_FALSE(a.HasFileId(0x10000));
    EXPECT_EQ(a.RemoveFileId(0x10000), VX_OK);
}

TEST_F(VXResourceRegistry, NewObjectIdAvoidsRegisteredIndices) {
    // Fill a good part of one file's index space; every fresh index must still be free.
    uint32_t fileId = registry.NewFileId();
    VXLocalResourceObjectManager owner;
    std::vector<VXAniChannel*> made;
    // 20000 of the 65535 nonzero indices are taken, about 30 percent. A generator that ignored the
    // registry would then almost surely hit a used index within the 100 draws below.
    for (uint32_t i = 0; i < 20000; ++i) {
        VXAniChannel* channel = owner.NewRecord<VXAniChannel>(fileId);
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(VXResourceIndex(channel->GetId()), 0u);
        ASSERT_EQ(VXResourceFileId(channel->GetId()), fileId);
    }
    std::set<uint32_t> ids;
    for (VXResourceObject* object : owner.Objects())
        ids.insert(object->GetId());
    EXPECT_EQ(ids.size(), 20000u);
    for (int i = 0; i < 100; ++i) {
        // NewObjectId only proposes an index and registers nothing, so the draws are compared with
        // the registered ids and not with each other.
        uint16_t index = registry.NewObjectId(fileId);
        ASSERT_NE(index, 0);
        EXPECT_EQ(ids.count(fileId | index), 0u);
    }
}

TEST_F(VXResourceRegistry, LocalManagerDeletesItsObjectsEvenWhenOneWasUnregistered) {
    uint32_t fileId = registry.NewFileId();
    {
        VXLocalResourceObjectManager owner;
        VXAniChannel* a = owner.NewRecord<VXAniChannel>(fileId);
        owner.NewRecord<VXAniChannel>(fileId);
        ASSERT_EQ(registry.GetObjectCount(), 2u);
        // The object outlives its registration: its id can still be read, and a second removal
        // reports that nothing was found.
        EXPECT_EQ(registry.Unregister(a->GetId()), VX_OK);
        EXPECT_EQ(registry.Unregister(a->GetId()), VX_E_NOT_FOUND);
        uint32_t first = 0;
        // The owner answers from its own list, which still holds the unregistered object. That
        // list is what lets it delete both objects at the end of the block.
        EXPECT_EQ(owner.GetFirst(&first), VX_OK);
        EXPECT_EQ(first, a->GetId());
    }
    EXPECT_EQ(registry.GetObjectCount(), 0u);
}

TEST_F(VXResourceRegistry, ObjectsSharingAnIdUnregisterOnlyThemselves) {
    // Two records of a damaged file carry one index.
    Bytes b;
    b.Record(0x10000010, 52, 7, 0, 0, 0, {1}).Record(0x10000010, 52, 7, 0, 0, 0, {2});
    {
        VXResourceMultiAnimation owner;
        VXFile file;
        file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
        ASSERT_EQ(owner.LoadFromFile(&file), VX_OK);
        // Both records are kept although they share index 7. Each destructor must then remove its
        // own entry, because removal by id alone could take out the other object's entry.
        ASSERT_EQ(owner.GetIdCount(), 2u);
        EXPECT_EQ(registry.GetObjectCount(), 2u);
    }
    EXPECT_EQ(registry.GetObjectCount(), 0u);
}

TEST_F(VXResourceRegistry, ChildWalks) {
    uint32_t fileId = registry.NewFileId();
    VXLocalResourceObjectManager owner;
    VXAniType* parent = owner.NewRecord<VXAniType>(fileId);
    VXAniChannel* c[4];
    for (auto& child : c) {
        child = owner.NewRecord<VXAniChannel>(fileId);
        ASSERT_EQ(parent->AddChild(child), VX_OK);
        EXPECT_EQ(child->GetParent(), parent->GetId());
    }
    uint32_t count = 0;
    parent->CountChildren(&count);
    EXPECT_EQ(count, 4u);
    // A negative position is treated as 0, while a position past the end gives the id 0.
    EXPECT_EQ(parent->GetChildId(-1), c[0]->GetId());
    EXPECT_EQ(parent->GetChildId(0), c[0]->GetId());
    EXPECT_EQ(parent->GetChildId(3), c[3]->GetId());
    EXPECT_EQ(parent->GetChildId(4), 0u);
    EXPECT_EQ(parent->AddChild(0x12345678u), VX_E_NOT_FOUND);
    EXPECT_EQ(parent->AddChild(c[1]), VX_E_BAD_ARG); // already a child
    EXPECT_EQ(parent->AddChild(parent), VX_E_BAD_ARG);

    // An unknown identifier in the middle ends the list there.
    registry.Unregister(c[2]->GetId(), c[2]);
    parent->CountChildren(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(parent->GetChildId(2), 0u);
    registry.Register(c[2]);

    // A cycle ends every walk instead of hanging.
    c[3]->SetNextSibling(c[1]->GetId());
    parent->CountChildren(&count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(parent->GetChildId(10), 0u);
    EXPECT_EQ(parent->AddChild(owner.NewRecord<VXAniChannel>(fileId)), VX_E_DATA);
    VXBufferFile sink;
    EXPECT_EQ(parent->SaveSubtree(&sink, parent->GetId()), VX_E_DATA);
    // A parent that is its own child as well.
    c[3]->SetNextSibling(0);
    c[0]->SetFirstChild(parent->GetId());
    EXPECT_EQ(parent->SaveSubtree(&sink, parent->GetId()), VX_E_DATA);
    // A missing link stops the save with the registry's answer.
    c[0]->SetFirstChild(0x7777);
    EXPECT_EQ(parent->SaveSubtree(&sink, parent->GetId()), VX_E_NOT_FOUND);
}

TEST_F(VXResourceRegistry, DeepChainsSaveWithoutRecursion) {
    uint32_t fileId = registry.NewFileId();
    VXLocalResourceObjectManager owner;
    VXResourceObject* previous = owner.NewRecord<VXAniChannel>(fileId);
    uint32_t root = previous->GetId();
    for (int i = 0; i < 20000; ++i) {
        VXResourceObject* next = owner.NewRecord<VXAniChannel>(fileId);
        ASSERT_NE(next, nullptr);
        // Every record is the only child of the one before it, so the tree is 20001 levels deep
        // and a recursive save would need as many stack frames.
        previous->SetFirstChild(next->GetId());
        previous = next;
    }
    VXBufferFile sink;
    // The id argument selects the subtree, not the object the call is made on: here the deepest
    // record saves from the root, and 20001 records of 48 bytes come out.
    EXPECT_EQ(previous->SaveSubtree(&sink, root), VX_OK);
    EXPECT_EQ(sink.Data().size(), 20001u * 48);
}
