// Records of multi-part animations (".s16") and of the actor action tables. What their
// tables mean belongs to the world simulation.
#pragma once

#include "resources/VXResourceObject.h"

#include <cstdint>
#include <vector>

class VXMultiAniHead : public VXResourceRecord<VX_RES_MULTI_ANI_HEAD, 68> {
public:
    // How many VXMultiAniFrameInfo children the animation's frame lookup accepts.
    uint32_t GetFrameCount() const { return GetPayloadWord(0); }
    void SetFrameCount(uint32_t count) { SetPayloadWord(0, count); }
    uint32_t GetEntryCount() const { return GetPayloadWord(2); }
    const std::vector<uint32_t>& GetTableA() const { return a_; }
    const std::vector<uint32_t>& GetTableB() const { return b_; }
    // Both tables must have one length; VX_E_BAD_ARG otherwise.
    VXResult SetTables(std::vector<uint32_t> a, std::vector<uint32_t> b);

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override;
    VXResult SaveTrailing(VXFile* file) const override;
    void FreeTrailing() override;

private:
    std::vector<uint32_t> a_, b_;
};

// A record whose payload starts with an entry count and whose one table of that many values
// follows the image.
template <uint32_t Code>
class VXCountedTableRecord : public VXResourceRecord<Code, 56> {
public:
    uint32_t GetEntryCount() const { return this->GetPayloadWord(0); }
    const std::vector<uint32_t>& GetTable() const { return table_; }
    VXResult SetTable(std::vector<uint32_t> table) {
        if (table.size() > UINT32_MAX)
            return VX_E_BAD_ARG;
        table_ = std::move(table);
        this->SetPayloadWord(0, static_cast<uint32_t>(table_.size()));
        return VX_OK;
    }

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override {
        return reader.ReadU32Array(table_, GetEntryCount()) ? VX_OK : VX_E_DATA;
    }
    VXResult SaveTrailing(VXFile* file) const override {
        if (table_.size() != GetEntryCount())
            return VX_E_DATA;
        return VXWriteU32Array(file, table_) ? VX_OK : VX_E_FILE;
    }
    void FreeTrailing() override { table_ = {}; }

private:
    std::vector<uint32_t> table_;
};

class VXMultiAniFrameInfo : public VXCountedTableRecord<VX_RES_MULTI_ANI_FRAME_INFO> {};
// An action table with entry count 0 carries no table.
class VXActionManager : public VXCountedTableRecord<VX_RES_ACTION_MANAGER> {};
// Twenty words kept as stored.
class VXActionInfo : public VXResourceRecord<VX_RES_ACTION_INFO, 112> {};
