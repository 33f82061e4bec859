/*
 * Packs a folder tree into one file and then lists a checksum for each block of that file.
 * BuildPack walks the tree; for each file PackBuilder writes the data straight to disk while the
 * matching index record gathers in memory, and position_, the running file offset, ties the two
 * together. Finish puts the header words in front of the records, compresses them and appends the
 * trailer, so the calls must run Open, then data and records, then SetHeader, then Finish.
 * WriteBlockList reads the pack back from disk and therefore has to come after Finish has closed
 * it.
 */
#include "tools/vxpack/PackWriter.h"

#include "platform/Utf.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <zlib.h>

namespace vxpack {

namespace fs = std::filesystem;

namespace {

// A name as the index stores it: its length (one byte, or 32 bits) and its UTF-16 characters.
void PutName8(VXByteWriter& out, const std::u16string& name) {
    // One byte holds the length, so a name may have at most 255 UTF-16 units; AddFiles and
    // AddFolders refuse longer ones before they get here.
    out.U8(uint8_t(name.size()));
    out.Chars(name);
}

void PutName32(VXByteWriter& out, const std::u16string& name) {
    out.U32(uint32_t(name.size()));
    out.Chars(name);
}

} // namespace

PackBuilder::~PackBuilder() {
    // Finish sets file_ to null after closing, so this closes the file only when a build was given
    // up early.
    if (file_)
        std::fclose(file_);
}

bool PackBuilder::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        error = "cannot create " + path;
    return file_ != nullptr;
}

bool PackBuilder::Write(const void* data, size_t n) {
    // A length of zero succeeds without touching the file. The first error message is kept, and
    // position_ moves only after a full write, so it stays equal to the number of bytes written.
    if (!file_ || (n && std::fwrite(data, 1, n, file_) != n)) {
        if (error.empty())
            error = "write failed";
        return false;
    }
    position_ += n;
    return true;
}

uint64_t PackBuilder::AddRaw(const std::string& bytes) {
    uint64_t at = position_;
    Write(bytes.data(), bytes.size());
    return at;
}

// The area is a chunk count followed, for each chunk, by its stored length, its plain length and
// its bytes; the count and lengths are scrambled, the bytes are not.
uint64_t PackBuilder::AddFileData(const std::string& bytes, uint32_t chunkSize, int level) {
    uint64_t at = position_;
    if (chunkSize == 0)
        chunkSize = kBlockSize;
    // Rounds up: 2,500,000 bytes in chunks of 1,048,576 make 3 chunks, the last of 402,848 bytes.
    // An empty file has 0 chunks, so its area is just the four-byte count.
    uint32_t chunks = uint32_t((bytes.size() + chunkSize - 1) / chunkSize);
    VXByteWriter head;
    head.U32(Scramble(chunks));
    Write(head.Bytes().data(), head.Size());
    // Sized for the worst case of a full chunk, so one buffer serves every chunk, even data that
    // grows when deflated.
    std::vector<uint8_t> packed(compressBound(chunkSize));
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint8_t* plain = reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(i) * chunkSize;
        uLong plainLength = uLong(std::min<size_t>(chunkSize, bytes.size() - size_t(i) * chunkSize));
        // compress2 takes the capacity in this variable and replaces it with the result's length,
        // so it must be set again for each chunk.
        uLongf packedLength = uLongf(packed.size());
        // A chunk that deflates to exactly its own size is stored plain too. Equal stored and
        // plain lengths therefore mean raw bytes, and a shorter stored length means deflated ones;
        // no separate flag is written.
        bool deflated = level > 0 && compress2(packed.data(), &packedLength, plain, plainLength, level) == Z_OK &&
                        packedLength < plainLength;
        const uint8_t* stored = deflated ? packed.data() : plain;
        uint32_t storedLength = deflated ? uint32_t(packedLength) : uint32_t(plainLength);
        VXByteWriter chunkHead;
        chunkHead.U32(Scramble(storedLength));
        chunkHead.U32(Scramble(uint32_t(plainLength)));
        Write(chunkHead.Bytes().data(), chunkHead.Size());
        Write(stored, storedLength);
    }
    return at;
}

