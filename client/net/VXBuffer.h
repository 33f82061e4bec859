// The connection's receive buffer: a byte queue over one block that grows in 64 KiB steps and
// never shrinks. Bytes are taken from the front by advancing a read offset; the held bytes move
// back to the start of the block only when the tail needs room, so cutting many small frames
// from a full buffer costs no copy of what remains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VXBuffer {
public:
    static constexpr size_t kStep = 65536;

    VXBuffer() = default;
    virtual ~VXBuffer() = default;
    VXBuffer(const VXBuffer&) = delete;
    VXBuffer& operator=(const VXBuffer&) = delete;

    size_t Size() const { return end_ - head_; }
    size_t Capacity() const { return capacity_; }
    // Makes the capacity exceed n (in whole 64 KiB steps); false when the block cannot grow,
    // which leaves the buffer as it was.
    bool Reserve(size_t n);
    // Copies up to n bytes from the front; 0 when n is above the capacity.
    size_t Peek(void* out, size_t n) const;
    // Copies and removes up to n bytes from the front; 0 when n is above the capacity.
    size_t Read(void* out, size_t n);

    // The held bytes, in place.
    const uint8_t* Data() const { return block_.get() + head_; }
    // Removes up to n bytes from the front without copying them.
    void Drop(size_t n);
    // Room for at least n more bytes after the held ones (growing or compacting as needed);
    // null when the block cannot grow. Commit(k) then adds k written bytes.
    uint8_t* Tail(size_t n);
    void Commit(size_t n) { end_ += n; }
    void Clear() { head_ = end_ = 0; }

private:
    std::unique_ptr<uint8_t[]> block_;
    size_t capacity_ = 0;
    size_t head_ = 0; // offset of the first held byte
    size_t end_ = 0;  // offset just past the last held byte
};
