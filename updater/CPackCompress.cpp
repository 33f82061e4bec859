/*
 * Unpacks an installation from a single pack file, whose trailer locates a compressed index and
 * whose index gives the offset of each file's chunks. ReadIndex loads the index and remembers the
 * pack's size and index offset. ExtractAll needs that call first: it opens the pack again,
 * compares both values, then sends the files one by one through WriteEntry, while ExtractEntry
 * does the same for one file at a known offset. Faults end in Fail, which keeps the error, the
 * file and the system's error number for the caller and logs them.
 */
#include "updater/CPackCompress.h"

#include "core/VXByteReader.h"
#include "core/VXText.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "updater/VXUpdateLog.h"

#include <algorithm>
#include <cerrno>
#include <zlib.h>

namespace {

constexpr size_t kStartBuffer = 1u << 20;

// One zlib inflate state reused for every chunk of a run.
class Inflater {
public:
    Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater() {
        // After a failed inflateInit there is no state to free.
        if (ok_)
            inflateEnd(&stream_);
    }
    // True when the chunk inflates to exactly plainLength bytes.
    bool Run(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t plainLength) {
        // The reset keeps zlib's memory and drops whatever state a previous, perhaps failed, chunk
        // left behind.
        if (!ok_ || inflateReset(&stream_) != Z_OK)
            return false;
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = inLength;
        stream_.next_out = out;
        stream_.avail_out = plainLength;
        // All input and all room for output are given at once, so a single call must reach the end
        // of the stream. Data longer than plainLength runs out of room and does not end; shorter
        // data ends, but total_out then differs.
        int z = inflate(&stream_, Z_FINISH);
        return z == Z_STREAM_END && stream_.total_out == plainLength;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

std::u16string Wide(const VXString& s) { return std::u16string(s.View()); }

} // namespace

// The open pack with its own record of the file position, so that reading chunk after chunk needs
// no seek. That record must match the real position, or Seek would skip a move that is needed.
struct CPackCompress::PackStream {
    FILE* file = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t dataEnd = 0;
    Inflater inflater;