// Opens a folder in the index: the file records added next belong to it until CloseDirectory.
void PackBuilder::Directory(const std::u16string& name) {
    records_.U8(0x60);
    PutName8(records_, name);
    for (int i = 0; i < 4; ++i)
        records_.U32(0);
}

void PackBuilder::CloseDirectory() { records_.U8(0x40); }

void PackBuilder::File(const std::u16string& name, uint64_t offset, uint32_t byteFigure, uint32_t storedFigure) {
    records_.U8(0x80);
    PutName8(records_, name);
    for (int i = 0; i < 4; ++i)
        records_.U32(0);
    // The offset fits 32 bits because AddFiles refuses one above 0x7FFFFFFF. The stored figure
    // goes before the byte figure, the reverse of the parameter order.
    records_.U32(uint32_t(offset));
    records_.U32(storedFigure);
    records_.U32(byteFigure);
    records_.U32(0);
}

// After success the file is closed and the builder can write no more. If compressing the index
// fails, the file stays open for the destructor to close.
bool PackBuilder::Finish(const std::u16string& title, bool endRecord) {
    VXByteWriter index;
    for (int32_t word : header_)
        index.I32(word);
    index.Append(records_.Bytes().data(), records_.Size());
    if (endRecord) {
        index.U8(0x20);
        // The scramble word goes in as it is, which lets a reader undo Scramble on the chunk
        // counts and lengths.
        index.I32(scramble_);
        PutName32(index, title);
        index.U32(0); // no extra records
    }
    // Holds the buffer's capacity until compress2 replaces it with the real length, which the
    // trailer and the write below use.
    uLongf packedLength = compressBound(uLong(index.Size()));
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, index.Bytes().data(), uLong(index.Size()), 9) != Z_OK) {
        error = "index compression failed";
        return false;
    }
    VXByteWriter trailer;
    // Six words, 24 bytes in all. The fixed size lets a reader find the trailer from the end of
    // the file and step back to the index from there.
    trailer.U32(uint32_t(packedLength) ^ kLengthMask);
    trailer.U32(uint32_t(index.Size()) ^ kLengthMask);
    for (int i = 0; i < 3; ++i)
        trailer.U32(0); // reserved
    trailer.U32(kMagic);
    bool ok = Write(packed.data(), packedLength) && Write(trailer.Bytes().data(), trailer.Size());
    // Checks the whole pack, index and trailer included, whereas AddFiles looks only at where each
    // data area starts. 2,147,483,647 bytes pass and one more fails.
    if (ok && position_ > 0x7FFFFFFFu) {
        error = "pack of 2 GiB or more";
        ok = false;
    }
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(file_) != 0)
        ok = false;
    file_ = nullptr;
    return ok;
}

// The list holds the pack's size, the block count and one CRC-32 a block. A pack of 2.5 MiB gives
// 3 blocks, the last of 512 KiB, and a list of 8 + 3 * 4 = 20 bytes.
bool WriteBlockList(const std::string& packPath, const std::string& listPath, uint32_t* listCrc, std::string* error) {
    std::ifstream in(packPath, std::ios::binary);
    if (!in) {
        *error = "cannot read " + packPath;
        return false;
    }
    std::vector<uint32_t> crcs;
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    uint64_t total = 0;
    while (true) {
        in.read(block.get(), kBlockSize);
        // The last read usually hits the end and fails, yet gcount still tells how many bytes
        // arrived, so the short block is counted before the next pass gets 0.
        std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        total += uint64_t(n);
        // Each block starts from a fresh CRC, so one block can be checked without the others.
        crcs.push_back(uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(block.get()), uInt(n))));
    }
    VXByteWriter list;
    list.U32(uint32_t(total));
    list.U32(uint32_t(crcs.size()));
    for (uint32_t c : crcs)
        list.U32(c);
    std::ofstream out(listPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(list.Bytes().data()), std::streamsize(list.Size()));
    // Closed before the test, so that a failure while flushing also counts as a failed write.
    out.close();
    if (!out) {
        *error = "cannot write " + listPath;
        return false;
    }
    if (listCrc)
        *listCrc = uint32_t(crc32(crc32(0, Z_NULL, 0), list.Bytes().data(), uInt(list.Size())));
    return true;
}

