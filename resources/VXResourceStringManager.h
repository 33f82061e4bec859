// The client's string table: numbered texts read from a record-table file
// ("ClientStringResource.s04" in the resource folder's "string" subfolder), kept as a map from
// string id to text.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"
#include "resources/VXIdHashMap.h"

#include <cstdint>

class VXResourceStringManager : public VXObject {
public:
    VXResourceStringManager() = default;
    ~VXResourceStringManager() override;
    // Creates the map's buckets; VX_E_OUT_OF_MEMORY when that fails.
    VXResult Init() override;

    // Adds every record with a non-zero "ID" field, its "CONTENT" as the text (empty when
    // missing). Nothing is replaced: for an id loaded twice the first text stays. 0 also for a
    // missing or empty file.
    VXResult LoadFile(const VXChar* path);
    // 0 and the text; VX_E_NOT_FOUND otherwise, with *text untouched.
    VXResult GetString(uint32_t id, const VXChar** text) const;
    // Deletes every string and empties the map.
    void ClearTable();
    uint32_t GetCount() const { return map_.GetCount(); }

private:
    VXIdHashMap map_;
};
