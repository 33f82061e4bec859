/*
 * Turns the bytes of an update pack into a PackIndex, and those of a block list into CRCs. A pack
 * is read from its end: the last 24 bytes give the place and lengths of the compressed index,
 * which is inflated and then parsed into directories, files and extras. Each step relies on the
 * checks of the one before, so their order is fixed. The trailer's indexOffset serves twice, as
 * the start of the compressed index and as the upper bound for file data offsets.
 */
#include "updater/VXPackFormat.h"

#include "core/VXByteReader.h"
#include "platform/Files.h"

#include <cstdio>
#include <zlib.h>

const VXChar* PackErrorText(PackError error) {
    switch (error) {
    case kPackOk: return u"ok";
    case kPackNoPath: return u"no pack path";
    case kPackCannotOpen: return u"pack cannot be opened";
    case kPackBadMagic: return u"not a pack";
    case kPackTooLarge: return u"pack of 2 GiB or more";
    case kPackBadIndexLength: return u"bad index length";
    case kPackBadIndexData: return u"index does not inflate";
    case kPackBadRecord: return u"index record runs past its end";
    case kPackNoEndRecord: return u"index has no end record";
    case kPackUnsafeName: return u"unsafe name in index";
    case kPackBadOffset: return u"data offset outside the pack";
    case kPackBadChunk: return u"bad chunk length";
    case kPackInflateFailed: return u"chunk does not inflate";
    case kPackCannotCreate: return u"file cannot be created";
    case kPackWriteFailed: return u"file cannot be written";
    case kPackReadFailed: return u"pack cannot be read";
    }
    // Reached only by a value that is no enumerator, such as a number cast to PackError.
    return u"unknown";
}

// The array holds raw pointers, so deleting a directory has to free its files here;
// PackIndex::Clear relies on that.
PackDirEntry::~PackDirEntry() {
    for (uint32_t i = 0; i < files.GetCount(); ++i)
        delete files[i];
}

void PackIndex::Clear() {
    for (uint32_t i = 0; i < dirs.GetCount(); ++i)
        delete dirs[i];
    for (uint32_t i = 0; i < rootFiles.GetCount(); ++i)
        delete rootFiles[i];
    for (uint32_t i = 0; i < extras.GetCount(); ++i)
        delete extras[i];
    // The arrays must be emptied once their entries are deleted: ParsePackIndex clears on failure
    // and the destructor clears again, which would otherwise free the same entries twice.
    dirs.RemoveAll();
    rootFiles.RemoveAll();
    extras.RemoveAll();
    title.Clear();
    header[0] = header[1] = header[2] = 0;
}

uint32_t PackIndex::FileCount() const {
    uint32_t count = rootFiles.GetCount();
    for (uint32_t i = 0; i < dirs.GetCount(); ++i)
        count += dirs[i]->files.GetCount();
    return count;
}

// Each figure is added as unsigned, so a negative g raises the total instead of lowering it: -1
// adds 4294967295.
uint64_t PackIndex::ByteFigureTotal() const {
    uint64_t total = 0;
    for (uint32_t i = 0; i < rootFiles.GetCount(); ++i)
        total += uint32_t(rootFiles[i]->g);
    for (uint32_t d = 0; d < dirs.GetCount(); ++d)
        for (uint32_t i = 0; i < dirs[d]->files.GetCount(); ++i)
            total += uint32_t(dirs[d]->files[i]->g);
    return total;
}

PackError DecodePackTrailer(const uint8_t* tail, uint64_t packSize, PackTrailer* trailer) {
    // Besides refusing a short file before tail is read, this keeps the later packSize -
    // kPackTrailerSize from wrapping below zero.
    if (packSize < kPackTrailerSize)
        return kPackBadMagic;
    VXByteReader in(tail, kPackTrailerSize);
    // Both lengths are stored XORed with the mask. The fields take 4 + 4 + 12 + 4 bytes, which is
    // the whole trailer.
    uint32_t compressed = in.U32() ^ kPackLengthMask;
    uint32_t inflated = in.U32() ^ kPackLengthMask;
    in.Skip(12); // not read by anything
    if (in.U32() != kPackMagic)
        return kPackBadMagic;
    if (packSize > kPackMaxSize)
        return kPackTooLarge;
    // The smallest index is 12 bytes because ParseRecords starts with three 32-bit header words.
    if (compressed == 0 || compressed > packSize - kPackTrailerSize || inflated < 12 || inflated > kPackMaxIndexLength)
        return kPackBadIndexLength;
    // Deflate never expands more than about 1032 to 1: a larger claim is false, and believing
    // it would make a tiny pack claim tens of MiB of memory.
    if (uint64_t(inflated) > uint64_t(compressed) * 1032 + 64)
        return kPackBadIndexLength;
    trailer->compressedLength = compressed;
    trailer->indexLength = inflated;
    // The index sits directly before the trailer: a pack of 1000 bytes with 200 compressed ones
    // gives 1000 - 24 - 200 = 776, so file data may fill bytes 0 to 775.
    trailer->indexOffset = packSize - kPackTrailerSize - compressed;
    return kPackOk;
}

