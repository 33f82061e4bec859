#include "core/EncTextFile.h"

#include "core/VXBlockCipher.h"
#include "core/VXByteReader.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The one key of every container; set for each line, which gives the same schedule each time,
// so one schedule serves a whole file.
const uint8_t kContainerKey[16] = {'w', 'm', 'h', 'g', 'g', 'r', 'y', 'y',
                                   'j', 't', 'i', 'l', 'f', 's', 'x', 'z'};

EncTextPageReader g_pageReader = nullptr;

VXResult PrepareCipher(VXBlockCipher& cipher) {
    VXResult r = cipher.Init();
    if (r != VX_OK)
        return r;
    return cipher.SetKey(sizeof kContainerKey, kContainerKey);
}

} // namespace

void EncTextFile::SetPageReader(EncTextPageReader reader) { g_pageReader = reader; }
EncTextPageReader EncTextFile::GetPageReader() { return g_pageReader; }

uint32_t EncTextFile::PaddedLength(size_t characters) {
    uint64_t bytes = uint64_t(characters) * 2 + 2;
    return static_cast<uint32_t>((bytes + 7) & ~uint64_t(7));
}

void EncTextFile::Clear() {
    lines_.clear();
    lines_.shrink_to_fit();
    cursor_ = 0;
    magic_ = count_ = kind_ = 0;
}

VXResult EncTextFile::Read(const VXChar* path, void** page, EncTextLineSink* plainLines) {
    if (!path)
        return VX_E_FILE;
    FILE* stream = platform::OpenFile(path, "rb");
    if (!stream)
        return VX_E_FILE;
    VXResult result = ReadStream(stream, page, plainLines);
    std::fclose(stream);
    return result;
}

VXResult EncTextFile::ReadStream(FILE* stream, void** page, EncTextLineSink* plainLines) {
    Clear();
    if (!stream)
        return VX_E_FILE;
    VXResult result = VX_OK;
    size_t sunk = 0;
    try {
        uint8_t header[kEncTextHeaderSize];
        size_t got = std::fread(header, 1, sizeof header, stream);
        VXByteReader in(header, got);
        if (in.U32() != kEncTextMagic) {
            result = ReadPlain(stream, plainLines, sunk);
        } else if (got < sizeof header) {
            // The magic without a whole header: a container cut short, not text.
            magic_ = kEncTextMagic;
        } else {
            magic_ = kEncTextMagic;
            count_ = in.U32();
            kind_ = in.U32();
            if (kind_ == kEncTextKindLines) {
                result = ReadLines(stream);
            } else if (kind_ == kEncTextKindPage) {
                if (page)
                    *page = g_pageReader ? g_pageReader(stream) : nullptr;
            }
        }
    } catch (const std::bad_alloc&) {
        result = VX_E_OUT_OF_MEMORY;
    }
    // A stream that opened but cannot be read (a folder) is a file that cannot be read.
    if (result == VX_OK && std::ferror(stream) && lines_.empty() && sunk == 0)
        result = VX_E_FILE;
    cursor_ = 0;
    return result;
}

EncTextBytes EncTextReadRest(FILE* stream) {
    EncTextBytes out;
    // The size the stream reports is a hint only (a folder reports nonsense, a pipe nothing):
    // the block starts at most that large and grows as the bytes really come.
    constexpr size_t kFirstBlockCap = size_t(64) << 20;
    size_t capacity = 64 * 1024;
    long at = std::ftell(stream);
    if (at >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        long end = std::ftell(stream);
        if (std::fseek(stream, at, SEEK_SET) != 0)
            return out;
        if (end > at)
            capacity = std::min<size_t>(size_t(end - at), kFirstBlockCap) + 1; // + 1 meets the end
    }
    out.data.reset(new uint8_t[capacity]);
    for (;;) {
        if (out.size == capacity) {
            size_t larger = capacity * 2;
            std::unique_ptr<uint8_t[]> grown(new uint8_t[larger]);
            std::memcpy(grown.get(), out.data.get(), out.size);
            out.data = std::move(grown);
            capacity = larger;
        }
        size_t want = capacity - out.size;
        size_t got = std::fread(out.data.get() + out.size, 1, want, stream);
        out.size += got;
        if (got < want)
            return out;
    }
}

namespace {

// Splits plain text into its lines and hands each to emit as a view into `wide`, the whole text
// one byte a character. The rules are those of the C runtime's text mode in the C locale, read
// a character at a time: CR LF becomes LF, a line keeps its line feed, a line longer than the
// limit arrives in pieces of the limit, and a NUL ends the line's text (the rest up to the line
// feed is dropped, as it would be from the string a line is read into).
template <class Emit> void SplitPlain(const uint8_t* data, size_t size, VXChar* wide, Emit emit) {
    for (size_t i = 0; i < size; ++i)
        wide[i] = data[i];
    constexpr size_t kPiece = kEncTextMaxPlainLine;
    size_t pos = 0;
    while (pos < size) {
        const void* lf = std::memchr(data + pos, '\n', size - pos);
        size_t end = lf ? size_t(static_cast<const uint8_t*>(lf) - data) : size;
        size_t body = end; // the text before the line feed (and its CR)
        if (lf && body > pos && data[body - 1] == '\r')
            --body;
        const void* nul = std::memchr(data + pos, 0, body - pos);
        size_t textEnd = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : body;
        size_t p = pos;
        while (textEnd - p >= kPiece) {
            emit(std::u16string_view(wide + p, kPiece));
            p += kPiece;
        }
        if (nul) {
            emit(std::u16string_view(wide + p, textEnd - p)); // a cut line, even an empty one
        } else if (lf) {
            wide[body] = u'\n'; // over the CR of a CR LF
            emit(std::u16string_view(wide + p, body + 1 - p));
        } else if (textEnd > p) {
            emit(std::u16string_view(wide + p, textEnd - p));
        }
        pos = lf ? end + 1 : size;
    }
}

} // namespace

