#include "core/EncTextFile.h"

#include "core/VXBlockCipher.h"
#include "platform/Files.h"

#include <algorithm>
#include <new>

namespace {

// The one key of every container; set for each line, which gives the same schedule each time,
// so one schedule serves a whole file.
const uint8_t kContainerKey[16] = {'w', 'm', 'h', 'g', 'g', 'r', 'y', 'y',
                                   'j', 't', 'i', 'l', 'f', 's', 'x', 'z'};

EncTextPageReader g_pageReader = nullptr;

uint32_t LoadU32(const uint8_t* b) {
    return b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void StoreU32(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v), b[1] = uint8_t(v >> 8), b[2] = uint8_t(v >> 16), b[3] = uint8_t(v >> 24);
}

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

VXResult EncTextFile::Read(const VXChar* path, void** page) {
    if (!path)
        return VX_E_FILE;
    FILE* stream = platform::OpenFile(path, "rb");
    if (!stream)
        return VX_E_FILE;
    VXResult result = ReadStream(stream, page);
    std::fclose(stream);
    return result;
}

VXResult EncTextFile::ReadStream(FILE* stream, void** page) {
    Clear();
    if (!stream)
        return VX_E_FILE;
    VXResult result = VX_OK;
    try {
        uint8_t header[kEncTextHeaderSize];
        size_t got = std::fread(header, 1, sizeof header, stream);
        if (got < sizeof header || LoadU32(header) != kEncTextMagic) {
            result = ReadPlain(stream);
        } else {
            magic_ = kEncTextMagic;
            count_ = LoadU32(header + 4);
            kind_ = LoadU32(header + 8);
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
    if (result == VX_OK && std::ferror(stream) && lines_.empty())
        result = VX_E_FILE;
    cursor_ = 0;
    return result;
}

VXResult EncTextFile::ReadPlain(FILE* stream) {
    magic_ = kEncTextMagic;
    kind_ = kEncTextKindLines;
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return VX_E_FILE;
    // Text mode of the C runtime in the C locale: each byte is one character, CR LF becomes LF,
    // and a line keeps its line feed.
    std::u16string line;
    auto finish = [&] {
        lines_.push_back(EncTextLine{PaddedLength(line.size()), line});
        ++count_;
        line.clear();
    };
    int c;
    while ((c = std::getc(stream)) != EOF) {
        if (c == '\r') {
            int next = std::getc(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, stream);
        }
        line.push_back(static_cast<VXChar>(static_cast<uint8_t>(c)));
        if (c == '\n' || line.size() >= kEncTextMaxPlainLine)
            finish();
    }
    if (!line.empty())
        finish();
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
        // The stored length is only trusted as far as the file really goes: read in pieces,
        // so a huge length in a short file allocates no more than the file holds.
        uint32_t length = LoadU32(record);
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
        // Only whole blocks can be deciphered; a damaged tail is dropped.
        uint32_t whole = static_cast<uint32_t>(data.size()) & ~7u;
        cipher.DecryptBuffer(whole, data.data());
        EncTextLine line;
        for (uint32_t i = 0; i + 1 < whole; i += 2) {
            VXChar ch = static_cast<VXChar>(data[i] | data[i + 1] << 8);
            if (ch == 0)
                break;
            line.text.push_back(ch);
        }
        line.length = PaddedLength(line.text.size());
        lines_.push_back(std::move(line));
        if (data.size() < length)
            break; // the file ended inside this line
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
    uint8_t header[kEncTextHeaderSize] = {};
    StoreU32(header, kEncTextMagic);
    StoreU32(header + 4, 0);
    StoreU32(header + 8, kEncTextKindLines);
    bool ok = out.Write(header, sizeof header);
    try {
        std::vector<uint8_t> data;
        for (size_t i = 0; ok && i < lines_.size(); ++i) {
            // Enciphered in a scratch buffer, so the lines in memory stay readable and a second
            // Write gives the same file.
            const std::u16string& text = lines_[i].text;
            uint32_t length = PaddedLength(text.size());
            data.assign(length, 0);
            for (size_t k = 0; k < text.size(); ++k) {
                data[2 * k] = uint8_t(text[k]);
                data[2 * k + 1] = uint8_t(text[k] >> 8);
            }
            cipher.EncryptBuffer(length, data.data());
            uint8_t record[kEncTextRecordHeaderSize] = {};
            StoreU32(record, length);
            StoreU32(record + 8, i + 1 < lines_.size() ? 1 : 0);
            ok = out.Write(record, sizeof record) && out.Write(data.data(), data.size());
        }
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    if (!ok || !out.Commit())
        return VX_E_FILE;
    return VX_OK;
}