PackError InflatePackIndex(const uint8_t* compressed, size_t compressedLength, uint32_t indexLength,
                           std::vector<uint8_t>* index) {
    // One byte of slack tells "exactly the announced length" from "more than that".
    index->assign(size_t(indexLength) + 1, 0);
    // zlib takes the buffer's capacity in produced and returns the bytes written there. One byte
    // too many shows as a different length, and still more as an error from uncompress.
    uLongf produced = uLongf(index->size());
    int z = uncompress(index->data(), &produced, compressed, uLong(compressedLength));
    if (z != Z_OK || produced != indexLength) {
        index->clear();
        return kPackBadIndexData;
    }
    index->resize(indexLength);
    return kPackOk;
}

bool IsSafePackName(const VXString& name) {
    std::u16string_view text = name.View();
    if (text.empty())
        return false;
    size_t start = 0;
    // The test is <= so that a trailing separator yields one more, empty part: for "data/" start
    // reaches 5, the text's size, and the name is refused. A leading separator gives an empty
    // first part in the same way.
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view part = text.substr(start, end - start);
        // Other systems trim a trailing "." or " " from a component, so ".. " or "..." would name
        // the parent there and "a." would name "a": refused like "." and "..".
        if (part.empty() || part.back() == u'.' || part.back() == u' ')
            return false;
        for (VXChar c : part)
            if (c == u':' || c == 0)
                return false;
        start = end + 1;
    }
    return true;
}

namespace {

// A name: its length (one byte, or a signed 32-bit count) then that many UTF-16 characters.
VXString Name8(VXByteReader& in) {
    std::u16string text;
    in.Chars(in.U8(), text);
    return VXString(std::u16string_view(text));
}

VXString Name32(VXByteReader& in) {
    int32_t length = in.I32();
    // A negative count must fail before the cast below, where -1 would become a huge size_t.
    if (length < 0)
        in.Fail();
    std::u16string text;
    if (in.Ok())
        in.Chars(size_t(length), text);
    return VXString(std::u16string_view(text));
}

// Each record is read whole and checked once: the reader's failure flag sticks, so a record cut
// short by the index's end is refused however far it got.
PackError ParseRecords(VXByteReader& in, uint64_t dataEnd, PackIndex* out) {
    for (int32_t& word : out->header)
        word = in.I32();
    if (in.Failed())
        return kPackBadRecord;
    // The directory that takes the next file records; while it is null they go to rootFiles. There
    // is no nesting: a new directory record simply replaces the current one.
    PackDirEntry* current = nullptr;
    while (true) {
        if (in.AtEnd())
            return kPackNoEndRecord;
        uint8_t type = in.U8();
        // A type below 0x20 has no fields, so just its one byte is consumed.
        if (type < 0x20)
            continue;
        // Types 0x20 to 0x3F are the end record, the only way to succeed. Bytes after its extras
        // are not examined.
        if (type < 0x40) {
            out->scramble = in.I32();
            VXString title = Name32(in);
            int32_t extraCount = in.I32();
            if (in.Failed())
                return kPackBadRecord;
            out->title = title;
            // Each extra record takes at least 20 bytes.
            if (extraCount < 0 || uint64_t(extraCount) > in.Left() / 20)
                return kPackBadRecord;
            // The 20 bytes are the identifier and four name lengths of 4 bytes each. With 45 bytes
            // left, a count of 2 passes and 3 is refused before anything is allocated.
            for (int32_t e = 0; e < extraCount; ++e) {
                auto* extra = new PackExtraRecord;
                extra->identifier = in.I32();
                for (VXString& text : extra->text)
                    text = Name32(in);
                // The record belongs to this function until Append returns 1; from then on the
                // index owns it and Clear frees it.
                if (in.Failed() || out->extras.Append(extra) != 1) {
                    delete extra;
                    return kPackBadRecord;
                }
            }
            return kPackOk;
        }
        // Types 0x40 to 0x5F close the current directory, so files that follow belong to the root
        // until another directory record comes.
        if (type < 0x60) {
            current = nullptr;
            continue;
        }
        if (type < 0x80) {
            auto* dir = new PackDirEntry;
            dir->name = Name8(in);
            dir->a = in.I32();
            dir->b = in.I32();
            dir->c = in.I32();
            dir->d = in.I32();
            if (in.Failed()) {
                delete dir;
                return kPackBadRecord;
            }
            if (!IsSafePackName(dir->name)) {
                delete dir;
                return kPackUnsafeName;
            }
            if (out->dirs.Append(dir) != 1) {
                delete dir;
                return kPackBadRecord;
            }
            current = dir;
            continue;
        }
        // Every type from 0x80 up is a file record.
        auto* file = new PackFileEntry;
        file->name = Name8(in);
        file->a = in.I32();
        file->b = in.I32();
        file->c = in.I32();
        file->d = in.I32();
        file->offset = in.I32();
        file->f = in.I32();
        file->g = in.I32();
        file->h = in.I32();
        if (in.Failed()) {
            delete file;
            return kPackBadRecord;
        }
        if (!IsSafePackName(file->name)) {
            delete file;
            return kPackUnsafeName;
        }
        // The chunk count must lie inside the data area.
        if (file->offset < 0 || uint64_t(file->offset) + 4 > dataEnd) {
            // With dataEnd 776 the largest accepted offset is 772, as its four bytes end exactly
            // at 776. The sum is made in 64 bits so that it cannot wrap.
            delete file;
            return kPackBadOffset;
        }
        if ((current ? current->files : out->rootFiles).Append(file) != 1) {
            delete file;
            return kPackBadRecord;
        }
    }
}

} // namespace

