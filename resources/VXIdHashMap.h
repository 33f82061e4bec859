// Map from a 32-bit identifier to a pointer-sized value: buckets chosen by identifier modulo
// the bucket count, each bucket an identifier array beside a value array in insertion order,
// searched linearly. Insertions do not check for duplicates, so the first of two equal
// identifiers is the one found. One iteration cursor per map.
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
    // The value of the first entry with this id: 0, or VX_E_NOT_FOUND.
    VXResult Find(uint32_t id, Value* value) const;
    // Removes the first entry with this id.
    VXResult Remove(uint32_t id);
    // Removes the first entry with this id and this value (an object removing itself must not
    // take out another object that carries the same id).
    VXResult RemoveEntry(uint32_t id, Value value);

    // Walk every entry: buckets in order, each in insertion order. VX_E_NOT_FOUND at the end.
    VXResult First(uint32_t* id, Value* value);
    VXResult Next(uint32_t* id, Value* value);

    uint32_t GetCount() const { return count_; }
    uint32_t GetBucketCount() const { return bucketCount_; }
    const VXIdBucket* GetBucket(uint32_t index) const {
        return buckets_ && index < bucketCount_ ? &buckets_[index] : nullptr;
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
    VXIdBucket* BucketOf(uint32_t id) const { return &buckets_[id % bucketCount_]; }
    VXResult RemoveAt(VXIdBucket& bucket, uint32_t index);

    uint32_t count_ = 0;
    uint32_t bucketCount_ = kBucketCount;
    std::unique_ptr<VXIdBucket[]> buckets_;
    uint32_t iterBucket_ = 0;
    uint32_t iterPosition_ = 0;
};
