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
    if (!ReadBlock(bytes, count * 4))
        return false;
    out.resize(count);
    for (uint64_t i = 0; i < count; ++i)
        out[i] = VXLoadLE32(bytes.data() + i * 4);
    return true;
}

bool VXStreamReader::Read(void* out, uint32_t n) {
    if (n == 0)
        return true;
    return file_ && file_->Read(out, n) == n;
}

bool VXStreamReader::Skip(uint64_t n) {
    // Read rather than seek: a seek past the end of a disk file succeeds and would hide
    // that the data ran out.
    uint8_t scratch[4096];
    while (n > 0) {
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
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n - got, chunk));
        out.resize(got + step);
        if (!Read(out.data() + got, step)) {
            out.clear();
            out.shrink_to_fit();
            return false;
        }
        got += step;
    }
    return true;
}

bool VXMemoryReader::Read(void* out, uint32_t n) {
    if (n > Left())
        return false;
    if (n)
        std::memcpy(out, data_ + *offset_, n);
    *offset_ += n;
    return true;
}

bool VXMemoryReader::Skip(uint64_t n) {
    if (n > Left())
        return false;
    *offset_ += static_cast<uint32_t>(n);
    return true;
}

bool VXMemoryReader::ReadBlock(std::vector<uint8_t>& out, uint64_t n) {
    out.clear();
    if (n > Left())
        return false;
    out.assign(data_ + *offset_, data_ + *offset_ + n);
    *offset_ += static_cast<uint32_t>(n);
    return true;
}

bool VXWriteU32(VXFile* file, uint32_t value) {
    uint8_t bytes[4];
    VXStoreLE32(bytes, value);
    return file->Write(bytes, 4) == 4;
}

bool VXWriteBytes(VXFile* file, const void* data, uint64_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n, kChunk));
        if (file->Write(p, step) != step)
            return false;
        p += step;
        n -= step;
    }
    return true;
}

bool VXWriteU32Array(VXFile* file, const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        VXStoreLE32(bytes.data() + i * 4, values[i]);
    return VXWriteBytes(file, bytes.data(), bytes.size());
}

int32_t VXBufferFile::Seek(int32_t offset, int origin) {
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position_) : int64_t(data_.size());
    int64_t target = base + offset;
    if (target >= 0 && target <= int64_t(data_.size()))
        position_ = static_cast<uint32_t>(target);
    return static_cast<int32_t>(position_);
}

uint32_t VXBufferFile::Write(const void* buffer, uint32_t n) {
    if (!buffer || uint64_t(position_) + n > 0xFFFFFFFFu)
        return 0;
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
    for (uint32_t i = 0; i < count_ && i < kInline; ++i) {
        if (inline_[i] == id)
            return false;
    }
    if (count_ < kInline) {
        inline_[count_++] = id;
        return true;
    }
    return more_.insert(id).second;
}
