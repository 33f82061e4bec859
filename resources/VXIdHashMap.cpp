/*
 * Maps ids to values, duplicate ids allowed, through two structures that must agree. Entries live
 * in a fixed set of buckets with parallel lists of ids and values; a linear-probing index beside
 * them has one slot for each distinct id, holding its first entry's value. Insert fills the bucket
 * and then the index, and both ways of removing end in RemoveAt, which repairs the index and the
 * walk. First and Next share one position, so a map supports one walk at a time.
 */
#include "resources/VXIdHashMap.h"

#include <new>

namespace {

// Counts up to the exponent: 16 gives 4. GrowIndex passes at most 2^30, which keeps the shift
// within 32 bits.
uint32_t Log2(uint32_t powerOfTwo) {
    uint32_t bits = 0;
    while ((1u << bits) < powerOfTwo)
        ++bits;
    return bits;
}

} // namespace

VXResult VXIdHashMap::Init() {
    if (buckets_)
        return VX_OK;
    // Both arrays are made before any member changes, so running out of memory leaves the map
    // uninitialised and Init can be tried again.
    std::unique_ptr<VXIdBucket[]> buckets(new (std::nothrow) VXIdBucket[kBucketCount]);
    std::unique_ptr<IndexSlot[]> index(new (std::nothrow) IndexSlot[kMinIndexSlots]);
    if (!buckets || !index)
        return VX_E_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < kMinIndexSlots; ++i)
        index[i] = {kEmptyKey, 0};
    buckets_ = std::move(buckets);
    index_ = std::move(index);
    indexMask_ = kMinIndexSlots - 1;
    indexShift_ = 32 - Log2(kMinIndexSlots);
    indexUsed_ = 0;
    count_ = 0;
    iterBucket_ = iterPosition_ = 0;
    return VX_OK;
}

void VXIdHashMap::Free() {
    buckets_.reset();
    index_.reset();
    indexMask_ = 0;
    indexShift_ = 32;
    indexUsed_ = 0;
    count_ = 0;
    iterBucket_ = iterPosition_ = 0;
}

VXResult VXIdHashMap::GrowIndex() {
    const uint32_t slots = (indexMask_ + 1) * 2;
    if (slots == 0 || slots > 0x40000000u)
        return VX_E_OUT_OF_MEMORY;
    std::unique_ptr<IndexSlot[]> grown(new (std::nothrow) IndexSlot[slots]);
    if (!grown)
        return VX_E_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < slots; ++i)
        grown[i] = {kEmptyKey, 0};
    std::unique_ptr<IndexSlot[]> old = std::move(index_);
    const uint32_t oldSlots = indexMask_ + 1;
    index_ = std::move(grown);
    indexMask_ = slots - 1;
    indexShift_ = 32 - Log2(slots);
    for (uint32_t i = 0; i < oldSlots; ++i) {
        if (old[i].key == kEmptyKey)
            continue;
        uint32_t at = Home(uint32_t(old[i].key));
        while (index_[at].key != kEmptyKey)
            at = (at + 1) & indexMask_;
        index_[at] = old[i];
    }
    return VX_OK;
}

VXResult VXIdHashMap::Insert(uint32_t id, Value value) {
    if (!buckets_) {
        VXResult result = Init();
        if (result != VX_OK)
            return result;
    }
    // Room in the index first, so a failure leaves the map as it was. Half full at most keeps
    // the probe runs short.
    if (2 * (indexUsed_ + 1) > indexMask_ + 1) {
        // With 16 slots, the eighth id still fits (2 * 8 is not over 16); once eight are used, the
        // next insert doubles the index. Empty slots therefore always remain, and they are what
        // ends a probe for an absent id.
        VXResult result = GrowIndex();
        if (result != VX_OK)
            return result;
    }
    VXIdBucket& bucket = *BucketOf(id);
    VXResult result = bucket.values.Append(value);
    if (result != VX_OK)
        return result;
    result = bucket.ids.Append(VXPointerArray::Slot(id));
    if (result != VX_OK) {
        // The two lists must stay the same length, so the value just added is taken back.
        bucket.values.RemoveAt(bucket.values.GetCount() - 1);
        return result;
    }
    ++bucket.count;
    ++count_;
    // A later duplicate leaves the index on the first entry.
    uint32_t at = Home(id);
    while (index_[at].key != kEmptyKey && index_[at].key != id)
        at = (at + 1) & indexMask_;
    if (index_[at].key == kEmptyKey) {
        index_[at] = {id, value};
        ++indexUsed_;
    }
    return VX_OK;
}