// ParseRecords can stop at many points with entries already appended, so the cleanup is done once
// here and callers never see a partial index.
PackError ParsePackIndex(const uint8_t* data, size_t size, uint64_t dataEnd, PackIndex* out) {
    out->Clear();
    VXByteReader in(data, size);
    PackError error = ParseRecords(in, dataEnd, out);
    if (error != kPackOk)
        out->Clear();
    return error;
}

PackError ReadPackIndexFromMemory(const uint8_t* pack, size_t size, PackIndex* out) {
    out->Clear();
    // This must come before the pointer to the trailer is formed, which would otherwise lie before
    // the buffer.
    if (size < kPackTrailerSize)
        return kPackBadMagic;
    PackTrailer trailer;
    PackError error = DecodePackTrailer(pack + size - kPackTrailerSize, size, &trailer);
    if (error != kPackOk)
        return error;
    std::vector<uint8_t> index;
    error = InflatePackIndex(pack + trailer.indexOffset, trailer.compressedLength, trailer.indexLength, &index);
    if (error != kPackOk)
        return error;
    return ParsePackIndex(index.data(), index.size(), trailer.indexOffset, out);
}

bool ReadBlockList(const VXChar* path, int32_t* lengthFigure, std::vector<uint32_t>* crcs) {
    crcs->clear();
    if (!path)
        return false;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return false;
    // The longest list there can be, and one byte more to tell a longer file.
    constexpr size_t kLongest = 8 + size_t(kPackMaxBlocks) * 4;
    // The limit of 2048 blocks makes kLongest 8 + 2048 * 4 = 8200, so a longer file fills all 8201
    // bytes and cannot pass the AtEnd check.
    std::vector<uint8_t> bytes(kLongest + 1);
    size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    bool ok = !std::ferror(file);
    std::fclose(file);

    // After a read error the reader gets no bytes, so the partial data is refused by the same
    // check as a short file.
    VXByteReader in(bytes.data(), ok ? size : 0);
    int32_t figure = in.I32();
    int32_t count = in.I32();
    // The count is bounded before it sizes the array. A count of 3 needs a file of exactly 8 + 12
    // = 20 bytes.
    ok = in.Ok() && count >= 1 && count <= kPackMaxBlocks && in.U32Array(*crcs, size_t(count)) && in.AtEnd();
    if (!ok) {
        crcs->clear();
        return false;
    }
    *lengthFigure = figure;
    return true;
}
