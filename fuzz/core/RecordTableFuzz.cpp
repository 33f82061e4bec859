// The record-table parser over any file the container reader accepts (mostly plain text).
#include "core/EncTextFile.h"
#include "core/RecordTable.h"

#include <cstdint>
#include <cstdio>

// Turns the input into lines through an in-memory stream, loads them into a table, and walks it
// record by record and field by field. The traps check that the last element of each name and key
// is zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* stream = fmemopen(size ? const_cast<uint8_t*>(data) : nullptr, size ? size : 1, "rb");
    if (!stream)
        return 0;
    EncTextFile lines;
    lines.ReadStream(stream);
    std::fclose(stream);
    RecordTable table;
    table.LoadLines(lines);
    for (RecordTableRecord* record = table.FirstRecord(); record; record = table.NextRecord()) {
        for (RecordTableField* field = table.FirstField(record); field; field = table.NextField(record)) {
            if (field->key[kRecordTableNameSize - 1] != 0)
                __builtin_trap();
            // Duplicate keys may return another field's value, so only a missing value traps; an
            // empty key may find nothing.
            const VXChar* value = table.GetValue(record, field->key);
            if (field->key[0] && !value)
                __builtin_trap();
            table.GetNumber(record, field->key);
        }
        if (record->name[kRecordTableNameSize - 1] != 0)
            __builtin_trap();
    }
    return 0;
}
