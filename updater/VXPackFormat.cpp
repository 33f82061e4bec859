#include "updater/VXPackFormat.h"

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
    return u"unknown";
}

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

PackError DecodePackTrailer(const uint8_t* tail, uint64_t packSize, PackTrailer* trailer) {
    if (packSize < kPackTrailerSize || ReadLE32(tail + 20) != kPackMagic)
        return kPackBadMagic;
    if (packSize > kPackMaxSize)
        return kPackTooLarge;
    uint32_t compressed = ReadLE32(tail + 0) ^ kPackLengthMask;
    uint32_t inflated = ReadLE32(tail + 4) ^ kPackLengthMask;
    if (compressed == 0 || compressed > packSize - kPackTrailerSize || inflated < 12 || inflated > kPackMaxIndexLength)
        return kPackBadIndexLength;
    // Deflate never expands more than about 1032 to 1: a larger claim is false, and believing
    // it would make a tiny pack claim tens of MiB of memory.
    if (uint64_t(inflated) > uint64_t(compressed) * 1032 + 64)
        return kPackBadIndexLength;
    trailer->compressedLength = compressed;
    trailer->indexLength = inflated;
    trailer->indexOffset = packSize - kPackTrailerSize - compressed;
    return kPackOk;
}

PackError InflatePackIndex(const uint8_t* compressed, size_t compressedLength, uint32_t indexLength,
                           std::vector<uint8_t>* index) {
    // One byte of slack tells "exactly the announced length" from "more than that".
    index->assign(size_t(indexLength) + 1, 0);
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

class IndexReader {
public:
    IndexReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U8(uint8_t* v) {
        if (size_ - pos_ < 1)
            return false;
        *v = data_[pos_++];
        return true;
    }
    bool I32(int32_t* v) {
        if (size_ - pos_ < 4)
            return false;
        *v = int32_t(ReadLE32(data_ + pos_));
        pos_ += 4;
        return true;
    }
    bool Chars(int64_t count, VXString* out) {
        if (count < 0 || uint64_t(count) > (size_ - pos_) / 2)
            return false;
        std::u16string text(size_t(count), u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = VXChar(data_[pos_ + 2 * i] | data_[pos_ + 2 * i + 1] << 8);
        pos_ += size_t(count) * 2;
        *out = VXString(std::u16string_view(text));
        return true;
    }
    bool Name8(VXString* out) {
        uint8_t length;
        return U8(&length) && Chars(length, out);
    }
    bool Name32(VXString* out) {
        int32_t length;
        return I32(&length) && Chars(length, out);
    }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

PackError ParseRecords(IndexReader& in, uint64_t dataEnd, PackIndex* out) {
    for (int i = 0; i < 3; ++i)
        if (!in.I32(&out->header[i]))
            return kPackBadRecord;
    PackDirEntry* current = nullptr;
    while (true) {
        uint8_t type;
        if (!in.U8(&type))
            return kPackNoEndRecord;
        if (type < 0x20)
            continue;
        if (type < 0x40) {
            int32_t extraCount;
            if (!in.I32(&out->scramble))
                return kPackBadRecord;
            VXString title;
            if (!in.Name32(&title) || !in.I32(&extraCount))
                return kPackBadRecord;
            out->title = title;
            // Each extra record takes at least 20 bytes.
            if (extraCount < 0 || uint64_t(extraCount) > in.Left() / 20)
                return kPackBadRecord;
            for (int32_t e = 0; e < extraCount; ++e) {
                auto* extra = new PackExtraRecord;
                bool ok = in.I32(&extra->identifier);
                for (int s = 0; s < 4 && ok; ++s)
                    ok = in.Name32(&extra->text[s]);
                if (!ok || out->extras.Append(extra) != 1) {
                    delete extra;
                    return kPackBadRecord;
                }
            }
            return kPackOk;
        }
        if (type < 0x60) {
            current = nullptr;
            continue;
        }
        if (type < 0x80) {
            auto* dir = new PackDirEntry;
            if (!in.Name8(&dir->name) || !in.I32(&dir->a) || !in.I32(&dir->b) || !in.I32(&dir->c) ||
                !in.I32(&dir->d)) {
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
        auto* file = new PackFileEntry;
        if (!in.Name8(&file->name) || !in.I32(&file->a) || !in.I32(&file->b) || !in.I32(&file->c) ||
            !in.I32(&file->d) || !in.I32(&file->offset) || !in.I32(&file->f) || !in.I32(&file->g) ||
            !in.I32(&file->h)) {
            delete file;
            return kPackBadRecord;
        }
        if (!IsSafePackName(file->name)) {
            delete file;
            return kPackUnsafeName;
        }
        // The chunk count must lie inside the data area.
        if (file->offset < 0 || uint64_t(file->offset) + 4 > dataEnd) {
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

PackError ParsePackIndex(const uint8_t* data, size_t size, uint64_t dataEnd, PackIndex* out) {
    out->Clear();
    IndexReader in(data, size);
    PackError error = ParseRecords(in, dataEnd, out);
    if (error != kPackOk)
        out->Clear();
    return error;
}

PackError ReadPackIndexFromMemory(const uint8_t* pack, size_t size, PackIndex* out) {
    out->Clear();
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
    uint8_t head[8];
    bool ok = std::fread(head, 1, 8, file) == 8;
    int32_t count = ok ? int32_t(ReadLE32(head + 4)) : 0;
    ok = ok && count >= 1 && count <= kPackMaxBlocks;
    if (ok) {
        std::vector<uint8_t> bytes(size_t(count) * 4 + 1);
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == size_t(count) * 4; // and nothing after
        for (int32_t i = 0; ok && i < count; ++i)
            crcs->push_back(ReadLE32(bytes.data() + 4 * i));
        *lengthFigure = int32_t(ReadLE32(head));
    }
    std::fclose(file);
    if (!ok)
        crcs->clear();
    return ok;
}
