// Record-table files: numbered records of "key = value" fields, opened by "[number]", named by
// "Name = ...", closed by "[END]". Read through the enciphered text container, so a table may
// be stored enciphered or as plain text. Keys are compared without regard to case.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EncTextFile;

// Names and keys hold at most 63 characters and a terminator; longer ones are cut.
inline constexpr uint32_t kRecordTableNameSize = 64;
// A written line, line feed included, holds at most this many characters.
inline constexpr uint32_t kRecordTableMaxLine = 8191;

// Save forms: 0 and 1 write the enciphered container; any other (the client uses 2) plain text.
inline constexpr uint32_t kRecordTableEnciphered = 0;
inline constexpr uint32_t kRecordTablePlain = 2;

struct RecordTableField {
    VXChar key[kRecordTableNameSize] = {};
    std::u16string value;
    const VXChar* Value() const { return value.c_str(); }
};

struct RecordTableRecord {
    uint32_t id = 0;
    VXChar name[kRecordTableNameSize] = {};
    std::vector<std::unique_ptr<RecordTableField>> fields;
    size_t fieldCursor = 0;
};

class RecordTable {
public:
    RecordTable() = default;
    ~RecordTable() = default;
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    VXResult Init();
    // Discards the old contents and reads the file (enciphered or plain). 0x10005 when it cannot
    // be read, 0x10001 when memory runs out; malformed lines are skipped.
    VXResult Load(const VXChar* path);
    // Parses the lines of a container already read.
    VXResult LoadLines(const EncTextFile& lines);
    // Writes by temporary file and rename: form 0 or 1 enciphered, any other plain text (one
    // byte a character; a character above 255 is written as "?"). 0x10005 when the file cannot
    // be written, and the old file stays whole.
    VXResult Save(const VXChar* path, uint32_t form) const;
    void Clear();
    void Free() { Clear(); }

    // Appends a record with an empty name; null when memory runs out.
    RecordTableRecord* AddRecord(uint32_t id);

    // First field of the record whose key equals `key` without regard to case; null when the
    // record or key is null or empty or nothing matches.
    const VXChar* GetValue(const RecordTableRecord* record, const VXChar* key) const;
    // GetValue parsed as a number (decimal, or hexadecimal after "0x"); 0 when absent.
    int32_t GetNumber(const RecordTableRecord* record, const VXChar* key) const;
    // Replaces the first matching field's value or appends a field (null stores empty text).
    // 0x10004 for a null record or a null or empty key.
    VXResult SetValue(RecordTableRecord* record, const VXChar* key, const VXChar* value);

    RecordTableRecord* FirstRecord();
    RecordTableRecord* NextRecord();
    uint32_t RecordCount() const { return static_cast<uint32_t>(records_.size()); }

    RecordTableField* FirstField(RecordTableRecord* record);
    RecordTableField* NextField(RecordTableRecord* record);
    uint32_t FieldCount(const RecordTableRecord* record) const;

    // One line of the file format applied to the table (exposed for the parser's tests).
    void ParseLine(std::u16string line);

private:
    std::vector<std::u16string> FormatLines() const;
    // Null before the first record and after a header that was skipped.
    RecordTableRecord* Current() { return records_.empty() || skipping_ ? nullptr : records_.back().get(); }

    std::vector<std::unique_ptr<RecordTableRecord>> records_;
    size_t recordCursor_ = 0;
    bool skipping_ = false;
};
