// Per-file manager of the object part of a map zone. Its chain: the root, then along next
// siblings three more objects, the third of them the zone's VXPackMapMassInfo. The
// companion ".s14" file is held as raw bytes for the world simulation.
#pragma once

#include "resources/VXMapRecords.h"
#include "resources/VXResourceObjectManager.h"

#include <cstdint>
#include <vector>

class VXResourceMapZone : public VXLocalResourceObjectManager {
public:
    static constexpr uint32_t kClassId = VX_RES_MAP_ZONE;

    VXResourceMapZone() = default;
    ~VXResourceMapZone() override;
    uint32_t GetClassId() const override { return kClassId; }

    // Reads the zone's records, then the companion file named by putting ".s14" in place of
    // the last four characters of path. VX_E_FILE when either cannot be opened (the objects
    // stay loaded when only the companion is missing), or when a record is stored shorter
    // than its class (nothing is loaded).
    VXResult LoadFile(const VXChar* path);

    uint32_t GetRootId() const { return rootId_; }
    // The root's first three payload words; outputs untouched without a root.
    void GetZoneInfo(uint32_t* a, uint32_t* b, uint32_t* c) const;
    // VX_E_NOT_FOUND without pack info; VX_E_RANGE outside width x height. first = F[i],
    // second = D[i], third = E[i] with i = width y + x.
    VXResult GetCell(uint32_t x, uint32_t y, uint32_t* first, uint32_t* second, uint32_t* third) const;
    // The n-th object along the root's sibling chain (0 the root itself), or null.
    VXResourceObject* GetChainObject(uint32_t n) const;
    VXPackMapMassInfo* GetPackInfo() const { return VXResourceCast<VXPackMapMassInfo>(GetChainObject(3)); }
    const std::vector<uint8_t>& GetCompanionData() const { return companion_; }

private:
    void Release();

    uint32_t rootId_ = 0;
    uint32_t fileId_ = 0;
    std::vector<uint8_t> companion_;
};
