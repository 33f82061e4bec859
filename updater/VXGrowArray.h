// The updater's append-only array. Pointer arrays (T = X*) keep pointer-sized slots; record
// arrays keep whole records and copy them in with the record's copy assignment.
#pragma once

#include <cstdint>
#include <new>

template <class T>
class VXGrowArray {
public:
    static constexpr int kAppended = 1;
    static constexpr int kNoStorage = 2;
    static constexpr int kOutOfMemory = 3;
    // Doubling stops here, well before the byte count could overflow.
    static constexpr uint32_t kMaxCapacity = 1u << 28;

    explicit VXGrowArray(uint32_t capacity = 64) {
        if (capacity > 0 && capacity <= kMaxCapacity)
            data_ = new (std::nothrow) T[capacity];
        capacity_ = data_ ? capacity : 0;
    }
    ~VXGrowArray() { delete[] data_; }
    VXGrowArray(const VXGrowArray&) = delete;
    VXGrowArray& operator=(const VXGrowArray&) = delete;

    // 1 appended; 2 without storage; 3 when the doubled storage cannot be had.
    int Append(const T& value) {
        if (!data_)
            return kNoStorage;
        if (count_ == capacity_) {
            if (capacity_ > kMaxCapacity / 2)
                return kOutOfMemory;
            uint32_t capacity = capacity_ * 2;
            T* data = new (std::nothrow) T[capacity];
            if (!data)
                return kOutOfMemory;
            for (uint32_t i = 0; i < count_; ++i)
                data[i] = data_[i];
            delete[] data_;
            data_ = data;
            capacity_ = capacity;
        }
        data_[count_++] = value;
        return kAppended;
    }

    uint32_t GetCount() const { return count_; }
    uint32_t GetCapacity() const { return capacity_; }
    bool HasStorage() const { return data_ != nullptr; }
    // Null when index is not below the count.
    T* GetAt(uint32_t index) { return index < count_ ? &data_[index] : nullptr; }
    const T* GetAt(uint32_t index) const { return index < count_ ? &data_[index] : nullptr; }
    // Unchecked, for loops over 0..GetCount()-1.
    T& operator[](uint32_t index) { return data_[index]; }
    const T& operator[](uint32_t index) const { return data_[index]; }
    // Forgets the elements (a pointer array's owner frees them first); the storage stays.
    void RemoveAll() {
        for (uint32_t i = 0; i < count_; ++i)
            data_[i] = T();
        count_ = 0;
    }

private:
    T* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};