VXResult EncTextFile::ReadPlain(FILE* stream, EncTextLineSink* sink, size_t& sunk) {
    magic_ = kEncTextMagic;
    kind_ = kEncTextKindLines;
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return VX_E_FILE;
    // The whole file in one block, split in memory.
    EncTextBytes bytes = EncTextReadRest(stream);
    std::unique_ptr<VXChar[]> wide(new VXChar[bytes.size + 1]);
    SplitPlain(bytes.data.get(), bytes.size, wide.get(), [&](std::u16string_view line) {
        ++count_;
        if (sink) {
            ++sunk;
            sink->Line(line);
        } else {
            lines_.push_back(EncTextLine{PaddedLength(line.size()), std::u16string(line)});
        }
    });
    return VX_OK;
}

VXResult EncTextFile::ReadLines(FILE* stream) {
    VXBlockCipher cipher;
    VXResult r = PrepareCipher(cipher);
    if (r != VX_OK)
        return r;
    std::vector<uint8_t> data;
    uint8_t record[kEncTextRecordHeaderSize];
    while (std::fread(record, 1, sizeof record, stream) == sizeof record) {
        // Lines are whole blocks; a length that is not is damage, and nothing from it on can be
        // trusted to be text.
        uint32_t length = VXLoadLE32(record);
        if (length % 8 != 0)
            break;
        // The stored length is only trusted as far as the file really goes: read in pieces,
        // so a huge length in a short file allocates no more than the file holds.
        data.clear();
        while (data.size() < length) {
            size_t piece = std::min<size_t>(length - data.size(), 64 * 1024);
            size_t at = data.size();
            data.resize(at + piece);
            size_t got = std::fread(data.data() + at, 1, piece, stream);
            data.resize(at + got);
            if (got < piece)
                break;
        }
        // A line cut short by the end of the file would decipher to a wrong or shortened text
        // ("Damage = 12" for "Damage = 1200"): it is not a line, and the reading ends before it.
        if (data.size() < length)
            break;
        cipher.DecryptBuffer(length, data.data());
        EncTextLine line;
        VXByteReader text(data);
        while (text.Left() >= 2) {
            VXChar ch = static_cast<VXChar>(text.U16());
            if (ch == 0)
                break;
            line.text.push_back(ch);
        }
        line.length = PaddedLength(line.text.size());
        lines_.push_back(std::move(line));
    }
    return VX_OK;
}

int EncTextFile::GetLine(VXChar* buffer, uint32_t size) {
    if (cursor_ >= lines_.size() || !buffer || size == 0)
        return 0;
    const std::u16string& text = lines_[cursor_].text;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    ++cursor_;
    return 1;
}

VXResult EncTextFile::AppendLine(const VXChar* text) {
    try {
        EncTextLine line;
        if (text)
            line.text = text;
        // A line must fit the 32-bit length field.
        if (line.text.size() > (UINT32_MAX - 9) / 2)
            return VX_E_BAD_ARG;
        line.length = PaddedLength(line.text.size());
        lines_.push_back(std::move(line));
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

VXResult EncTextFile::Write(const VXChar* path) {
    if (!path)
        return VX_E_FILE;
    magic_ = kEncTextMagic;
    kind_ = kEncTextKindLines;
    VXBlockCipher cipher;
    VXResult r = PrepareCipher(cipher);
    if (r != VX_OK)
        return r;
    platform::AtomicFile out;
    if (!out.Open(platform::HostPath(std::u16string_view(path))))
        return VX_E_FILE;
    bool ok;
    try {
        VXByteWriter header;
        header.U32(kEncTextMagic);
        header.U32(0);
        header.U32(kEncTextKindLines);
        header.U32(0);
        ok = out.Write(header.Bytes().data(), header.Size());
        for (size_t i = 0; ok && i < lines_.size(); ++i) {
            // Enciphered in a scratch buffer, so the lines in memory stay readable and a second
            // Write gives the same file.
            const std::u16string& text = lines_[i].text;
            uint32_t length = PaddedLength(text.size());
            VXByteWriter record;
            record.U32(length);
            record.U32(0);
            record.U32(i + 1 < lines_.size() ? 1 : 0);
            record.Chars(text);
            record.Bytes().resize(kEncTextRecordHeaderSize + length, 0);
            cipher.EncryptBuffer(length, record.Bytes().data() + kEncTextRecordHeaderSize);
            ok = out.Write(record.Bytes().data(), record.Size());
        }
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    if (!ok || !out.Commit())
        return VX_E_FILE;
    return VX_OK;
}
