/*
 * Stores pointer-sized slots in an inline block of 16 and moves them to a heap block when
 * insertion runs out of room. data_ points at one or the other, and comparing it with inline_
 * decides whether there is a block to delete. Growth and shrinking both go through Reserve, while
 * RemoveAll resets to the inline slots directly. The slots are plain values: whatever they point
 * to is never freed here.
 */
#include "core/VXPointerArray.h"

#include <cstring>
#include <new>

VXPointerArray::VXPointerArray() : data_(inline_), capacity_(kInline), count_(0) {}

VXPointerArray::VXPointerArray(const VXPointerArray& other) : VXPointerArray() { *this = other; }

VXPointerArray& VXPointerArray::operator=(const VXPointerArray& other) {
    if (this == &other)
        return *this;
    // Each array keeps its own storage; copying never shares the inline slots.
    RemoveAll();
    // If this allocation fails, the target stays empty, because its old contents are already gone.
    if (other.capacity_ > kInline && Reserve(other.capacity_) != VX_OK)
        return *this;
    std::memcpy(data_, other.data_, other.count_ * sizeof(Slot));
    count_ = other.count_;
    return *this;
}

VXPointerArray::~VXPointerArray() {
    if (data_ != inline_)
        delete[] data_;
}

void VXPointerArray::RemoveAll() {
    if (data_ != inline_)
        delete[] data_;
    data_ = inline_;
    capacity_ = kInline;
    count_ = 0;
}

VXResult VXPointerArray::Reserve(uint32_t n) {
    if (n < kInline)
        n = kInline;
    Slot* storage = inline_;
    if (n > kInline) {
        storage = new (std::nothrow) Slot[n];
        if (!storage)
            return VX_E_OUT_OF_MEMORY;
    }
    // Equal only when both are the inline slots, where nothing has to move.
    if (storage == data_)
        return VX_OK;
    uint32_t keep = count_ < n ? count_ : n;
    std::memmove(storage, data_, keep * sizeof(Slot));
    if (data_ != inline_)
        delete[] data_;
    data_ = storage;
    capacity_ = n;
    count_ = keep;
    return VX_OK;
}

VXResult VXPointerArray::InsertAt(uint32_t index, const Slot& value) {
    if (index > count_)
        return VX_E_RANGE;
    Slot copy = value; // the value may live in this array
    if (count_ + 1 > capacity_) {
        // Stops doubling before it can wrap: 0x80000000 * 2 would be 0 in 32 bits.
        if (capacity_ > 0x40000000u)
            return VX_E_OUT_OF_MEMORY;
        VXResult result = Reserve(capacity_ * 2);
        if (result != VX_OK)
            return result;
    }
    std::memmove(data_ + index + 1, data_ + index, (count_ - index) * sizeof(Slot));
    data_[index] = copy;
    ++count_;
    return VX_OK;
}

VXResult VXPointerArray::RemoveAt(uint32_t index) {
    if (index >= count_)
        return VX_E_RANGE;
    std::memmove(data_ + index, data_ + index + 1, (count_ - index - 1) * sizeof(Slot));
    --count_;
    // With capacity 32, going from 17 to 16 elements moves them back inline. The element is
    // already removed at this point, even when Reserve reports a failure.
    if (count_ <= capacity_ / 2 && capacity_ >= 2 * kInline)
        return Reserve(capacity_ / 2);
    return VX_OK;
}

VXResult VXPointerArray::Find(const Slot& value, uint32_t first, uint32_t last, uint32_t* index) const {
    // An empty array fails here too, as no last is below a count of 0.
    if (first > last || last >= count_)
        return VX_E_BAD_ARG;
    for (uint32_t i = first; i <= last; ++i) {
        if (data_[i] == value) {
            if (index)
                *index = i;
            return VX_OK;
        }
    }
    return VX_E_NOT_FOUND;
}

VXResult VXPointerArray::GetAt(uint32_t index, Slot* value) const {
    if (index >= count_)
        return VX_E_RANGE;
    *value = data_[index];
    return VX_OK;
}

VXResult VXPointerArray::GetFirst(Slot* value) const { return GetAt(0, value); }
