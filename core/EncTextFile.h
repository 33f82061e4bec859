// Enciphered text container: a text kept as a list of lines, stored with every line enciphered
// on its own under one fixed key. A file without the container's magic is read as plain text
// (one byte a character), so the same loaders take plain files too. A second kind of container
// carries a binary user-interface page, which goes to the page reader that the UI installs.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kEncTextMagic = 0x1010;
inline constexpr uint32_t kEncTextKindLines = 0x314ABC;
inline constexpr uint32_t kEncTextKindPage = 0x316DEF;
inline constexpr uint32_t kEncTextHeaderSize = 16;
inline constexpr uint32_t kEncTextRecordHeaderSize = 12;
// Longest plain-text line read in one piece (a longer line arrives as several lines).
inline constexpr uint32_t kEncTextMaxPlainLine = 8191;

// Reads one binary page from a stream that stands just after the container header and returns
// the new page record (null when it cannot be read). Installed by the user interface.
using EncTextPageReader = void* (*)(FILE* stream);

// Takes the lines of a plain file as they are read, instead of the line list keeping them: a
// loader that parses each line once needs no copy of it. The text lasts for the call only.
class EncTextLineSink {
public:
    virtual void Line(std::u16string_view text) = 0;

protected:
    ~EncTextLineSink() = default;
};

// The rest of an open stream in one block, read without a read per piece of it.
struct EncTextBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};
// Throws std::bad_alloc when memory runs out; a read error ends the block early (ferror tells).
EncTextBytes EncTextReadRest(FILE* stream);

struct EncTextLine {
    // Byte length of the padded, terminated UTF-16 text as stored: a multiple of 8.
    uint32_t length = 0;
    // The text without its terminator, cut at the first terminator found in the file.
    std::u16string text;
};

class EncTextFile {
public:
    EncTextFile() = default;
    ~EncTextFile() = default;
    EncTextFile(const EncTextFile&) = delete;
    EncTextFile& operator=(const EncTextFile&) = delete;

    // Reads a container or a plain text file into the line list; the cursor goes to the first
    // line. For a binary page, *page receives the page reader's record (null when no reader is
    // installed); without a page slot the page is not read. 0x10005 when the file cannot be
    // opened (the slot untouched), 0x10001 when memory runs out (the lines read so far stay).
    // With a sink, the lines of a plain file go to it and the list stays empty; a container's
    // lines are kept as ever.
    VXResult Read(const VXChar* path, void** page = nullptr, EncTextLineSink* plainLines = nullptr);
    // The same over an open stream positioned at the start of the file.
    VXResult ReadStream(FILE* stream, void** page = nullptr, EncTextLineSink* plainLines = nullptr);

    // Copies the line at the cursor into buffer (cut to size - 1 characters, terminated),
    // advances and returns 1; 0 at the end, or when the buffer cannot hold a terminator.
    int GetLine(VXChar* buffer, uint32_t size);
    // Appends a copy of a terminated text as the last line (null appends an empty line).
    VXResult AppendLine(const VXChar* text);
    // Writes the container (magic 0x1010, kind text) by temporary file and rename; the lines in
    // memory stay plain. 0x10005 when the file cannot be written (an old file stays whole).
    VXResult Write(const VXChar* path);

    void Clear();
    void Close() { Clear(); }

    // The first line, or null.
    const EncTextLine* Lines() const { return lines_.empty() ? nullptr : &lines_.front(); }
    uint32_t GetLineCount() const { return static_cast<uint32_t>(lines_.size()); }
    const EncTextLine* GetLineAt(uint32_t index) const {
        return index < lines_.size() ? &lines_[index] : nullptr;
    }
    void Rewind() { cursor_ = 0; }

    uint32_t GetMagic() const { return magic_; }
    uint32_t GetKind() const { return kind_; }

    // Byte length a line of `characters` UTF-16 units takes in the file: text and terminator
    // padded to a multiple of 8 ("abc" 8, "abcd" 16, an empty line 8).
    static uint32_t PaddedLength(size_t characters);

    static void SetPageReader(EncTextPageReader reader);
    static EncTextPageReader GetPageReader();

private:
    VXResult ReadPlain(FILE* stream, EncTextLineSink* sink, size_t& sunk);
    VXResult ReadLines(FILE* stream);

    uint32_t magic_ = 0;
    uint32_t count_ = 0;
    uint32_t kind_ = 0;
    std::vector<EncTextLine> lines_;
    size_t cursor_ = 0;
};
