/*
 * Sends each call either to a C stream or to a block in memory, by the mode the last open set.
 * Both ways of opening close the previous stream first, so an object holds at most one. In memory
 * mode the position never passes the size, and the room checks of reading and writing rest on
 * that.
 */
#include "core/VXFile.h"

#include "core/VXString.h"
#include "platform/Files.h"

#include <cstring>

VXFile::~VXFile() { Close(); }

int VXFile::OpenMemory(const void* block, uint32_t size, uint32_t flags) {
    Close();
    memory_ = static_cast<const uint8_t*>(block);
    // A null block gets size 0, so a read of one byte or more is refused before the pointer is
    // used.
    size_ = block ? size : 0;
    position_ = 0;
    memoryFlags_ = flags;
    mode_ = kMemory;
    return 1;
}

// The tests run in order of precedence: append beats read-write, which beats write. The create
// flag counts only with read-write: 0x1002 gives "w+b", which empties the file, while 0x0002 gives
// "r+b", which needs an existing one.
const char* VXFile::StreamMode(uint32_t flags) {
    if (flags & VXFILE_APPEND)
        return "a+b";
    if (flags & VXFILE_READWRITE)
        return (flags & VXFILE_CREATE) ? "w+b" : "r+b";
    if (flags & VXFILE_WRITE)
        return "wb";
    return "rb";
}

int VXFile::Open(const VXChar* path, uint32_t flags) {
    Close();
    // Set before the path is checked, so a failed open leaves disk mode without a stream: IsOpen
    // is false and reads return 0.
    mode_ = kDisk;
    if (!path || !*path)
        return 0;
    stream_ = platform::OpenFile(std::u16string_view(path, WideLength(path)), StreamMode(flags));
    return stream_ ? 1 : 0;
}

int32_t VXFile::Seek(int32_t offset, int origin) {
    if (mode_ == kDisk) {
        if (!stream_)
            return -1;
        if (origin < 0 || origin > 2)
            return 0;
        return std::fseek(stream_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    }
    if (mode_ != kMemory)
        return 0;
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = size_; break;
    default: return static_cast<int32_t>(position_);
    }
    // 64-bit, so no offset can wrap. With size 10 and position 8, an offset of 5 from the position
    // gives 13 and the position stays 8; the size itself is a valid target.
    int64_t target = base + offset;
    if (target >= 0 && target <= int64_t(size_))
        position_ = static_cast<uint32_t>(target);
    return static_cast<int32_t>(position_);
}

uint32_t VXFile::Tell() {
    if (mode_ == kDisk && stream_) {
        long position = std::ftell(stream_);
        return position < 0 ? 0 : static_cast<uint32_t>(position);
    }
    if (mode_ == kMemory)
        return position_;
    return 0;
}

uint32_t VXFile::Read(void* buffer, uint32_t n) {
    if (!buffer)
        return 0;
    if (mode_ == kDisk)
        return stream_ ? static_cast<uint32_t>(std::fread(buffer, 1, n, stream_)) : 0;
    // Subtracts instead of adding n to the position, since that sum could wrap for a large n.
    if (mode_ != kMemory || n > size_ - position_)
        return 0;
    if (n)
        std::memcpy(buffer, memory_ + position_, n);
    position_ += n;
    return n;
}

uint32_t VXFile::Write(const void* buffer, uint32_t n) {
    if (!buffer)
        return 0;
    if (mode_ == kDisk)
        return stream_ ? static_cast<uint32_t>(std::fwrite(buffer, 1, n, stream_)) : 0;
    if (mode_ != kMemory || n > size_ - position_)
        return 0;
    // The block belongs to the caller, who handed it over for writing.
    if (n)
        std::memcpy(const_cast<uint8_t*>(memory_) + position_, buffer, n);
    position_ += n;
    return n;
}

void VXFile::Flush() {
    if (mode_ == kDisk && stream_)
        std::fflush(stream_);
}

void VXFile::Close() {
    // A memory block stays readable after Close; only a disk stream is released.
    if (stream_) {
        std::fclose(stream_);
        // Cleared so that a second Close, such as the destructor's, does not close the stream
        // twice.
        stream_ = nullptr;
    }
}
