#include "ui/VXUIFactory.h"

#include <memory>
#include <new>

namespace {

// Classes the factory knows. built: the class exists; otherwise a stand-in is made.
struct FactoryRow {
    uint32_t classId;
    bool built;
};

constexpr FactoryRow kRows[] = {
    {0x30000001, false}, // VXAnimationControl
    {0x30000002, false}, // VXLabelControl
    {0x30000003, false}, // VXEditControl
    {0x30000004, false}, // VXAniButtonControl
    {0x30000005, false}, // VXCheckControl
    {0x30000006, false}, // VXMarQueeControl
    {0x30000007, false}, // VXHideObjectOnPage
    {0x30000008, false}, // VXGridItemControl
    {0x30000009, false}, // VXChatBulletin
    {0x3000000A, false}, // VXAniProgressControl
    {0x3000000B, false}, // VXAniListControl
    {0x3000000D, false}, // VXSmallMapControl
    {0x3000000E, false}, // VXRadioControl
    {0x3000000F, false}, // VXZoneMapControl
    {0x30000010, false}, // VXTriggerButtonControl
    {0x30000011, false}, // VXQuestForm
    {0x30000012, false}, // VXTreeControl
    {0x30000013, false}, // VXSystemBulletin
    {0x30000014, false}, // VXChatEditor
};

const FactoryRow* FindRow(uint32_t classId) {
    for (const FactoryRow& row : kRows)
        if (row.classId == classId)
            return &row;
    return nullptr;
}

VXUIObject* Construct(uint32_t classId) {
    // A built class gets its case here as it lands.
    return new (std::nothrow) VXUIStandInControl(classId);
}

} // namespace

VXUIObject* VXUICreateObjectByClassId(uint32_t classId) {
    if (!FindRow(classId))
        return nullptr;
    std::unique_ptr<VXUIObject> object(Construct(classId));
    if (!object || object->Init() != VX_OK)
        return nullptr;
    return object.release();
}

bool VXUIIsClassBuilt(uint32_t classId) {
    const FactoryRow* row = FindRow(classId);
    return row && row->built;
}
