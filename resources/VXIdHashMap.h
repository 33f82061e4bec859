// Map from a 32-bit identifier to a pointer-sized value: buckets chosen by identifier modulo
// the bucket count, each bucket an identifier array beside a value array in insertion order.
// Insertions do not check for duplicates, so the first of two equal identifiers is the one
// found. One iteration cursor per map.
//
// The buckets keep the order every walk relies on; finds go through an open-addressed index
// beside them that holds, for each identifier present, the value of its first bucket entry.
// A bucket of the world or the resource registry holds dozens to thousands of entries, and its
// linear search (with a division to pick it) was most of a skill reply's time.
#pragma once

#include "core/VXPointerArray.h"
#include "core/VXResult.h"

#include <cstdint>
#include <memory>

struct VXIdBucket {
    uint32_t count = 0;
    uint32_t growBy = 16; // kept for the record layout; not read
    VXPointerArray ids;
    VXPointerArray values; // entry i belongs to ids entry i
};

class VXIdHashMap {
public:
    using Value = VXPointerArray::Slot;
    static constexpr uint32_t kBucketCount = 16;

    VXIdHashMap() = default;
    ~VXIdHashMap() { Free(); }
    VXIdHashMap(const VXIdHashMap&) = delete;
    VXIdHashMap& operator=(const VXIdHashMap&) = delete;

    // Creates the buckets; 0 when they exist already.
    VXResult Init();
    // Destroys the buckets (not what the values point to).
    void Free();
    bool HasBuckets() const { return buckets_ != nullptr; }

    // Appends the entry to its bucket (creating the buckets on first use).
    VXResult Insert(uint32_t id, Value value);
    // The value of the first entry with this id: 0, or VX_E_NOT_FOUND (value unchanged).
    VXResult Find(uint32_t id, Value* value) const {
        if (!index_)
            return VX_E_NOT_FOUND;
        for (uint32_t at = Home(id);; at = (at + 1) & indexMask_) {
            const IndexSlot& slot = index_[at];
            if (slot.key == id) {
                *value = slot.value;
                return VX_OK;
            }
            if (slot.key == kEmptyKey)
                return VX_E_NOT_FOUND;
        }
    }
    // Removes the first entry with this id.
    VXResult Remove(uint32_t id);
    // Removes the first entry with this id and this value (an object removing itself must not
    // take out another object that carries the same id).
    VXResult RemoveEntry(uint32_t id, Value value);

    // Walk every entry: buckets in order, each in insertion order. VX_E_NOT_FOUND at the end.
    VXResult First(uint32_t* id, Value* value);
    VXResult Next(uint32_t* id, Value* value);

    uint32_t GetCount() const { return count_; }
    uint32_t GetBucketCount() const { return kBucketCount; }
    const VXIdBucket* GetBucket(uint32_t index) const {
        return buckets_ && index < kBucketCount ? &buckets_[index] : nullptr;
    }

    template <class T> VXResult Insert(uint32_t id, T* pointer) {
        return Insert(id, reinterpret_cast<Value>(pointer));
    }
    template <class T> VXResult Find(uint32_t id, T** pointer) const {
        Value value = 0;
        VXResult result = Find(id, &value);
        if (result == VX_OK)
            *pointer = reinterpret_cast<T*>(value);
        return result;
    }

private:
    // A 64-bit key so that every 32-bit id, 0xFFFFFFFF included, differs from the empty mark.
    struct IndexSlot {
        uint64_t key;
        Value value;
    };
    static constexpr uint64_t kEmptyKey = ~uint64_t(0);
    static constexpr uint32_t kMinIndexSlots = 32;

    // Fibonacci hashing: consecutive ids (the common case) land on spread-out slots.
    uint32_t Home(uint32_t id) const { return uint32_t(id * 0x9E3779B9u) >> indexShift_; }
    VXIdBucket* BucketOf(uint32_t id) const { return &buckets_[id % kBucketCount]; }
    VXResult RemoveAt(VXIdBucket& bucket, uint32_t index);
    VXResult GrowIndex();
    // Points id's index slot at the first entry of its bucket carrying id, or drops the slot
    // when none is left.
    void RefreshIndex(uint32_t id, const VXIdBucket& bucket);
    void EraseIndexSlot(uint32_t at);

    uint32_t count_ = 0;
    std::unique_ptr<VXIdBucket[]> buckets_;
    uint32_t iterBucket_ = 0;
    uint32_t iterPosition_ = 0;
    std::unique_ptr<IndexSlot[]> index_;
    uint32_t indexMask_ = 0;
    uint32_t indexShift_ = 32;
    uint32_t indexUsed_ = 0; // distinct ids present
};
