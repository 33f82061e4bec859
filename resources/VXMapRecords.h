// Records of map masses and zones. What the cells, covering arrays, pack arrays and kept
// words mean belongs to the world simulation.
#pragma once

#include "resources/VXResourceObject.h"

#include <cstdint>
#include <vector>

// One map mass: a 32 x 32 grid of signed cells and the mass image (an encoded picture).
class VXMapMassInfo : public VXResourceRecord<VX_RES_MAP_MASS_INFO, 2112> {
public:
    static constexpr uint32_t kGridSize = 32;
    // -1 outside the grid.
    int16_t GetCell(uint32_t x, uint32_t y) const;
    void SetCell(uint32_t x, uint32_t y, int16_t value);
    uint32_t GetImageSize() const { return GetPayloadWord(kImageSizeWord); }
    const uint8_t* GetImageData() const { return image_.empty() ? nullptr : image_.data(); }
    void SetImage(const uint8_t* data, uint32_t size);

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override;
    VXResult SaveTrailing(VXFile* file) const override;
    void FreeTrailing() override;

private:
    static constexpr uint32_t kGridOffset = 8; // after two words
    static constexpr uint32_t kImageSizeWord = (kGridOffset + kGridSize * kGridSize * 2) / 4;
    std::vector<uint8_t> image_;
};

// Covering data of a mass: three parallel arrays A, B, C of entry count values.
class VXConveringInfo : public VXResourceRecord<VX_RES_CONVERING_INFO, 64> {
public:
    uint32_t GetEntryCount() const { return GetPayloadWord(0); }
    // VX_E_RANGE when i is not below the entry count.
    VXResult GetEntry(uint32_t i, uint32_t* a, uint32_t* b, uint32_t* c) const;
    // The three arrays must have one length; VX_E_BAD_ARG otherwise.
    VXResult SetEntries(std::vector<uint32_t> a, std::vector<uint32_t> b, std::vector<uint32_t> c);

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override;
    VXResult SaveTrailing(VXFile* file) const override;
    void FreeTrailing() override;

private:
    std::vector<uint32_t> a_, b_, c_;
};

// The packed cell arrays D, E, F of a zone, width x height values each.
class VXPackMapMassInfo : public VXResourceRecord<VX_RES_PACK_MAP_MASS_INFO, 68> {
public:
    uint32_t GetWidth() const { return GetPayloadWord(0); }
    uint32_t GetHeight() const { return GetPayloadWord(1); }
    // VX_E_RANGE outside width x height.
    VXResult GetCell(uint32_t x, uint32_t y, uint32_t* d, uint32_t* e, uint32_t* f) const;
    // Each array must hold width x height values; VX_E_BAD_ARG otherwise.
    VXResult SetCells(uint32_t width, uint32_t height, std::vector<uint32_t> d, std::vector<uint32_t> e,
                      std::vector<uint32_t> f);

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override;
    VXResult SaveTrailing(VXFile* file) const override;
    void FreeTrailing() override;

private:
    uint64_t CellCount() const { return uint64_t(GetWidth()) * GetHeight(); }
    std::vector<uint32_t> d_, e_, f_;
};

// Three words given out by the zone (the last two a position), five kept as stored.
class VXMapZoneInfo : public VXResourceRecord<VX_RES_MAP_ZONE_INFO, 64> {};
class VXInnerMassIndex : public VXResourceRecord<VX_RES_INNER_MASS_INDEX, 60> {};
class VXPathUnit : public VXResourceRecord<VX_RES_PATH_UNIT, 88> {};
class VXPathInfo : public VXResourceRecord<VX_RES_PATH_INFO, 52> {};
class VXPathMngr : public VXResourceRecord<VX_RES_PATH_MNGR, 52> {};
class VXRiverWaveGroupUnit : public VXResourceRecord<VX_RES_RIVER_WAVE_GROUP_UNIT, 72> {};
class VXRiverWaveGroupMngr : public VXResourceRecord<VX_RES_RIVER_WAVE_GROUP_MNGR, 52> {};
