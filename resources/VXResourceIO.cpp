/*
 * Moves bytes between files or memory blocks and the resource records. Record loading is written
 * against one reader interface: the stream version learns that the data ran out when a read comes
 * up short, while the memory version knows how much is left. Output goes through VXWriteBytes in
 * bounded steps, or into a growing buffer that is then put on disk as a whole. The chain guard at
 * the end serves the walks along stored links.
 */
#include "resources/VXResourceIO.h"

#include "core/VXString.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kChunk = 1u << 20;
constexpr uint32_t kFirstChunk = 1u << 16;
}

bool VXResourceReader::ReadU32(uint32_t* value) {
    uint8_t bytes[4];
    if (!Read(bytes, 4))
        return false;
    *value = VXLoadLE32(bytes);
    return true;
}

bool VXResourceReader::ReadU32Array(std::vector<uint32_t>& out, uint64_t count) {
    out.clear();
    std::vector<uint8_t> bytes;
    // The division keeps count * 4 from wrapping: a count of 2^62 would otherwise ask for 0 bytes
    // and appear to succeed.
    if (count > UINT64_MAX / 4 || !ReadBlock(bytes, count * 4))
        return false;
    return VXByteReader(bytes).U32Array(out, static_cast<size_t>(count));
}

bool VXStreamReader::Read(void* out, uint32_t n) {
    // Reading nothing succeeds even without a file, so an empty payload is no error.
    if (n == 0)
        return true;
    return file_ && file_->Read(out, n) == n;
}

bool VXStreamReader::Skip(uint64_t n) {
    // Read rather than seek: a seek past the end of a disk file succeeds and would hide
    // that the data ran out.
    uint8_t scratch[4096];
    while (n > 0) {
        // The minimum is taken in 64 bits before narrowing, as n may exceed 32 bits. Skipping
        // 10000 bytes takes steps of 4096, 4096 and 1808.
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n, sizeof scratch));
        if (!Read(scratch, step))
            return false;
        n -= step;
    }
    return true;
}

bool VXStreamReader::ReadBlock(std::vector<uint8_t>& out, uint64_t n) {
    out.clear();
    uint64_t got = 0;
    while (got < n) {
        // Chunks grow with what has arrived, so a lying count costs little.
        uint64_t chunk = std::clamp<uint64_t>(got, kFirstChunk, kChunk);
        // A block of 300000 bytes arrives in steps of 65536, 65536, 131072 and 37856. Once 1 MiB
        // is in, steps stay at 1 MiB.
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n - got, chunk));
        out.resize(got + step);
        if (!Read(out.data() + got, step)) {
            // A partial block is dropped and its memory given back, so callers see either all n
            // bytes or an empty vector.
            out.clear();
            out.shrink_to_fit();
            return false;
        }
        got += step;
    }
    return true;
}

VXMemoryReader::VXMemoryReader(const uint8_t* data, uint32_t size, uint32_t* offset)
    : in_(data, size), offset_(offset) {
    // Starting at the caller's offset lets several readers in turn continue over one block: one
    // reads a record's type code, the next the record itself. The offset must not be null.
    in_.Seek(*offset);
}

bool VXMemoryReader::Advanced(bool ok) {
    if (ok)
        *offset_ = static_cast<uint32_t>(in_.Position());
    return ok;
}

bool VXMemoryReader::Read(void* out, uint32_t n) { return Advanced(in_.Bytes(out, n)); }

bool VXMemoryReader::Skip(uint64_t n) {
    // Compared in 64 bits before the cast to size_t, which could cut a large n down to a small one
    // on a 32-bit build.
    if (n > in_.Left()) {
        in_.Fail();
        return false;
    }
    return Advanced(in_.Skip(static_cast<size_t>(n)));
}

