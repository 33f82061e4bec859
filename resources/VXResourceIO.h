// Byte-level input and output of resource records. Readers never go past the data that is
// really there: a count read from a file only makes a buffer grow as its bytes arrive.
#pragma once

#include "core/VXByteReader.h"
#include "core/VXFile.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class VXResourceReader {
public:
    virtual ~VXResourceReader() = default;
    // All n bytes, or false.
    virtual bool Read(void* out, uint32_t n) = 0;
    virtual bool Skip(uint64_t n) = 0;
    // Replaces out with the next n bytes; false (out emptied) when fewer are there.
    virtual bool ReadBlock(std::vector<uint8_t>& out, uint64_t n) = 0;

    virtual bool ReadU32(uint32_t* value);
    // count little-endian u32 values.
    virtual bool ReadU32Array(std::vector<uint32_t>& out, uint64_t count);
};

// Over a VXFile in either mode. The size of a disk file is not asked: long blocks are read in
// chunks, so a lying count costs at most one chunk beyond the real data.
class VXStreamReader : public VXResourceReader {
public:
    explicit VXStreamReader(VXFile* file) : file_(file) {}
    bool Read(void* out, uint32_t n) override;
    bool Skip(uint64_t n) override;
    bool ReadBlock(std::vector<uint8_t>& out, uint64_t n) override;

private:
    VXFile* file_;
};

// Over a block of known size, advancing the caller's offset past what was read. A read that
// does not fit fails and leaves the offset; so do all reads after it.
class VXMemoryReader : public VXResourceReader {
public:
    VXMemoryReader(const uint8_t* data, uint32_t size, uint32_t* offset);
    bool Read(void* out, uint32_t n) override;
    bool Skip(uint64_t n) override;
    bool ReadBlock(std::vector<uint8_t>& out, uint64_t n) override;
    bool ReadU32(uint32_t* value) override;
    bool ReadU32Array(std::vector<uint32_t>& out, uint64_t count) override;
    uint32_t Left() const { return static_cast<uint32_t>(in_.Left()); }

private:
    // Hands the new position back to the caller when the step succeeded.
    bool Advanced(bool ok);

    VXByteReader in_;
    uint32_t* offset_;
};

bool VXWriteBytes(VXFile* file, const void* data, uint64_t n);
bool VXWriteU32Array(VXFile* file, const std::vector<uint32_t>& values);

// A VXFile that writes into a buffer growing as needed (VXFile's own memory mode writes only
// into a block of fixed size). Reading is not offered.
class VXBufferFile : public VXFile {
public:
    int32_t Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return position_; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void* buffer, uint32_t n) override;
    void Flush() override {}
    void Close() override {}
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    uint32_t position_ = 0;
};

// Replaces the file at path (a Windows-style path is accepted) with data, never leaving half
// a file: VX_E_FILE when it cannot be written.
VXResult VXWriteWholeFile(const VXChar* path, const std::vector<uint8_t>& data);
// Reads a whole file; VX_E_FILE when it cannot be opened or read.
VXResult VXReadWholeFile(const VXChar* path, std::vector<uint8_t>& data);

// Remembers the identifiers met on a walk along stored links, so that a cycle in a damaged
// file ends the walk instead of running forever.
class VXChainGuard {
public:
    // False when id was met before.
    bool Visit(uint32_t id);

private:
    static constexpr uint32_t kInline = 32;
    uint32_t inline_[kInline];
    uint32_t count_ = 0;
    std::unordered_set<uint32_t> more_;
};
