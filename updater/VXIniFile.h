// The updater's ini files: sections of raw lines, looked up by exact section and key names.
// No comments, no escapes; text is 8-bit on disk, a UTF-8 byte-order mark before it is skipped.
#pragma once

#include "core/VXTypes.h"
#include "updater/VXGrowArray.h"
#include "updater/VXIniString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The C library's decimal conversion as the ini values need it: leading white space, an
// optional sign, digits up to the first other character; no digits give 0. Values beyond 32
// bits keep their low 32 bits, as the C library's atoi does here, so sizes up to 4 GiB survive
// a later unsigned reading.
int32_t IniTextToInt(std::u16string_view text);

// The bytes a text read from an ini file came from (each character back to its byte), for a
// value that is stored in another encoding, such as UTF-8; also how Save writes text.
std::string IniTextBytes(std::u16string_view text);

class VXIniFile {
public:
    struct Section {
        VXIniString name; // the whole header line, brackets included
        VXGrowArray<VXIniString> lines;
        // Lookup index, built on first use and dropped when a line is added: the last line of
        // each key, and the lines without "=". Keeps a list of thousands of keys fast to read.
        mutable std::unordered_map<std::u16string, uint32_t> lastOfKey;
        mutable std::vector<uint32_t> withoutEquals;
        mutable bool indexed = false;
        void Add(const VXIniString& line) {
            lines.Append(line);
            indexed = false;
        }
    };

    // Files bigger than this read as empty: no ini file of ours comes near it.
    static constexpr int64_t kMaxFileSize = 64ll << 20;

    VXIniFile() = default;
    explicit VXIniFile(const VXChar* path) { Load(path); }
    ~VXIniFile() { Clear(); }
    VXIniFile(const VXIniFile&) = delete;
    VXIniFile& operator=(const VXIniFile&) = delete;

    // Remembers the path and reads the file; a missing file leaves the object empty.
    void Load(const VXChar* path);
    void Parse(const uint8_t* bytes, size_t count);

    // The value text, empty when absent.
    VXIniString GetString(const VXChar* section, const VXChar* key) const;
    // The value as a number, or def when that number is 0 (absent, empty, non-numeric or 0).
    int32_t GetInt(const VXChar* section, const VXChar* key, int32_t def) const;
    // Changes the value of the line GetString would read, or adds "key=value"; nothing when an
    // argument is null.
    void SetString(const VXChar* section, const VXChar* key, const VXChar* value);
    void SetInt(const VXChar* section, const VXChar* key, int32_t value);

    // Replaces the file at the remembered path by rename; with no sections nothing is written.
    // false when nothing was written.
    bool Save() const;
    // The bytes Save writes: each section's name and lines, each followed by CR LF.
    std::string Serialize() const;
    void Clear();

    uint32_t SectionCount() const { return sections_.GetCount(); }
    const Section* GetSection(uint32_t index) const {
        const Section* const* s = sections_.GetAt(index);
        return s ? *s : nullptr;
    }
    const VXIniString& GetPath() const { return path_; }

private:
    Section* FindSection(std::u16string_view name) const;
    // Index of the line holding key, -1 when absent, -2 when the newest line that begins with
    // the key holds no "=" (the lookup stops there).
    static ptrdiff_t FindLine(const Section& section, std::u16string_view key);
    void EndLine(VXIniString& line, Section*& current);

    VXGrowArray<Section*> sections_{64};
    VXIniString path_;
};