    ~PackStream() {
        if (file)
            std::fclose(file);
    }
    bool Seek(uint64_t to) {
        if (to == position)
            return true;
        if (fseeko(file, off_t(to), SEEK_SET) != 0)
            return false;
        position = to;
        return true;
    }
    bool Read(void* out, size_t n) {
        if (n == 0)
            return true;
        if (std::fread(out, 1, n, file) != n) {
            // A short read has moved the file by an unknown amount; going back makes position true
            // again.
            fseeko(file, off_t(position), SEEK_SET);
            return false;
        }
        position += n;
        return true;
    }
};

namespace {

// Opens a pack and checks its trailer.
template <class Stream>
PackError OpenPack(const VXString& path, Stream& pack, PackTrailer* trailer) {
    // Stream stands for PackStream, a private type that this free function cannot name.
    if (path.GetLength() == 0)
        return kPackNoPath;
    pack.file = platform::OpenFile(path.View(), "rb");
    if (!pack.file)
        return kPackCannotOpen;
    if (fseeko(pack.file, 0, SEEK_END) != 0)
        return kPackReadFailed;
    off_t size = ftello(pack.file);
    // Also catches the -1 of a failed ftello, so the subtraction below cannot wrap.
    if (size < off_t(kPackTrailerSize))
        return kPackBadMagic;
    pack.size = uint64_t(size);
    // The file stands at its end after the SEEK_END above.
    pack.position = pack.size;
    uint8_t tail[kPackTrailerSize];
    if (!pack.Seek(pack.size - kPackTrailerSize) || !pack.Read(tail, sizeof tail))
        return kPackReadFailed;
    PackError error = DecodePackTrailer(tail, pack.size, trailer);
    // The index begins where the file data ends, so its offset is the limit that WriteEntry checks
    // against.
    if (error == kPackOk)
        pack.dataEnd = trailer->indexOffset;
    return error;
}

} // namespace

// Growing replaces the block without copying it, so earlier contents and pointers are lost. With a
// minimum of 1048576, a request for 300 bytes allocates the full minimum, and later requests up to
// that size reuse it. Zero bytes still yield a usable, non-null pointer.
uint8_t* CPackCompress::Buffer::Reserve(size_t n, size_t minimum) {
    if (n > size || !data) {
        size_t grown = std::max(n, minimum);
        data.reset(new uint8_t[grown ? grown : 1]);
        size = grown;
    }
    return data.get();
}

CPackCompress::CPackCompress() { index_.scramble = int32_t(platform::TickCount()); }

CPackCompress::~CPackCompress() = default;

uint32_t CPackCompress::Rate() const {
    // Below 1024 ms the shift gives 0, which cannot be a divisor. For example, 5000000 bytes in
    // 3000 ms are divided by 3000 >> 10 = 2, giving 2500000.
    if (unpackTime_ < 1024)
        return 0;
    return uint32_t(unpackBytes_ / (unpackTime_ >> 10));
}

// Ignores case. "vexupdater.EXE" becomes "VEXUpdater"; a name already without its extension is
// flagged as a program too but returned as it was spelled.
VXString CPackCompress::HostProgramName(const VXString& rootName, bool* isProgram) {
    static const struct {
        const VXChar* packName;
        const VXChar* hostName;
    } programs[] = {
        {u"VEXClient.exe", u"VEXClient"},
        {u"VEXUpdater.exe", u"VEXUpdater"},
    };
    *isProgram = false;
    for (const auto& p : programs) {
        if (CompareNoCase(rootName.GetBuffer(), p.packName) == 0) {
            *isProgram = true;
            return VXString(p.hostName);
        }
        if (CompareNoCase(rootName.GetBuffer(), p.hostName) == 0)
            *isProgram = true;
    }
    return rootName;
}

void CPackCompress::Fail(PackError error, const VXString& file) {
    lastErrorNumber_ = errno; // first: the log below may change it
    lastError_ = error;
    lastErrorFile_ = file;
    VXString line;
    line.Format(u"%d, Unpack: %s, %s", int(error), file.GetBuffer(), PackErrorText(error));
    UpdaterLog(line.GetBuffer());
}

int CPackCompress::ReadIndex() {
    lastError_ = kPackOk;
    lastErrorNumber_ = 0;
    lastErrorFile_.Clear();
    ClearEntries();
    // Both stay 0 unless the whole read succeeds, and no pack that opens has size 0, so ExtractAll
    // refuses to run after a failed ReadIndex.
    dataEnd_ = packSize_ = 0;
    PackStream pack;
    PackTrailer trailer;
    PackError error = OpenPack(packPath_, pack, &trailer);
    std::vector<uint8_t> index;
    if (error == kPackOk) {
        std::vector<uint8_t> compressed(trailer.compressedLength);
        if (!pack.Seek(trailer.indexOffset) || !pack.Read(compressed.data(), compressed.size()))
            error = kPackReadFailed;
        else
            error = InflatePackIndex(compressed.data(), compressed.size(), trailer.indexLength, &index);
    }
    if (error == kPackOk)
        error = ParsePackIndex(index.data(), index.size(), trailer.indexOffset, &index_);
    if (error != kPackOk) {
        Fail(error, packPath_);
        return 0;
    }
    dataEnd_ = trailer.indexOffset;
    packSize_ = pack.size;
    return 1;
}

// Copies one file: a scrambled chunk count, then for each chunk a header of two scrambled words
// and its data. The output takes its final name only in Commit, so an early return does not
// replace a file already at path.
PackError CPackCompress::WriteEntry(PackStream& pack, const VXString& path, int32_t offset, bool executable,
                                    Buffers& buffers, bool count) {
    uint32_t started = platform::TickCount();
    uint32_t timeBefore = unpackTime_;
    // Added in 64 bits, since an offset near INT32_MAX would overflow in 32.
    if (offset < 0 || uint64_t(offset) + 4 > pack.dataEnd)
        return kPackBadOffset;
    uint8_t word[8];
    if (!pack.Seek(uint64_t(offset)) || !pack.Read(word, 4))
        return kPackReadFailed;
    // A count of zero or less runs no loop pass and leaves an empty file.
    int32_t chunks = int32_t(UnscramblePackWord(VXByteReader(word, 4).U32(), index_.scramble));
    // Every chunk needs its 8-byte header inside the data area.
    if (chunks > 0 && uint64_t(chunks) > (pack.dataEnd - pack.position) / 8)
        return kPackBadChunk;

    platform::AtomicFile out;
    if (!out.Open(platform::HostPath(path.View())))
        return kPackCannotCreate;
    out.SetExecutable(executable);
    // Rename without a sync of each file: ExtractAll syncs the installation's file system once
    // at the end, and the checkpoint syncs before it records a count, so a file that a power
    // failure could lose is always one that the next run writes again.
    out.SetSync(false);
    for (int32_t i = 0; i < chunks; ++i) {
        if (!pack.Read(word, 8))
            return kPackReadFailed;
        VXByteReader head(word, 8);
        // The stored length comes first in the header, the plain length second; the two reads must
        // keep this order.
        int32_t stored = int32_t(UnscramblePackWord(head.U32(), index_.scramble));
        int32_t plain = int32_t(UnscramblePackWord(head.U32(), index_.scramble));
        // A chunk is deflated when it shrank, stored when it did not; it never grows.
        if (stored < 0 || plain < 0 || stored > plain || uint32_t(plain) > kPackMaxChunkLength ||
            uint64_t(stored) > pack.dataEnd - pack.position)
            return kPackBadChunk;
        // Buffers start at 1 MiB when first used and only grow.
        uint8_t* storedBytes = buffers.stored.Reserve(size_t(stored), buffers.start);
        if (!pack.Read(storedBytes, size_t(stored)))
            return kPackReadFailed;
        const uint8_t* bytes = storedBytes;
        // A chunk of 700 stored and 1000 plain bytes is inflated; one of 1000 and 1000 is written
        // straight from the stored buffer.
        if (stored < plain) {
            uint8_t* plainBytes = buffers.plain.Reserve(size_t(plain), buffers.start);
            if (!pack.inflater.Run(storedBytes, uint32_t(stored), plainBytes, uint32_t(plain)))
                return kPackInflateFailed;
            bytes = plainBytes;
        }
        if (!out.Write(bytes, size_t(plain)))
            return kPackWriteFailed;
        // The time is recomputed from the start of the file, not added per chunk, so chunks faster
        // than a clock tick are not lost: 5000 ms before and 40 ms so far give 5040. The bytes are
        // the stored length, not the inflated one.
        if (count) {
            unpackBytes_ += uint32_t(stored);
            unpackTime_ = timeBefore + (platform::TickCount() - started);
        }
    }
    if (!out.Commit())
        return kPackWriteFailed;
    return kPackOk;
}

// The start index counts files in walking order: root files first, then each folder's. A restart
// depends on that order being the same as in the run before.
int CPackCompress::ExtractAll(const VXChar* baseFolder, uint32_t* startIndex) {
    lastError_ = kPackOk;
    lastErrorNumber_ = 0;
    lastErrorFile_.Clear();
    uint32_t total = FileCount();
    // Called before the pack is opened, so a start can be followed by a failure without any
    // progress.
    if (onStart)
        onStart(total);
    uint32_t start = startIndex ? *startIndex : 0;
    PackStream pack;
    PackTrailer trailer;
    PackError error = OpenPack(packPath_, pack, &trailer);
    // The pack must still be the one whose index was read.
    if (error == kPackOk && (pack.size != packSize_ || trailer.indexOffset != dataEnd_))
        error = kPackReadFailed;
    if (error != kPackOk) {
        Fail(error, packPath_);
        return 0;
    }
    Buffers buffers;
    buffers.start = kStartBuffer;
    std::u16string base(baseFolder ? baseFolder : u"");
    // A folder given without its separator still receives the files inside it.
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    uint32_t counter = 0;
    uint64_t bytes = 0;

    // 1 go on, 0 stop (aborted or failed).
    auto pass = [&](const PackFileEntry& entry, const std::u16string& path, bool executable) -> bool {
        // With a start of 3, the first three files are only counted and reported, and the fourth
        // is the first one written.
        if (counter >= start) {
            if (entry.name.Find(u'\\') >= 0 || entry.name.Find(u'/') >= 0) {
                std::u16string folder = path.substr(0, path.find_last_of(u"\\/"));
                MakeDirectories(folder.c_str());
            }
            VXString target{std::u16string_view(path)};
            PackError e = WriteEntry(pack, target, entry.offset, executable, buffers, true);
            if (e != kPackOk) {
                Fail(e, target);
                // The counter has not moved past this file, so the next run begins with it.
                return false;
            }
        }
        counter += 1;
        bytes += uint32_t(entry.g);
        if (onProgress)
            onProgress(counter, start, total, bytes);
        // Asked after the file was counted, so an abort does not make the next run write it again.
        // An abort after the last file still answers 0.
        return !(isAborting && isAborting());
    };

    bool going = true;
    for (uint32_t i = 0; going && i < index_.rootFiles.GetCount(); ++i) {
        const PackFileEntry& entry = *index_.rootFiles[i];
        bool program = false;
        VXString name = HostProgramName(entry.name, &program);
        // Root files alone can be renamed or get the run bit; files in folders keep their names
        // and are written without it.
        going = pass(entry, base + Wide(name), program);
    }
    for (uint32_t d = 0; going && d < index_.dirs.GetCount(); ++d) {
        const PackDirEntry& dir = *index_.dirs[d];
        std::u16string folder = base + Wide(dir.name);
        // The folder is made whether or not any of its files is written in this run.
        MakeDirectories((folder + u"\\").c_str());
        for (uint32_t i = 0; going && i < dir.files.GetCount(); ++i)
            going = pass(*dir.files[i], folder + u"\\" + Wide(dir.files[i]->name), false);
    }
    // The sync runs after an abort or failure too, because the files passed so far will be skipped
    // next time. Its own failure is reported only if nothing failed before, which keeps the first
    // error.
    if (!platform::SyncFileSystem(platform::HostPath(base.empty() ? u"." : std::u16string_view(base))) && going) {
        Fail(kPackWriteFailed, VXString(std::u16string_view(base)));
        going = false;
    }
    if (startIndex)
        *startIndex = counter;
    return going ? 1 : 0;
}

VXResult CPackCompress::Extract(const VXChar* path, int32_t offset) { return ExtractEntry(path, offset); }

VXResult CPackCompress::ExtractEntry(const VXChar* path, int32_t offset) {
    if (!path)
        return VX_E_BAD_ARG;
    PackStream pack;
    PackTrailer trailer;
    PackError error = OpenPack(packPath_, pack, &trailer);
    if (error == kPackOk) {
        Buffers buffers;
        // Just one file is written, so the buffers start small and grow if a chunk needs it.
        buffers.start = 1024;
        // Not counted, so single files leave Rate unchanged.
        error = WriteEntry(pack, VXString(path), offset, false, buffers, false);
        std::string host = platform::HostPath(std::u16string_view(path));
        size_t slash = host.rfind('/');
        // WriteEntry leaves its file unsynced, so this call has to do it. The folder is taken from
        // the host path: "data/a.bin" gives "data/", and a bare name gives ".".
        if (error == kPackOk && !platform::SyncFileSystem(slash == std::string::npos ? "." : host.substr(0, slash + 1)))
            error = kPackWriteFailed;
    }
    if (error != kPackOk) {
        Fail(error, VXString(path));
        return VX_E_DATA;
    }
    return VX_OK;
}
