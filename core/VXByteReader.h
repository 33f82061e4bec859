// One checked little-endian reader over a block of bytes, for every decoder of files, frames and
// replies. Each read and skip is checked against what is left; the first short read sets a sticky
// failure flag, after which every read fails and yields zero, so a decoder may read a whole record
// and test Ok() once at the end.
#pragma once

#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline uint16_t VXLoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t VXLoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void VXStoreLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void VXStoreLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

class VXByteReader {
public:
    VXByteReader() = default;
    VXByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit VXByteReader(const std::vector<uint8_t>& bytes) : VXByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return ok_; }
    bool Failed() const { return !ok_; }
    // Marks the data bad from outside (a value read whole but out of range).
    void Fail() { ok_ = false; }
    size_t Left() const { return ok_ ? size_ - pos_ : 0; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    bool AtEnd() const { return Left() == 0; }
    // Bytes not yet read; null once failed.
    const uint8_t* Current() const { return ok_ ? data_ + pos_ : nullptr; }

    // True when n more bytes are there; fails the reader otherwise.
    bool Need(size_t n) {
        if (ok_ && n <= size_ - pos_)
            return true;
        ok_ = false;
        return false;
    }
    bool Skip(size_t n) {
        if (!Need(n))
            return false;
        pos_ += n;
        return true;
    }
    // Moves to an absolute offset within the data.
    bool Seek(size_t offset) {
        if (!ok_ || offset > size_)
            return ok_ = false;
        pos_ = offset;
        return true;
    }

    uint8_t U8() {
        if (!Need(1))
            return 0;
        return data_[pos_++];
    }
    uint16_t U16() {
        if (!Need(2))
            return 0;
        uint16_t v = VXLoadLE16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4))
            return 0;
        uint32_t v = VXLoadLE32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    uint64_t U64() {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return ok_ ? lo | hi << 32 : 0;
    }
    int8_t I8() { return int8_t(U8()); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    int64_t I64() { return int64_t(U64()); }
    float F32() {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // All n bytes into out, or false (out untouched past what was copied: nothing).
    bool Bytes(void* out, size_t n) {
        if (!Need(n))
            return false;
        if (n)
            std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Replaces out with the next n bytes; emptied on failure.
    bool Block(std::vector<uint8_t>& out, size_t n) {
        out.clear();
        if (!Need(n))
            return false;
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }
    // count UTF-16 code units; the count is checked against the bytes left before anything grows.
    bool Chars(size_t count, std::u16string& out) {
        out.clear();
        if (count > Left() / 2) {
            ok_ = false;
            return false;
        }
        out.resize(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = char16_t(VXLoadLE16(data_ + pos_ + 2 * i));
        pos_ += 2 * count;
        return true;
    }
    // count little-endian u32 values.
    bool U32Array(std::vector<uint32_t>& out, size_t count) {
        out.clear();
        if (count > Left() / 4) {
            ok_ = false;
            return false;
        }
        out.resize(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = VXLoadLE32(data_ + pos_ + 4 * i);
        pos_ += 4 * count;
        return true;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The matching writer: appends little-endian fields to a growing buffer.
class VXByteWriter {
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        const size_t at = bytes_.size();
        bytes_.resize(at + 2);
        VXStoreLE16(bytes_.data() + at, v);
    }
    void U32(uint32_t v) {
        // Written in place: inserting a local array's range makes GCC 12 at -O2 and up warn of an
        // overflow that cannot happen.
        const size_t at = bytes_.size();
        bytes_.resize(at + 4);
        VXStoreLE32(bytes_.data() + at, v);
    }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void I8(int8_t v) { U8(uint8_t(v)); }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void I64(int64_t v) { U64(uint64_t(v)); }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Append(const void* data, size_t n) {
        auto p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    void Chars(std::u16string_view text) {
        for (char16_t c : text)
            U16(uint16_t(c));
    }
    // Overwrites a u32 already written (a length filled in afterwards).
    void PatchU32(size_t offset, uint32_t v) {
        if (offset + 4 <= bytes_.size())
            VXStoreLE32(bytes_.data() + offset, v);
    }

private:
    std::vector<uint8_t> bytes_;
};