bool VXMemoryReader::ReadBlock(std::vector<uint8_t>& out, uint64_t n) {
    if (n > in_.Left()) {
        out.clear();
        in_.Fail();
        return false;
    }
    return Advanced(in_.Block(out, static_cast<size_t>(n)));
}

bool VXMemoryReader::ReadU32(uint32_t* value) {
    uint32_t v = in_.U32();
    // U32 reports failure through Ok() and not through its value, so the output is written only
    // once that has been checked.
    if (!Advanced(in_.Ok()))
        return false;
    *value = v;
    return true;
}

bool VXMemoryReader::ReadU32Array(std::vector<uint32_t>& out, uint64_t count) {
    // Dividing what is left cannot overflow as count * 4 could. With 10 bytes left, 10 / 4 is 2,
    // so a count of 3 is refused.
    if (count > in_.Left() / 4) {
        out.clear();
        in_.Fail();
        return false;
    }
    return Advanced(in_.U32Array(out, static_cast<size_t>(count)));
}

bool VXWriteBytes(VXFile* file, const void* data, uint64_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        // VXFile takes a 32-bit length, so a 64-bit n has to be split. After a failure, the steps
        // already written stay in the file.
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n, kChunk));
        if (file->Write(p, step) != step)
            return false;
        p += step;
        n -= step;
    }
    return true;
}

bool VXWriteU32Array(VXFile* file, const std::vector<uint32_t>& values) {
    VXByteWriter out;
    for (uint32_t value : values)
        out.U32(value);
    return VXWriteBytes(file, out.Bytes().data(), out.Size());
}

int32_t VXBufferFile::Seek(int32_t offset, int origin) {
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. A target outside the data leaves the position alone, and the caller gets the unchanged
    // position back.
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position_) : int64_t(data_.size());
    int64_t target = base + offset;
    if (target >= 0 && target <= int64_t(data_.size()))
        position_ = static_cast<uint32_t>(target);
    return static_cast<int32_t>(position_);
}

uint32_t VXBufferFile::Write(const void* buffer, uint32_t n) {
    // The end position must fit 32 bits. A write that would pass that limit is refused whole, not
    // shortened.
    if (!buffer || uint64_t(position_) + n > 0xFFFFFFFFu)
        return 0;
    // After a seek back, bytes inside the data are overwritten and only the part beyond the end
    // makes the buffer grow.
    if (position_ + n > data_.size())
        data_.resize(position_ + n);
    if (n)
        std::memcpy(data_.data() + position_, buffer, n);
    position_ += n;
    return n;
}

VXResult VXWriteWholeFile(const VXChar* path, const std::vector<uint8_t>& data) {
    if (!path || !*path)
        return VX_E_FILE;
    platform::AtomicFile file;
    if (!file.Open(platform::HostPath(std::u16string_view(path, WideLength(path)))))
        return VX_E_FILE;
    if (!file.Write(data.data(), data.size()) || !file.Commit())
        return VX_E_FILE;
    return VX_OK;
}

VXResult VXReadWholeFile(const VXChar* path, std::vector<uint8_t>& data) {
    data.clear();
    VXFile file;
    if (!path || !file.Open(path, VXFILE_BINARY))
        return VX_E_FILE;
    // Read to the end in chunks rather than trusting a size asked beforehand.
    uint8_t chunk[65536];
    for (;;) {
        uint32_t got = file.Read(chunk, sizeof chunk);
        data.insert(data.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    file.Close();
    return VX_OK;
}

bool VXChainGuard::Visit(uint32_t id) {
    // The first 32 identifiers sit in the inline array and are searched one by one, so short
    // chains never reach the set.
    for (uint32_t i = 0; i < count_ && i < kInline; ++i) {
        if (inline_[i] == id)
            return false;
    }
    if (count_ < kInline) {
        inline_[count_++] = id;
        return true;
    }
    // From the 33rd identifier on, the set decides; the loop above has already ruled out the
    // inline ones, so no identifier is held twice.
    return more_.insert(id).second;
}
