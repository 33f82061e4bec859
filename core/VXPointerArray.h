// Growable array of identifiers or pointers that its owner manages: 16 inline slots,
// doubling when full on insertion, halving when it has emptied to half (from 32 slots up).
// Slots are pointer-sized so a pointer fits where the system keeps a 32-bit value.
#pragma once

#include "core/VXResult.h"

#include <cstdint>

class VXPointerArray {
public:
    using Slot = uintptr_t;
    static constexpr uint32_t kInline = 16;

    VXPointerArray();
    VXPointerArray(const VXPointerArray& other);
    VXPointerArray& operator=(const VXPointerArray& other);
    ~VXPointerArray();

    // Moves the elements to storage of n slots (inline when n <= 16), keeping min(count, n).
    VXResult Reserve(uint32_t n);
    VXResult InsertAt(uint32_t index, const Slot& value);
    VXResult RemoveAt(uint32_t index);
    // Searches slots first..last inclusive.
    VXResult Find(const Slot& value, uint32_t first, uint32_t last, uint32_t* index) const;
    VXResult GetAt(uint32_t index, Slot* value) const;
    VXResult GetFirst(Slot* value) const;

    // Pointer conveniences over the same slots.
    template <class T> VXResult InsertAt(uint32_t index, T* pointer) {
        return InsertAt(index, reinterpret_cast<Slot>(pointer));
    }
    template <class T> VXResult Append(T* pointer) { return InsertAt(count_, reinterpret_cast<Slot>(pointer)); }
    VXResult Append(const Slot& value) { return InsertAt(count_, value); }
    template <class T> VXResult GetAt(uint32_t index, T** pointer) const {
        Slot slot = 0;
        VXResult result = GetAt(index, &slot);
        if (result == VX_OK)
            *pointer = reinterpret_cast<T*>(slot);
        return result;
    }
    template <class T> VXResult Find(T* pointer, uint32_t* index) const {
        return count_ ? Find(reinterpret_cast<Slot>(pointer), 0, count_ - 1, index) : VX_E_BAD_ARG;
    }
    // Unchecked element access for loops over 0..GetCount()-1.
    Slot operator[](uint32_t index) const { return data_[index]; }
    template <class T> T* PointerAt(uint32_t index) const { return reinterpret_cast<T*>(data_[index]); }

    uint32_t GetCount() const { return count_; }
    uint32_t GetCapacity() const { return capacity_; }
    bool IsInline() const { return data_ == inline_; }
    // Empties the array and returns it to the inline slots.
    void RemoveAll();

private:
    Slot inline_[kInline];
    Slot* data_;
    uint32_t capacity_;
    uint32_t count_;
};