namespace {

std::vector<fs::path> Sorted(const fs::path& folder, bool directories) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (directories ? entry.is_directory() : entry.is_regular_file())
            out.push_back(entry.path());
    // A directory iterator promises no order; sorting gives the same tree the same pack layout
    // each time.
    std::sort(out.begin(), out.end());
    return out;
}

bool ReadFile(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool AddFiles(PackBuilder& pack, const fs::path& folder, const Options& options, Summary* summary,
              std::string* error) {
    for (const fs::path& file : Sorted(folder, false)) {
        std::u16string name = platform::FromUtf8(file.filename().string());
        if (name.size() > 255) {
            *error = "name longer than 255 characters: " + file.string();
            return false;
        }
        std::string bytes;
        if (!ReadFile(file, &bytes)) {
            *error = "cannot read " + file.string();
            return false;
        }
        // The difference in position takes in the chunk count and chunk heads as well as the data:
        // a 10-byte file stored plain gives 4 + 8 + 10 = 22.
        uint64_t before = pack.Position();
        uint64_t offset = pack.AddFileData(bytes, options.chunkSize, options.level);
        if (offset > 0x7FFFFFFFu) {
            *error = "pack of 2 GiB or more";
            return false;
        }
        pack.File(name, offset, uint32_t(bytes.size()), uint32_t(pack.Position() - before));
        summary->plainSize += bytes.size();
        summary->files += 1;
    }
    return true;
}

// Each folder is closed before its subfolders are visited, so directory records never nest in the
// index. The name carries the nesting instead: it is the path from the root joined with
// backslashes, such as "a\b".
bool AddFolders(PackBuilder& pack, const fs::path& root, const fs::path& folder, const Options& options,
                Summary* summary, std::string* error) {
    for (const fs::path& sub : Sorted(folder, true)) {
        std::u16string name;
        for (const auto& part : fs::relative(sub, root)) {
            if (!name.empty())
                name += u'\\';
            name += platform::FromUtf8(part.string());
        }
        if (name.size() > 255) {
            *error = "folder name longer than 255 characters: " + sub.string();
            return false;
        }
        pack.Directory(name);
        summary->directories += 1;
        if (!AddFiles(pack, sub, options, summary, error))
            return false;
        pack.CloseDirectory();
        if (!AddFolders(pack, root, sub, options, summary, error))
            return false;
    }
    return true;
}

} // namespace

// The summary may be null, in which case a local one takes the counts that the header needs.
bool BuildPack(const std::string& folder, const std::string& outBase, const Options& options, Summary* summary,
               std::string* error) {
    Summary local;
    if (!summary)
        summary = &local;
    *summary = Summary();
    if (!fs::is_directory(folder)) {
        *error = "not a folder: " + folder;
        return false;
    }
    PackBuilder pack(options.scramble);
    if (!pack.Open(outBase + ".vxp")) {
        *error = pack.error;
        return false;
    }
    if (!AddFiles(pack, folder, options, summary, error) || !AddFolders(pack, folder, folder, options, summary, error))
        return false;
    // The counts are known only after the walk, and Finish is what writes the header, so this must
    // stand between them. The root folder itself is not counted.
    pack.SetHeader(1, int32_t(summary->files), int32_t(summary->directories));
    if (!pack.Finish(options.title)) {
        *error = pack.error;
        return false;
    }
    // Read after Finish, so the size includes the index and the trailer.
    summary->packSize = pack.Position();
    return WriteBlockList(outBase + ".vxp", outBase + ".vxs", &summary->blockListCrc, error);
}

} // namespace vxpack
