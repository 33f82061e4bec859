// VXUpdater::DownloadPack: one pack into the "packs" folder, every block checked against the
// pack's block check list, resuming after the blocks already on disk.

#include "updater/VXUpdater.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "updater/VXPackFormat.h"
#include "updater/VXUpdateLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace {

constexpr uint32_t kBlock = VXHttpDownloader::kBlockSize;
// Repeated failures of one pack are logged this many times at most, so a server that keeps
// sending a bad block cannot fill the disk with the log.
constexpr uint32_t kMaxLogLines = 32;

uint32_t Crc32(const uint8_t* data, size_t n) {
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(n)));
}

VXString Joined(const VXChar* a, const VXChar* b) {
    VXString s(a);
    s += b;
    return s;
}

// Reads the blocks already on disk and keeps the run of blocks that match the list; anything
// after the first missing, short or wrong block is cut off. Returns the blocks kept, or -1 (with
// *error, the system's error number) when the file cannot be read or cut.
int32_t KeepCheckedBlocks(const std::string& hostPack, const std::vector<uint32_t>& crcs, uint8_t* buffer,
                          int* error) {
    int64_t size = platform::FileSize(hostPack);
    if (size <= 0)
        return 0;
    FILE* f = std::fopen(hostPack.c_str(), "rb");
    if (!f) {
        *error = errno;
        return -1;
    }
    int32_t kept = 0;
    uint64_t keptBytes = 0;
    while (size_t(kept) < crcs.size() && keptBytes < uint64_t(size)) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, uint64_t(size) - keptBytes));
        if (std::fread(buffer, 1, want, f) != want)
            break;
        // A short block is whole only when it is the last one.
        if ((want < kBlock && size_t(kept) + 1 != crcs.size()) || Crc32(buffer, want) != crcs[size_t(kept)])
            break;
        ++kept;
        keptBytes += want;
    }
    std::fclose(f);
    if (keptBytes != uint64_t(size)) {
        std::error_code ec;
        std::filesystem::resize_file(hostPack, keptBytes, ec);
        if (ec) {
            *error = ec.value();
            return -1;
        }
    }
    return kept;
}

} // namespace

int32_t VXUpdater::DownloadPack(const VXChar* localBase, const VXChar* remoteBase, const VXChar* expectedCrc) {
    const VXString localList = Joined(localBase, u".vxs");
    const VXString localPack = Joined(localBase, u".vxp");
    const VXString remoteList = Joined(remoteBase, u".vxs.txt");
    const VXString remotePack = Joined(remoteBase, u".vxp.txt");
    const std::string hostList = platform::HostPath(localList.View());
    const std::string hostPack = platform::HostPath(localPack.View());
    const VXString expected(expectedCrc ? expectedCrc : u"");
    uint32_t delay = kFirstRetryDelayMs;
    uint32_t logged = 0;
    VXString line;

    // The block list is always fetched anew and must match the version list's CRC text.
    blockListPhase = 1;
    for (;;) {
        platform::RemoveFile(hostList);
        int32_t r = http.DownloadFile(remoteList.GetBuffer(), localList.GetBuffer());
        if (r == VXHTTP_LOCAL_FILE) {
            NoteLocalFailure(); // the server answered: no retry makes the file writable
            return VXPACK_LOCAL_FILE;
        }
        if (r != VXHTTP_OK) {
            if (OnConnectionFailed)
                OnConnectionFailed(remoteList.GetBuffer(), r);
            if (BackOff(&delay))
                return r;
            continue;
        }
        uint32_t crc = FileCrc32(localList.GetBuffer());
        VXString text;
        text.Format(u"%08X", crc);
        if (text == expected)
            break;
        if (logged++ < kMaxLogLines) {
            line.Format(u"%d, Local: %s, calccrcvalue:%u, servercrcvalue:%s", VXPACK_BLOCK_LIST, localList.GetBuffer(),
                        crc, expected.GetBuffer());
            UpdaterLog(line.GetBuffer());
        }
        if (BackOff(&delay))
            return VXPACK_BLOCK_LIST;
    }
    blockListPhase = 0;

    int32_t lengthFigure = 0;
    std::vector<uint32_t> crcs;
    if (!ReadBlockList(localList.GetBuffer(), &lengthFigure, &crcs) || crcs.empty())
        return VXPACK_BLOCK_LIST;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[VXHttpDownloader::kRangeBufferSize]);
    if (!buffer) {
        NoteWriteFailure(localPack.GetBuffer(), ENOMEM);
        return VXPACK_LOCAL_FILE;
    }
    // Blocks on disk are trusted only after they are checked again.
    int error = 0;
    int32_t first = KeepCheckedBlocks(hostPack, crcs, buffer.get(), &error);
    if (first < 0) {
        NoteWriteFailure(localPack.GetBuffer(), error);
        return VXPACK_LOCAL_FILE;
    }
    if (size_t(first) == crcs.size())
        return VXPACK_OK;

    FILE* pack = platform::OpenFile(localPack.View(), "ab");
    if (!pack) {
        NoteWriteFailure(localPack.GetBuffer(), errno);
        return VXPACK_LOCAL_FILE;
    }
    for (size_t i = size_t(first); i < crcs.size();) {
        const int32_t start = static_cast<int32_t>(i * kBlock);
        int32_t received = 0;
        int32_t r = http.DownloadRange(remotePack.GetBuffer(), buffer.get(), VXHttpDownloader::kRangeBufferSize,
                                       &received, start, lengthFigure);
        if (r != VXHTTP_OK) {
            if (OnConnectionFailed)
                OnConnectionFailed(remotePack.GetBuffer(), r);
            if (BackOff(&delay)) {
                std::fclose(pack);
                return r;
            }
            continue;
        }
        if (Crc32(buffer.get(), size_t(received)) != crcs[i]) {
            if (logged++ < kMaxLogLines) {
                line.Format(u"%d, File: %s, start: %d, size: %d", VXPACK_BLOCK_LIST, localPack.GetBuffer(), start,
                            received);
                UpdaterLog(line.GetBuffer());
            }
            if (BackOff(&delay)) {
                std::fclose(pack);
                return VXPACK_BLOCK_LIST;
            }
            continue;
        }
        bool written = std::fwrite(buffer.get(), 1, size_t(received), pack) == size_t(received) &&
                       std::fflush(pack) == 0;
        if (!written) {
            // Keep the pack a run of whole checked blocks, so the next run resumes here.
            std::fclose(pack);
            std::error_code ec;
            std::filesystem::resize_file(hostPack, uint64_t(i) * kBlock, ec);
            return VXPACK_DISK_FULL;
        }
        delay = kFirstRetryDelayMs;
        ++i;
    }
    std::fclose(pack); // every block was flushed when it was written
    return VXPACK_OK;
}

bool VXUpdater::BackOff(uint32_t* delayMs) {
    if (Closing())
        return true;
    const uint32_t start = platform::TickCount();
    for (;;) {
        uint32_t spent = ElapsedTicks(start, platform::TickCount());
        if (spent >= *delayMs)
            break;
        if (http.onPump)
            http.onPump();
        if (Closing())
            return true;
        platform::Sleep(std::min<uint32_t>(50, *delayMs - spent));
    }
    *delayMs = std::min(*delayMs * 2, kLastRetryDelayMs);
    return false;
}
