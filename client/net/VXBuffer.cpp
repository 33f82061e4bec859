/*
 * Keeps the held bytes between offsets head_ and end_ of one block. Tail hands out write room,
 * Commit counts what was written, and Peek, Read and Drop consume from the front; a pointer from
 * Tail or Data goes stale once Tail or Reserve moves the bytes.
 */
#include "client/net/VXBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

bool VXBuffer::Reserve(size_t n) {
    if (n < capacity_)
        return true;
    if (n / kStep >= SIZE_MAX / kStep - 1)
        return false;
    // One step beyond the quotient, so the size is strictly above n: 65535 gives 65536, but 65536
    // gives 131072.
    size_t size = (n / kStep + 1) * kStep;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block)
        return false;
    size_t held = Size();
    if (held)
        std::memcpy(block.get(), block_.get() + head_, held);
    block_ = std::move(block);
    capacity_ = size;
    head_ = 0;
    end_ = held;
    return true;
}

size_t VXBuffer::Peek(void* out, size_t n) const {
    if (n > capacity_)
        return 0;
    n = std::min(n, Size());
    if (n)
        std::memcpy(out, block_.get() + head_, n);
    return n;
}

size_t VXBuffer::Read(void* out, size_t n) {
    n = Peek(out, n);
    Drop(n);
    return n;
}

void VXBuffer::Drop(size_t n) {
    head_ += std::min(n, Size());
    if (head_ == end_)
        head_ = end_ = 0;
}

uint8_t* VXBuffer::Tail(size_t n) {
    size_t held = Size();
    if (n > SIZE_MAX - held)
        return nullptr;
    // Without the block test, Tail(0) on a new buffer would return null, which callers read as
    // failure.
    if (capacity_ - end_ < n || !block_) {
        if (held + n < capacity_) {
            // Room enough once the held bytes move to the front.
            std::memmove(block_.get(), block_.get() + head_, held);
            head_ = 0;
            end_ = held;
        } else if (!Reserve(held + n)) {
            return nullptr;
        }
    }
    return block_.get() + end_;
}
