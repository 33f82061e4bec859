#include "resources/VXIdHashMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, VXIdHashMap::Value>> Walk(VXIdHashMap& map) {
    std::vector<std::pair<uint32_t, VXIdHashMap::Value>> entries;
    uint32_t id = 0;
    VXIdHashMap::Value value = 0;
    for (VXResult r = map.First(&id, &value); r == VX_OK; r = map.Next(&id, &value))
        entries.emplace_back(id, value);
    return entries;
}

} // namespace

TEST(VXIdHashMap, EmptyMapFindsNothing) {
    VXIdHashMap map;
    VXIdHashMap::Value value = 7;
    EXPECT_EQ(map.Find(1, &value), VX_E_NOT_FOUND); // no buckets yet
    ASSERT_EQ(map.Init(), VX_OK);
    EXPECT_EQ(map.Init(), VX_OK);
    EXPECT_EQ(map.Find(1, &value), VX_E_NOT_FOUND);
    EXPECT_EQ(map.Remove(1), VX_E_NOT_FOUND);
    EXPECT_EQ(map.First(nullptr, &value), VX_E_NOT_FOUND);
    EXPECT_EQ(value, 7u);
}

TEST(VXIdHashMap, EntriesShareABucketInInsertionOrder) {
    VXIdHashMap map;
    ASSERT_EQ(map.Init(), VX_OK);
    ASSERT_EQ(map.Insert(17, VXIdHashMap::Value(170)), VX_OK);
    ASSERT_EQ(map.Insert(33, VXIdHashMap::Value(330)), VX_OK);
    const VXIdBucket* bucket = map.GetBucket(1);
    ASSERT_NE(bucket, nullptr);
    ASSERT_EQ(bucket->count, 2u);
    EXPECT_EQ(bucket->ids[0], 17u);
    EXPECT_EQ(bucket->ids[1], 33u);
    EXPECT_EQ(bucket->values[1], 330u);

    EXPECT_EQ(map.Remove(17), VX_OK);
    EXPECT_EQ(map.GetCount(), 1u);
    VXIdHashMap::Value value = 0;
    EXPECT_EQ(map.Find(33, &value), VX_OK);
    EXPECT_EQ(value, 330u);
    EXPECT_EQ(map.Find(17, &value), VX_E_NOT_FOUND);
    EXPECT_EQ(map.Remove(17), VX_E_NOT_FOUND);
    EXPECT_EQ(map.GetCount(), 1u);
}

TEST(VXIdHashMap, DuplicateIdsAnswerTheFirstUntilItIsRemoved) {
    VXIdHashMap map;
    map.Insert(5, VXIdHashMap::Value(1)); // creates the buckets on first use
    map.Insert(5, VXIdHashMap::Value(2));
    EXPECT_EQ(map.GetCount(), 2u);
    VXIdHashMap::Value value = 0;
    ASSERT_EQ(map.Find(5, &value), VX_OK);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(map.Remove(5), VX_OK);
    ASSERT_EQ(map.Find(5, &value), VX_OK);
    EXPECT_EQ(value, 2u);
}

TEST(VXIdHashMap, RemoveEntryTakesOnlyTheMatchingValue) {
    VXIdHashMap map;
    map.Insert(5, VXIdHashMap::Value(1));
    map.Insert(5, VXIdHashMap::Value(2));
    EXPECT_EQ(map.RemoveEntry(5, VXIdHashMap::Value(3)), VX_E_NOT_FOUND);
    ASSERT_EQ(map.RemoveEntry(5, VXIdHashMap::Value(2)), VX_OK);
    VXIdHashMap::Value value = 0;
    ASSERT_EQ(map.Find(5, &value), VX_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(map.GetCount(), 1u);
}

TEST(VXIdHashMap, WalkGoesBucketByBucketInInsertionOrder) {
    VXIdHashMap map;
    for (uint32_t id : {33u, 2u, 17u, 16u, 1u, 0xFFFFFFFFu})
        map.Insert(id, VXIdHashMap::Value(id) + 1);
    auto entries = Walk(map);
    std::vector<uint32_t> ids;
    for (auto& [id, value] : entries) {
        ids.push_back(id);
        EXPECT_EQ(value, VXIdHashMap::Value(id) + 1);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{16, 33, 17, 1, 2, 0xFFFFFFFFu}));
    uint32_t id = 0;
    EXPECT_EQ(map.Next(&id, nullptr), VX_E_NOT_FOUND); // past the end stays there
}

TEST(VXIdHashMap, RemovingTheCurrentEntryDuringAWalkSkipsNothing) {
    VXIdHashMap map;
    for (uint32_t id = 1; id <= 64; ++id)
        map.Insert(id * 16, VXIdHashMap::Value(id)); // all in bucket 0
    uint32_t id = 0, seen = 0;
    VXIdHashMap::Value value = 0;
    for (VXResult r = map.First(&id, &value); r == VX_OK; r = map.Next(&id, &value)) {
        ++seen;
        ASSERT_EQ(map.Remove(id), VX_OK);
    }
    EXPECT_EQ(seen, 64u);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(VXIdHashMap, ManyEntriesGrowAndShrinkTheirBuckets) {
    VXIdHashMap map;
    for (uint32_t id = 0; id < 5000; ++id)
        ASSERT_EQ(map.Insert(id, VXIdHashMap::Value(id * 3)), VX_OK);
    for (uint32_t id = 0; id < 5000; id += 2)
        ASSERT_EQ(map.Remove(id), VX_OK);
    EXPECT_EQ(map.GetCount(), 2500u);
    for (uint32_t id = 0; id < 5000; ++id) {
        VXIdHashMap::Value value = 0;
        EXPECT_EQ(map.Find(id, &value), id % 2 ? VX_OK : VX_E_NOT_FOUND);
        if (id % 2) {
            EXPECT_EQ(value, id * 3);
        }
    }
    map.Free();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_FALSE(map.HasBuckets());
}
