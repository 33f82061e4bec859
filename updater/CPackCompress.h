// Reads a pack's index and writes its files into the installation folder, with progress,
// an abort query and a restart point (the count of files already written).
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"
#include "updater/VXPackFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CPackCompress {
public:
    using StartCallback = void (*)(uint32_t fileCount);
    using ProgressCallback = void (*)(uint32_t filesPassed, uint32_t startIndex, uint32_t fileCount, uint64_t bytes);
    using AbortQuery = int (*)();

    CPackCompress();
    virtual ~CPackCompress();
    CPackCompress(const CPackCompress&) = delete;
    CPackCompress& operator=(const CPackCompress&) = delete;

    // Null callbacks are not called.
    StartCallback onStart = nullptr;
    ProgressCallback onProgress = nullptr;
    AbortQuery isAborting = nullptr;

    void SetPackPath(const VXChar* path) { packPath_ = path ? path : u""; }
    const VXString& GetPackPath() const { return packPath_; }

    // 1 when the index was read; 0 for no path, a pack that does not open, or any fault of the
    // trailer, the index or its names (then nothing is kept; see GetLastError).
    int ReadIndex();
    // Writes every file from *startIndex on into baseFolder (ending with a separator). 1 when
    // all files passed; 0 when the abort query stopped it or a file could not be written (then
    // GetLastError tells which). *startIndex receives the number of files passed.
    int ExtractAll(const VXChar* baseFolder, uint32_t* startIndex);
    // Writes the one file whose data area is at offset to path, with the pack opened for it.
    virtual VXResult Extract(const VXChar* path, int32_t offset);
    VXResult ExtractEntry(const VXChar* path, int32_t offset);

    uint32_t FileCount() const { return index_.FileCount(); }
    // Unpacked bytes per 1024 ms, 0 until a second of unpacking has been counted.
    uint32_t Rate() const;
    void ClearEntries() { index_.Clear(); }

    const PackIndex& GetIndex() const { return index_; }
    // The fault of the last ReadIndex or ExtractAll (kPackOk after an abort or a success).
    PackError GetLastError() const { return lastError_; }
    const VXString& GetLastErrorFile() const { return lastErrorFile_; }
    // The system's error number when that fault was met (a file that cannot be written: why).
    int GetLastErrorNumber() const { return lastErrorNumber_; }
    uint64_t UnpackedBytes() const { return unpackBytes_; }
    uint32_t UnpackMilliseconds() const { return unpackTime_; }

    // Root pack names of the two program files ("VEXClient.exe") become their names here
    // ("VEXClient"); those two get the run bit.
    static VXString HostProgramName(const VXString& rootName, bool* isProgram);

private:
    // A buffer that only grows; its bytes are not cleared (every byte used is written first).
    struct Buffer {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
        uint8_t* Reserve(size_t n, size_t minimum);
    };
    struct Buffers {
        Buffer stored, plain;
        size_t start = 0;
    };
    struct PackStream;
    PackError WriteEntry(PackStream& pack, const VXString& path, int32_t offset, bool executable, Buffers& buffers,
                         bool count);
    void Fail(PackError error, const VXString& file);

    PackIndex index_;
    VXString packPath_;
    uint64_t dataEnd_ = 0;
    uint64_t packSize_ = 0;
    PackError lastError_ = kPackOk;
    VXString lastErrorFile_;
    int lastErrorNumber_ = 0;
    uint64_t unpackBytes_ = 0;
    uint32_t unpackTime_ = 0;
};
