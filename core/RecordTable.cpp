/*
 * Turns lines of text into records and back again. Load reads a container and hands it to
 * LoadLines, which feeds ParseLine one line at a time; a field line lands in the record added
 * last, so line order matters. Save goes the other way through FormatLines. Lookups scan a
 * record's fields in order, so of two equal keys the earlier one answers.
 */
#include "core/RecordTable.h"

#include "core/EncTextFile.h"
#include "core/VXText.h"
#include "platform/Files.h"

#include <algorithm>
#include <new>

namespace {

bool IsBlank(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trimmed(std::u16string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

// Names and keys are cut to 63 characters.
void CopyName(VXChar (&to)[kRecordTableNameSize], std::u16string_view from) {
    size_t n = std::min<size_t>(from.size(), kRecordTableNameSize - 1);
    std::copy_n(from.data(), n, to);
    to[n] = 0;
}

// Keys as they are stored, so that a long key finds the field it made.
bool KeyMatches(const VXChar* stored, const VXChar* key) {
    VXChar cut[kRecordTableNameSize];
    CopyName(cut, std::u16string_view(key));
    return CompareNoCase(stored, cut) == 0;
}

// The id is printed as signed, matching the int32_t that ParseLine reads and casts back:
// 0xFFFFFFFF is written as -1.
std::u16string Decimal(uint32_t id) {
    VXChar buffer[16];
    FormatWide(buffer, 16, u"%d", static_cast<int32_t>(id));
    return buffer;
}

} // namespace

VXResult RecordTable::Init() {
    Clear();
    return VX_OK;
}

void RecordTable::Clear() {
    records_.clear();
    records_.shrink_to_fit();
    recordCursor_ = 0;
    skipping_ = false;
}

// The new record goes last, which makes it the one Current returns for the field lines that
// follow. Records are held by pointer, so earlier ones keep their address when the list grows.
RecordTableRecord* RecordTable::AddRecord(uint32_t id) {
    try {
        records_.push_back(std::make_unique<RecordTableRecord>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    records_.back()->id = id;
    skipping_ = false;
    return records_.back().get();
}

void RecordTable::ParseLine(std::u16string line) {
    line = Trimmed(line);
    // Lines under three characters are dropped: "[1]" and "a=b" pass, "a=" does not. "[END]" has
    // to be caught before the header test, which its brackets would pass. It closes nothing, so a
    // field line after it still joins the last record.
    if (line.size() < 3 || CompareNoCase(line.c_str(), u"[END]") == 0)
        return;
    if (line.front() == u'[' && line.back() == u']') {
        std::u16string inner = Trimmed(std::u16string_view(line).substr(1, line.size() - 2));
        int32_t id = 0;
        // A number past 32 bits would wrap onto another record's: the record is skipped,
        // with its fields, up to the next header.
        if (!ParseNumberChecked(inner.c_str(), &id)) {
            skipping_ = true;
            return;
        }
        RecordTableRecord* record = AddRecord(static_cast<uint32_t>(id));
        // AddRecord reports exhausted memory as null; throwing again stops the parse and lets
        // LoadLines turn it into a result code.
        if (!record)
            throw std::bad_alloc();
        // A header numbered 0 lends its own text as the name, so "[0]" is named "0" until a Name
        // line replaces it.
        if (record->id == 0)
            CopyName(record->name, inner);
        return;
    }
    // The first sign splits the line: "a = b = c" gives key "a" and value "b = c".
    size_t equals = line.find(u'=');
    if (equals == std::u16string::npos)
        return;
    RecordTableRecord* record = Current();
    if (!record)
        return;
    std::u16string key = Trimmed(std::u16string_view(line).substr(0, equals));
    std::u16string value = Trimmed(std::u16string_view(line).substr(equals + 1));
    // Quotes around a value are dropped; a closing one goes even without an opening one.
    if (!value.empty() && value.front() == u'"')
        value.erase(0, 1);
    // Emptiness is tested again because a value of one lone quote is already empty here, and
    // back() needs a character.
    if (!value.empty() && value.back() == u'"')
        value.pop_back();
    if (CompareNoCase(key.c_str(), u"Name") == 0) {
        CopyName(record->name, value);
        return;
    }
    // No search for an equal key is made: duplicates stay in file order, and SetValue later
    // changes the first.
    auto field = std::make_unique<RecordTableField>();
    CopyName(field->key, key);
    field->value = std::move(value);
    record->fields.push_back(std::move(field));
}

VXResult RecordTable::LoadLines(const EncTextFile& lines) {
    Clear();
    try {
        for (uint32_t i = 0; i < lines.GetLineCount(); ++i)
            ParseLine(lines.GetLineAt(i)->text);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

VXResult RecordTable::Load(const VXChar* path) {
    Clear();
    EncTextFile file;
    VXResult result = file.Read(path, nullptr);
    // A read that failed without yielding a line ends here, with the table empty. Lines that did
    // arrive are still parsed and the read's error is returned below, so an error can come with a
    // filled table.
    if (result != VX_OK && file.GetLineCount() == 0)
        return result;
    VXResult parsed = LoadLines(file);
    return result != VX_OK ? result : parsed;
}

// The pointer leads into the field's own string, so changing that field or clearing the table
// invalidates it. A field with no text gives an empty string, not null.
const VXChar* RecordTable::GetValue(const RecordTableRecord* record, const VXChar* key) const {
    if (!record || !key || !*key)
        return nullptr;
    for (const auto& field : record->fields) {
        if (KeyMatches(field->key, key))
            return field->value.c_str();
    }
    return nullptr;
}

int32_t RecordTable::GetNumber(const RecordTableRecord* record, const VXChar* key) const {
    const VXChar* value = GetValue(record, key);
    return value ? ParseNumber(value) : 0;
}

VXResult RecordTable::SetValue(RecordTableRecord* record, const VXChar* key, const VXChar* value) {
    if (!record || !key || !*key)
        return VX_E_BAD_ARG;
    try {
        for (auto& field : record->fields) {
            if (KeyMatches(field->key, key)) {
                field->value = value ? value : u"";
                return VX_OK;
            }
        }
        // The field is complete before it joins the record, so running out of memory leaves no
        // half-made field behind.
        auto field = std::make_unique<RecordTableField>();
        CopyName(field->key, std::u16string_view(key));
        field->value = value ? value : u"";
        record->fields.push_back(std::move(field));
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

// Start a walk here: NextRecord steps before it reads, so on a fresh table it would pass over
// record 0. The table has one cursor, so a nested walk disturbs the outer one.
RecordTableRecord* RecordTable::FirstRecord() {
    recordCursor_ = 0;
    return records_.empty() ? nullptr : records_[0].get();
}

RecordTableRecord* RecordTable::NextRecord() {
    if (recordCursor_ < records_.size())
        ++recordCursor_;
    return recordCursor_ < records_.size() ? records_[recordCursor_].get() : nullptr;
}

// The cursor belongs to the record, so walks over two different records can be interleaved.
RecordTableField* RecordTable::FirstField(RecordTableRecord* record) {
    if (!record)
        return nullptr;
    record->fieldCursor = 0;
    return record->fields.empty() ? nullptr : record->fields[0].get();
}

RecordTableField* RecordTable::NextField(RecordTableRecord* record) {
    if (!record)
        return nullptr;
    if (record->fieldCursor < record->fields.size())
        ++record->fieldCursor;
    return record->fieldCursor < record->fields.size() ? record->fields[record->fieldCursor].get() : nullptr;
}

uint32_t RecordTable::FieldCount(const RecordTableRecord* record) const {
    return record ? static_cast<uint32_t>(record->fields.size()) : 0;
}

std::vector<std::u16string> RecordTable::FormatLines() const {
    // Each piece is one container line; a long one is cut but keeps its line feed, so the
    // next line never joins it.
    std::vector<std::u16string> lines;
    auto add = [&](std::u16string line) {
        // A line of 9000 characters keeps 8190 and gets a line feed, 8191 in all.
        if (line.size() > kRecordTableMaxLine) {
            line.resize(kRecordTableMaxLine - 1);
            line.push_back(u'\n');
        }
        lines.push_back(std::move(line));
    };
    for (const auto& record : records_) {
        // Built by appending: a literal put before a temporary string draws a false -Wrestrict from GCC 12.
        std::u16string head = u"[";
        head += Decimal(record->id);
        head += u"]\n";
        add(std::move(head));
        add(u"Name = " + std::u16string(record->name) + u"\n");
        for (const auto& field : record->fields)
            add(std::u16string(field->key) + u" = " + field->value + u"\n");
        add(u"[END]\n\n");
    }
    return lines;
}

VXResult RecordTable::Save(const VXChar* path, uint32_t form) const {
    if (!path)
        return VX_E_FILE;
    try {
        std::vector<std::u16string> lines = FormatLines();
        if (form == 0 || form == 1) {
            EncTextFile file;
            for (const auto& line : lines) {
                // A failed append returns before Write is reached.
                VXResult r = file.AppendLine(line.c_str());
                if (r != VX_OK)
                    return r;
            }
            return file.Write(path);
        }
        // Plain text as the C runtime writes it in the C locale: one byte a character.
        std::string bytes;
        // The whole text is built in memory first, so an allocation failure here comes before the
        // output file is opened.
        for (const auto& line : lines) {
            for (VXChar c : line)
                bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
        }
        platform::AtomicFile out;
        if (!out.Open(platform::HostPath(std::u16string_view(path))))
            return VX_E_FILE;
        if (!out.Write(bytes.data(), bytes.size()) || !out.Commit())
            return VX_E_FILE;
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}