// A probe stops at the first empty slot, so a bare gap would hide the ids behind it.
void VXIdHashMap::EraseIndexSlot(uint32_t at) {
    // Backward-shift deletion: pull later members of the run into the hole when their home
    // slot does not lie (cyclically) between the hole and themselves.
    uint32_t hole = at;
    for (uint32_t next = (hole + 1) & indexMask_; index_[next].key != kEmptyKey; next = (next + 1) & indexMask_) {
        const uint32_t home = Home(uint32_t(index_[next].key));
        // With 8 slots, hole 2 and next 4: an id whose home is 3 stays (1 < 2), while one whose
        // home is 2 moves into the hole (2 < 2 fails). The mask keeps these distances right across
        // the wrap.
        const bool homeAfterHole = ((next - home) & indexMask_) < ((next - hole) & indexMask_);
        if (homeAfterHole)
            continue;
        index_[hole] = index_[next];
        hole = next;
    }
    index_[hole] = {kEmptyKey, 0};
    --indexUsed_;
}

// Called after the entry has left the bucket. If another entry has the id, the slot takes the
// first such entry's value; otherwise the slot is erased. Removing A from A, B under one id leaves
// B in the index.
void VXIdHashMap::RefreshIndex(uint32_t id, const VXIdBucket& bucket) {
    uint32_t at = Home(id);
    while (index_[at].key != id) {
        if (index_[at].key == kEmptyKey)
            return;
        at = (at + 1) & indexMask_;
    }
    const uint32_t n = bucket.ids.GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        if (bucket.ids[i] == VXPointerArray::Slot(id)) {
            index_[at].value = bucket.values[i];
            return;
        }
    }
    EraseIndexSlot(at);
}

// With the walk about to read place 3 of this bucket, removing place 1 shifts the rest down, so
// the walk must read place 2 next.
VXResult VXIdHashMap::RemoveAt(VXIdBucket& bucket, uint32_t index) {
    if (index >= bucket.values.GetCount())
        return VX_E_RANGE;
    const uint32_t id = uint32_t(bucket.ids[index]);
    bucket.values.RemoveAt(index);
    bucket.ids.RemoveAt(index);
    --bucket.count;
    --count_;
    RefreshIndex(id, bucket);
    // Keep a running walk on the entry that moved into this place.
    if (uint32_t(&bucket - buckets_.get()) == iterBucket_ && index < iterPosition_)
        --iterPosition_;
    return VX_OK;
}

VXResult VXIdHashMap::Remove(uint32_t id) {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    VXIdBucket& bucket = *BucketOf(id);
    // An empty bucket must stop here: the last place passed to Find, count - 1, would wrap round.
    if (bucket.count == 0)
        return VX_E_NOT_FOUND;
    uint32_t index = 0;
    if (bucket.ids.Find(VXPointerArray::Slot(id), 0, bucket.ids.GetCount() - 1, &index) != VX_OK)
        return VX_E_NOT_FOUND;
    return RemoveAt(bucket, index);
}

VXResult VXIdHashMap::RemoveEntry(uint32_t id, Value value) {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    VXIdBucket& bucket = *BucketOf(id);
    // From the back: the value names the entry, and the objects of a file just released are
    // usually the latest ones in a long bucket.
    uint32_t n = bucket.ids.GetCount() < bucket.values.GetCount() ? bucket.ids.GetCount() : bucket.values.GetCount();
    for (uint32_t i = n; i-- > 0;) {
        if (bucket.ids[i] == VXPointerArray::Slot(id) && bucket.values[i] == value)
            return RemoveAt(bucket, i);
    }
    return VX_E_NOT_FOUND;
}

VXResult VXIdHashMap::First(uint32_t* id, Value* value) {
    iterBucket_ = 0;
    iterPosition_ = 0;
    return Next(id, value);
}

// Walks bucket by bucket, not in insertion order, and passes over empty ones. At the end
// iterBucket_ stays past the last bucket, so further calls keep failing until First restarts the
// walk.
VXResult VXIdHashMap::Next(uint32_t* id, Value* value) {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    while (iterBucket_ < kBucketCount) {
        const VXIdBucket& bucket = buckets_[iterBucket_];
        if (iterPosition_ < bucket.count) {
            if (id)
                *id = static_cast<uint32_t>(bucket.ids[iterPosition_]);
            if (value)
                *value = bucket.values[iterPosition_];
            ++iterPosition_;
            return VX_OK;
        }
        ++iterBucket_;
        iterPosition_ = 0;
    }
    return VX_E_NOT_FOUND;
}
