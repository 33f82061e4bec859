/*
 * Fills a map from numeric id to heap-allocated text and answers lookups from it. Init makes the
 * buckets, LoadFile adds a string per usable record, and GetString lends out the stored text. The
 * map holds bare addresses, so ClearTable, also run by the destructor, deletes the strings.
 */
#include "resources/VXResourceStringManager.h"

#include "core/RecordTable.h"
#include "core/VXText.h"

#include <new>

VXResourceStringManager::~VXResourceStringManager() {
    ClearTable();
    map_.Free();
}

VXResult VXResourceStringManager::Init() { return map_.Init(); }

VXResult VXResourceStringManager::LoadFile(const VXChar* path) {
    RecordTable table;
    if (table.Init() != VX_OK || table.Load(path) != VX_OK)
        return VX_OK;
    for (RecordTableRecord* record = table.FirstRecord(); record; record = table.NextRecord()) {
        uint32_t id = 0;
        const VXChar* content = nullptr;
        // Fields may come in any order, so both are gathered first.
        for (RecordTableField* field = table.FirstField(record); field; field = table.NextField(record)) {
            if (CompareNoCase(field->key, u"ID") == 0)
                id = static_cast<uint32_t>(ParseNumber(field->Value()));
            else if (CompareNoCase(field->key, u"CONTENT") == 0)
                content = field->Value();
        }
        if (id == 0)
            continue;
        VXString* text = new (std::nothrow) VXString(content ? content : u"");
        if (!text)
            return VX_E_OUT_OF_MEMORY;
        // A refused insert leaves the string owned here, so it must be deleted.
        if (map_.Insert(id, text) != VX_OK)
            delete text;
    }
    return VX_OK;
}

VXResult VXResourceStringManager::GetString(uint32_t id, const VXChar** text) const {
    VXString* value = nullptr;
    VXResult result = map_.Find(id, &value);
    if (result != VX_OK)
        return result;
    // A null text pointer just tests whether the id exists.
    if (text)
        *text = value->GetBuffer();
    return VX_OK;
}

void VXResourceStringManager::ClearTable() {
    uint32_t id = 0;
    VXIdHashMap::Value value = 0;
    for (VXResult r = map_.First(&id, &value); r == VX_OK; r = map_.Next(&id, &value))
        delete reinterpret_cast<VXString*>(value);
    // The entries go with their strings: a lookup after clearing must not reach freed text.
    bool hadBuckets = map_.HasBuckets();
    map_.Free();
    // Buckets come back only if there were some, so an initialised table can be loaded again.
    if (hadBuckets)
        map_.Init();
}
