/*
 * Checks a map from 32-bit ids to values that keeps its entries in buckets chosen by id modulo the
 * bucket count. The tests fix the order inside a bucket, which of several entries with one id is
 * found or removed, and how a First/Next walk behaves when entries vanish under it. Small
 * hand-made cases come first. The last test then runs long random sequences against a plain model
 * of vectors, comparing each answer and finally the whole walk.
 */
#include "resources/VXIdHashMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Collects the entries in walk order. The map itself holds the walk position, so a later Next
// continues from where this loop ended.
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
    // The odd starting value shows at the end that none of the failed lookups wrote to the output.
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
    // 17 and 33 both leave 1 when divided by 16, so they meet in bucket 1.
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
    // Removing 17 moves 33 to the front of the bucket, and the lookup must follow it to its new
    // place.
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
    // The id exists but not with this value, so nothing may be removed; Remove(5) would have taken
    // the first entry whatever its value.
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
    // Bucket 0 holds 16; bucket 1 holds 33, 17 and 1 as inserted; bucket 2 holds 2; and
    // 0xFFFFFFFF, which leaves 15, comes last.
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
    // Each removal pulls the following entries forward in the bucket being walked. A walk that
    // still stepped on by one would miss every second entry and see 32 instead of 64.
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
    // Even ids live in even buckets, so this empties half of the buckets completely and leaves the
    // odd ones as full as before, about 312 entries each.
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
    // Free drops the buckets along with the entries; a later Insert would have to create them
    // again.
    map.Free();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_FALSE(map.HasBuckets());
}

// The finds go through an index beside the buckets: on random inserts (duplicates included),
// removals by id and by entry, and finds, the map must answer what a plain list of buckets in
// insertion order answers, and walk in the same order.
TEST(VXIdHashMap, AgreesWithPlainBucketsOnRandomOperations) {
    struct Entry {
        uint32_t id;
        VXIdHashMap::Value value;
    };
    // A range of 40 piles up duplicates, 700 mixes hits and misses, and the last one spreads ids
    // over all 32 bits.
    for (uint32_t idRange : {40u, 700u, 0xFFFFFFFFu}) {
        VXIdHashMap map;
        std::vector<std::vector<Entry>> model(VXIdHashMap::kBucketCount);
        std::vector<uint32_t> seen;
        // The seed depends only on the range, so a failing step comes back on each run.
        uint32_t state = 12345u + idRange;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after very few steps, and the small
            // remainders taken below would show it, so they are dropped. That leaves 24 bits.
            return state >> 8;
        };
        auto pickId = [&] {
            // Mostly ids used before, so duplicates and removals hit.
            if (!seen.empty() && next() % 4 != 0)
                return seen[next() % seen.size()];
            // One draw has only 24 bits, so two are combined to reach the full 32.
            uint32_t id = idRange == 0xFFFFFFFFu ? (next() << 8) ^ next() : next() % idRange;
            // About one new id in fifty is the highest possible value, which the small ranges
            // would never produce.
            if (next() % 50 == 0)
                id = 0xFFFFFFFFu;
            seen.push_back(id);
            return id;
        };
        // The first match in insertion order wins, and a miss leaves the output alone, as Find
        // must do.
        auto modelFind = [&](uint32_t id, VXIdHashMap::Value* value) {
            for (const Entry& e : model[id % VXIdHashMap::kBucketCount])
                if (e.id == id) {
                    *value = e.value;
                    return true;
                }
            return false;
        };
        for (int step = 0; step < 20000; ++step) {
            const uint32_t id = pickId();
            std::vector<Entry>& bucket = model[id % VXIdHashMap::kBucketCount];
            switch (next() % 8) {
            case 0:
            case 1:
            case 2: {
                const VXIdHashMap::Value value = next() % 5; // equal values under one id too
                ASSERT_EQ(map.Insert(id, value), VX_OK);
                bucket.push_back({id, value});
                break;
            }
            case 3: {
                // Remove takes the oldest entry with the id, so the model searches from the front.
                size_t i = 0;
                while (i < bucket.size() && bucket[i].id != id)
                    ++i;
                const bool present = i < bucket.size();
                ASSERT_EQ(map.Remove(id), present ? VX_OK : VX_E_NOT_FOUND);
                if (present)
                    bucket.erase(bucket.begin() + long(i));
                break;
            }
            case 4: {
                const VXIdHashMap::Value value = next() % 5;
                // RemoveEntry takes the newest entry matching both id and value, so the search
                // runs from the back. With values 1, 2, 1 under one id, removing 1 leaves 1, 2 and
                // not 2, 1. Here i ends one past the match, or at 0 if there is none.
                size_t i = bucket.size();
                while (i > 0 && !(bucket[i - 1].id == id && bucket[i - 1].value == value))
                    --i;
                ASSERT_EQ(map.RemoveEntry(id, value), i ? VX_OK : VX_E_NOT_FOUND);
                if (i)
                    bucket.erase(bucket.begin() + long(i - 1));
                break;
            }
            // Four of the eight draws land here, so half of the steps are finds. Inserts take
            // three and removals two, which lets the map grow over the run.
            default: {
                // Stored values stay below 5, so 77 can only survive if a failed Find left the
                // output untouched.
                VXIdHashMap::Value expected = 99, got = 77;
                const bool present = modelFind(id, &expected);
                ASSERT_EQ(map.Find(id, &got), present ? VX_OK : VX_E_NOT_FOUND) << "id " << id << " step " << step;
                EXPECT_EQ(got, present ? expected : VXIdHashMap::Value(77));
            }
            }
        }
        // Every id ever used, and the walk.
        for (uint32_t id : seen) {
            VXIdHashMap::Value expected = 0, got = 0;
            const bool present = modelFind(id, &expected);
            ASSERT_EQ(map.Find(id, &got), present ? VX_OK : VX_E_NOT_FOUND);
            if (present) {
                EXPECT_EQ(got, expected);
            }
        }
        // Equal order matters here, not just equal content: the model's buckets are read from
        // first to last, each in insertion order.
        std::vector<std::pair<uint32_t, VXIdHashMap::Value>> walked = Walk(map), expected;
        for (const auto& bucket : model)
            for (const Entry& e : bucket)
                expected.emplace_back(e.id, e.value);
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(map.GetCount(), uint32_t(expected.size()));
    }
}
