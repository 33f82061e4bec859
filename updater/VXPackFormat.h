// The update pack (.vxp) and its block check list (.vxs): layout constants and the checked
// readers of the trailer, the index and the block list. Everything read from a pack is
// untrusted: lengths, counts and offsets are checked against what is really there, and a name
// that could reach outside the installation refuses the whole pack.
#pragma once

#include "core/VXString.h"
#include "updater/VXGrowArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kPackMagic = 0x41524121u; // bytes 21 41 52 41 at the very end
inline constexpr uint32_t kPackLengthMask = 0x6C2E91D7u;
inline constexpr uint32_t kPackTrailerSize = 24;
inline constexpr uint32_t kPackBlockSize = 1u << 20;
// Packs are addressed by signed 32-bit offsets.
inline constexpr uint64_t kPackMaxSize = 0x7FFFFFFFu;
// An index this big would describe millions of files; nothing real comes near it.
inline constexpr uint32_t kPackMaxIndexLength = 64u << 20;
// One chunk's stored or plain length; the writer uses 1 MiB.
inline constexpr uint32_t kPackMaxChunkLength = 64u << 20;
inline constexpr int32_t kPackMaxBlocks = int32_t((kPackMaxSize + kPackBlockSize - 1) / kPackBlockSize);

enum PackError : uint32_t {
    kPackOk = 0,
    kPackNoPath,
    kPackCannotOpen,
    kPackBadMagic,
    kPackTooLarge,       // 2 GiB or more
    kPackBadIndexLength, // lengths of the trailer do not fit the file or the caps
    kPackBadIndexData,   // the index does not inflate to exactly its announced length
    kPackBadRecord,      // a record runs past the index's end
    kPackNoEndRecord,
    kPackUnsafeName,     // absolute, empty, ".", "..", a trailing "." or " ", ":" or a drive in a name
    kPackBadOffset,      // a file's data offset lies outside the data area
    kPackBadChunk,       // chunk count or lengths do not fit the pack or the caps
    kPackInflateFailed,
    kPackCannotCreate,   // an output file could not be created
    kPackWriteFailed,    // writing, flushing or renaming an output file failed
    kPackReadFailed,
};
const VXChar* PackErrorText(PackError error);

struct PackFileEntry {
    VXString name;
    int32_t a = 0, b = 0, c = 0, d = 0;
    int32_t offset = 0; // from the first byte of the pack
    int32_t f = 0;
    int32_t g = 0;      // byte figure for progress
    int32_t h = 0;
};

struct PackDirEntry {
    VXString name; // relative to the installation folder, no trailing separator
    int32_t a = 0, b = 0, c = 0, d = 0;
    VXGrowArray<PackFileEntry*> files{64};
    ~PackDirEntry();
};

struct PackExtraRecord {
    int32_t identifier = -1;
    VXString text[4];
};

// The index of one pack: owns its entries.
struct PackIndex {
    int32_t header[3] = {};
    int32_t scramble = 0;
    VXString title;
    VXGrowArray<PackDirEntry*> dirs{64};
    VXGrowArray<PackFileEntry*> rootFiles{64};
    VXGrowArray<PackExtraRecord*> extras{64};

    PackIndex() = default;
    PackIndex(const PackIndex&) = delete;
    PackIndex& operator=(const PackIndex&) = delete;
    ~PackIndex() { Clear(); }
    void Clear();
    uint32_t FileCount() const;
    // Sum of the files' byte figures, as the unpacking adds them up for its progress.
    uint64_t ByteFigureTotal() const;
};

struct PackTrailer {
    uint32_t compressedLength = 0;
    uint32_t indexLength = 0;
    uint64_t indexOffset = 0; // where the compressed index starts = end of the data area
};

// Checks the last 24 bytes of a pack of packSize bytes (tail holds those 24 bytes).
PackError DecodePackTrailer(const uint8_t* tail, uint64_t packSize, PackTrailer* trailer);
// Inflates the compressed index; it must give exactly indexLength bytes.
PackError InflatePackIndex(const uint8_t* compressed, size_t compressedLength, uint32_t indexLength,
                           std::vector<uint8_t>* index);
// Reads the inflated index into out (emptied first; left empty on failure). dataEnd bounds
// the files' data offsets.
PackError ParsePackIndex(const uint8_t* data, size_t size, uint64_t dataEnd, PackIndex* out);
// A whole pack held in memory: trailer, index and records.
PackError ReadPackIndexFromMemory(const uint8_t* pack, size_t size, PackIndex* out);

// True when name is a relative path of plain components ("\" or "/" between them): none empty,
// none ending in "." or " " (so neither "." nor ".."), none holding ":" or a NUL.
bool IsSafePackName(const VXString& name);

// The unscrambled value of a stored word: NOT(v XOR scramble).
inline uint32_t UnscramblePackWord(uint32_t v, int32_t scramble) { return ~(v ^ uint32_t(scramble)); }

// Block check list: pack length figure, block count N (1..2048) and N block CRCs; the file
// must hold exactly that. false when unreadable or malformed.
bool ReadBlockList(const VXChar* path, int32_t* lengthFigure, std::vector<uint32_t>* crcs);
