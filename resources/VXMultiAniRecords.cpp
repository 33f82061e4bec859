/*
 * Keeps the two parallel tables of an animation head in step with the entry count in payload word
 * 2, from which LoadTrailing learns how many values to take for each.
 */
#include "resources/VXMultiAniRecords.h"

#include <utility>

VXResult VXMultiAniHead::SetTables(std::vector<uint32_t> a, std::vector<uint32_t> b) {
    if (a.size() != b.size() || a.size() > UINT32_MAX)
        return VX_E_BAD_ARG;
    a_ = std::move(a);
    b_ = std::move(b);
    SetPayloadWord(2, static_cast<uint32_t>(a_.size()));
    return VX_OK;
}

VXResult VXMultiAniHead::LoadTrailing(VXResourceReader& reader) {
    uint32_t n = GetEntryCount();
    return reader.ReadU32Array(a_, n) && reader.ReadU32Array(b_, n) ? VX_OK : VX_E_DATA;
}

VXResult VXMultiAniHead::SaveTrailing(VXFile* file) const {
    uint32_t n = GetEntryCount();
    // Tested before the first write, so a mismatch puts neither table in the file.
    if (a_.size() != n || b_.size() != n)
        return VX_E_DATA;
    return VXWriteU32Array(file, a_) && VXWriteU32Array(file, b_) ? VX_OK : VX_E_FILE;
}

void VXMultiAniHead::FreeTrailing() {
    a_ = {};
    b_ = {};
}
