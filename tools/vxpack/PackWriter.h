// Writes update packs (.vxp) and their block check lists (.vxs). Written from the file format
// alone, apart from the updater's reader, so that the two check each other.
//
// Pack layout: file data areas from offset 0, then the zlib-compressed index, then a 24-byte
// trailer (compressed and inflated index lengths XOR 0x6C2E91D7, 12 reserved bytes, magic
// 0x41524121). All integers little-endian, names UTF-16LE.
#pragma once

#include "core/VXByteReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxpack {

inline constexpr uint32_t kMagic = 0x41524121u;
inline constexpr uint32_t kLengthMask = 0x6C2E91D7u;
inline constexpr uint32_t kBlockSize = 1u << 20;
// The largest chunk the updater unpacks: it refuses a pack with a longer one.
inline constexpr uint32_t kMaxChunkSize = 64u << 20;

// Low-level writer: data areas go straight to the file, index records collect in memory.
class PackBuilder {
public:
    explicit PackBuilder(int32_t scramble = 0x5A17C3E1) : scramble_(scramble) {}
    ~PackBuilder();

    bool Open(const std::string& path);
    // A word as it is stored: NOT(v XOR scramble).
    uint32_t Scramble(uint32_t v) const { return ~(v ^ uint32_t(scramble_)); }

    // Writes a file's data area cut into chunks of chunkSize bytes, each deflated at level
    // (0 stores it); a chunk that does not shrink is stored. Returns the area's offset.
    uint64_t AddFileData(const std::string& bytes, uint32_t chunkSize = kBlockSize, int level = 6);
    // Writes raw bytes (for hand-made areas); returns their offset.
    uint64_t AddRaw(const std::string& bytes);
    uint64_t Position() const { return position_; }

    void Directory(const std::u16string& name);
    void CloseDirectory();
    void File(const std::u16string& name, uint64_t offset, uint32_t byteFigure, uint32_t storedFigure = 0);
    // Any record bytes, for hand-made indexes.
    void RawRecord(const std::string& bytes) { records_.Append(bytes.data(), bytes.size()); }
    void SetHeader(int32_t a, int32_t b, int32_t c) { header_[0] = a, header_[1] = b, header_[2] = c; }

    // Writes the end record (unless omitted), the compressed index and the trailer; closes.
    bool Finish(const std::u16string& title = u"", bool endRecord = true);

    std::string error;

private:
    bool Write(const void* data, size_t n);

    FILE* file_ = nullptr;
    uint64_t position_ = 0;
    int32_t scramble_;
    int32_t header_[3] = {1, 0, 0};
    VXByteWriter records_;
};

struct Options {
    uint32_t chunkSize = kBlockSize;
    int level = 6;
    int32_t scramble = 0x5A17C3E1;
    std::u16string title;
};

struct Summary {
    uint64_t packSize = 0;
    uint64_t plainSize = 0;
    uint32_t files = 0;
    uint32_t directories = 0;
    uint32_t blockListCrc = 0; // CRC-32 of the .vxs file, the version list's crc value
};

// Packs every file under folder: root files first, then each folder (depth first, names
// sorted) with its files. Writes outBase + ".vxp" and outBase + ".vxs".
bool BuildPack(const std::string& folder, const std::string& outBase, const Options& options, Summary* summary,
               std::string* error);

// Writes the block check list of a pack; gives the list's own CRC-32.
bool WriteBlockList(const std::string& packPath, const std::string& listPath, uint32_t* listCrc, std::string* error);

} // namespace vxpack
