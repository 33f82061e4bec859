/*
 * Gives access to the cells, image and parallel arrays of three record kinds whose sizes sit in
 * the fixed payload while the variable-length data is held in vectors. The setters store the size
 * together with the data. A load takes its length from the payload, so the payload must be filled
 * first, and a save compares the two before its first write and returns VX_E_DATA if they differ.
 */
#include "resources/VXMapRecords.h"

#include <utility>

int16_t VXMapMassInfo::GetCell(uint32_t x, uint32_t y) const {
    // A stored -1 reads the same as a position outside the grid; the result alone does not tell
    // them apart.
    if (x >= kGridSize || y >= kGridSize)
        return -1;
    // Row by row, two bytes per cell: cell (3, 2) is at 8 + (2 * 32 + 3) * 2 = payload byte 142.
    const uint8_t* cell = PayloadData() + kGridOffset + (y * kGridSize + x) * 2;
    return static_cast<int16_t>(VXLoadLE16(cell));
}

void VXMapMassInfo::SetCell(uint32_t x, uint32_t y, int16_t value) {
    if (x >= kGridSize || y >= kGridSize)
        return;
    uint8_t* cell = PayloadData() + kGridOffset + (y * kGridSize + x) * 2;
    VXStoreLE16(cell, static_cast<uint16_t>(value));
}

void VXMapMassInfo::SetImage(const uint8_t* data, uint32_t size) {
    // Null data gives an empty image whatever size says, and the size word follows the vector, not
    // the argument.
    image_.assign(data, data + (data ? size : 0));
    SetPayloadWord(kImageSizeWord, static_cast<uint32_t>(image_.size()));
}

VXResult VXMapMassInfo::LoadTrailing(VXResourceReader& reader) {
    return reader.ReadBlock(image_, GetImageSize()) ? VX_OK : VX_E_DATA;
}

VXResult VXMapMassInfo::SaveTrailing(VXFile* file) const {
    if (GetImageSize() != image_.size())
        return VX_E_DATA;
    return VXWriteBytes(file, image_.data(), image_.size()) ? VX_OK : VX_E_FILE;
}

void VXMapMassInfo::FreeTrailing() {
    image_.clear();
    image_.shrink_to_fit();
}

VXResult VXConveringInfo::GetEntry(uint32_t i, uint32_t* a, uint32_t* b, uint32_t* c) const {
    // The count word and the arrays can disagree, for example after FreeTrailing, which leaves the
    // word alone, so both are tested.
    if (i >= GetEntryCount() || i >= a_.size() || i >= b_.size() || i >= c_.size())
        return VX_E_RANGE;
    *a = a_[i];
    *b = b_[i];
    *c = c_[i];
    return VX_OK;
}

VXResult VXConveringInfo::SetEntries(std::vector<uint32_t> a, std::vector<uint32_t> b, std::vector<uint32_t> c) {
    // Tested before the moves, so a refusal leaves the record unchanged. The count must fit one
    // 32-bit word.
    if (a.size() != b.size() || a.size() != c.size() || a.size() > UINT32_MAX)
        return VX_E_BAD_ARG;
    a_ = std::move(a);
    b_ = std::move(b);
    c_ = std::move(c);
    SetPayloadWord(0, static_cast<uint32_t>(a_.size()));
    return VX_OK;
}

VXResult VXConveringInfo::LoadTrailing(VXResourceReader& reader) {
    uint32_t n = GetEntryCount();
    // The arrays lie whole, one after another; SaveTrailing has to write them in this order.
    if (!reader.ReadU32Array(a_, n) || !reader.ReadU32Array(b_, n) || !reader.ReadU32Array(c_, n))
        return VX_E_DATA;
    return VX_OK;
}

VXResult VXConveringInfo::SaveTrailing(VXFile* file) const {
    uint32_t n = GetEntryCount();
    if (a_.size() != n || b_.size() != n || c_.size() != n)
        return VX_E_DATA;
    return VXWriteU32Array(file, a_) && VXWriteU32Array(file, b_) && VXWriteU32Array(file, c_) ? VX_OK : VX_E_FILE;
}

void VXConveringInfo::FreeTrailing() {
    a_ = {};
    b_ = {};
    c_ = {};
}

VXResult VXPackMapMassInfo::GetCell(uint32_t x, uint32_t y, uint32_t* d, uint32_t* e, uint32_t* f) const {
    if (x >= GetWidth() || y >= GetHeight())
        return VX_E_RANGE;
    // Row-major index: in a zone 10 wide, cell (3, 2) is entry 2 * 10 + 3 = 23.
    uint64_t i = uint64_t(GetWidth()) * y + x;
    if (i >= d_.size() || i >= e_.size() || i >= f_.size())
        return VX_E_RANGE;
    *d = d_[i];
    *e = e_[i];
    *f = f_[i];
    return VX_OK;
}

VXResult VXPackMapMassInfo::SetCells(uint32_t width, uint32_t height, std::vector<uint32_t> d,
                                     std::vector<uint32_t> e, std::vector<uint32_t> f) {
    // In 32 bits 65536 x 65536 would wrap to 0 and let empty arrays pass for a huge zone.
    uint64_t n = (width && height) ? uint64_t(width) * height : 0;
    if (d.size() != n || e.size() != n || f.size() != n)
        return VX_E_BAD_ARG;
    SetPayloadWord(0, width);
    SetPayloadWord(1, height);
    d_ = std::move(d);
    e_ = std::move(e);
    f_ = std::move(f);
    return VX_OK;
}

VXResult VXPackMapMassInfo::LoadTrailing(VXResourceReader& reader) {
    // A zone with a zero side has no arrays in the file. SaveTrailing skips them by the same test,
    // which keeps reading and writing in step.
    if (GetWidth() == 0 || GetHeight() == 0)
        return VX_OK;
    // width x height in 64 bits: the arrays are only as long as the data that is really there.
    uint64_t n = CellCount();
    if (!reader.ReadU32Array(d_, n) || !reader.ReadU32Array(e_, n) || !reader.ReadU32Array(f_, n))
        return VX_E_DATA;
    return VX_OK;
}

VXResult VXPackMapMassInfo::SaveTrailing(VXFile* file) const {
    if (GetWidth() == 0 || GetHeight() == 0)
        return VX_OK;
    uint64_t n = CellCount();
    if (d_.size() != n || e_.size() != n || f_.size() != n)
        return VX_E_DATA;
    return VXWriteU32Array(file, d_) && VXWriteU32Array(file, e_) && VXWriteU32Array(file, f_) ? VX_OK : VX_E_FILE;
}

void VXPackMapMassInfo::FreeTrailing() {
    d_ = {};
    e_ = {};
    f_ = {};
}
