#include "resources/VXIdHashMap.h"

#include <new>

VXResult VXIdHashMap::Init() {
    if (buckets_)
        return VX_OK;
    buckets_.reset(new (std::nothrow) VXIdBucket[bucketCount_]);
    if (!buckets_)
        return VX_E_OUT_OF_MEMORY;
    count_ = 0;
    iterBucket_ = iterPosition_ = 0;
    return VX_OK;
}

void VXIdHashMap::Free() {
    buckets_.reset();
    count_ = 0;
    iterBucket_ = iterPosition_ = 0;
}

VXResult VXIdHashMap::Insert(uint32_t id, Value value) {
    if (!buckets_) {
        VXResult result = Init();
        if (result != VX_OK)
            return result;
    }
    VXIdBucket& bucket = *BucketOf(id);
    VXResult result = bucket.values.Append(value);
    if (result != VX_OK)
        return result;
    result = bucket.ids.Append(VXPointerArray::Slot(id));
    if (result != VX_OK) {
        bucket.values.RemoveAt(bucket.values.GetCount() - 1);
        return result;
    }
    ++bucket.count;
    ++count_;
    return VX_OK;
}

VXResult VXIdHashMap::Find(uint32_t id, Value* value) const {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    const VXIdBucket& bucket = *BucketOf(id);
    if (bucket.count == 0)
        return VX_E_NOT_FOUND;
    uint32_t index = 0;
    if (bucket.ids.Find(VXPointerArray::Slot(id), 0, bucket.ids.GetCount() - 1, &index) != VX_OK)
        return VX_E_NOT_FOUND;
    if (index >= bucket.values.GetCount())
        return VX_E_RANGE;
    *value = bucket.values[index];
    return VX_OK;
}

VXResult VXIdHashMap::RemoveAt(VXIdBucket& bucket, uint32_t index) {
    if (index >= bucket.values.GetCount())
        return VX_E_RANGE;
    bucket.values.RemoveAt(index);
    bucket.ids.RemoveAt(index);
    --bucket.count;
    --count_;
    // Keep a running walk on the entry that moved into this place.
    if (uint32_t(&bucket - buckets_.get()) == iterBucket_ && index < iterPosition_)
        --iterPosition_;
    return VX_OK;
}

VXResult VXIdHashMap::Remove(uint32_t id) {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    VXIdBucket& bucket = *BucketOf(id);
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

VXResult VXIdHashMap::Next(uint32_t* id, Value* value) {
    if (!buckets_)
        return VX_E_NOT_FOUND;
    while (iterBucket_ < bucketCount_) {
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
