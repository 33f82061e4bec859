// One file interface over a disk file (C stream) or a memory block the caller holds.
#pragma once

#include "core/VXTypes.h"

#include <cstdint>
#include <cstdio>

// Open flags.
inline constexpr uint32_t VXFILE_WRITE = 0x0001;
inline constexpr uint32_t VXFILE_READWRITE = 0x0002;
inline constexpr uint32_t VXFILE_CREATE = 0x1000;
inline constexpr uint32_t VXFILE_APPEND = 0x2000;
inline constexpr uint32_t VXFILE_BINARY = 0x8000;

class VXFile {
public:
    enum Mode : uint32_t { kClosed = 0, kDisk = 1, kMemory = 2 };

    VXFile() = default;
    virtual ~VXFile();
    VXFile(const VXFile&) = delete;
    VXFile& operator=(const VXFile&) = delete;

    // Memory mode over a block the caller keeps alive; position 0. Returns 1.
    virtual int OpenMemory(const void* block, uint32_t size, uint32_t flags);
    // Disk mode; returns 1 when the stream opened, else 0 (and the file reports "not open").
    virtual int Open(const VXChar* path, uint32_t flags);
    // Disk: the C seek's result (0 on success). Memory: the new position; a seek that would
    // leave the block keeps the position and returns it.
    virtual int32_t Seek(int32_t offset, int origin);
    virtual uint32_t Tell();
    virtual int32_t SeekToBegin() { return Seek(0, 0); }
    virtual int32_t SeekToEnd() { return Seek(0, 2); }
    // Memory: all n bytes or nothing. Disk: the bytes moved.
    virtual uint32_t Read(void* buffer, uint32_t n);
    virtual uint32_t Write(const void* buffer, uint32_t n);
    virtual void Flush();
    virtual void Close();

    uint32_t GetMode() const { return mode_; }
    bool IsOpen() const { return mode_ == kMemory || (mode_ == kDisk && stream_); }
    // The fopen mode chosen for a set of flags ("rb", "w+b", ...).
    static const char* StreamMode(uint32_t flags);

private:
    const uint8_t* memory_ = nullptr;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    uint32_t memoryFlags_ = 0;
    uint32_t mode_ = kClosed;
    FILE* stream_ = nullptr;
};
