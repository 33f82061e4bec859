/*
 * Turns a class identifier into a ready control: the identifier is looked up in a table, a switch
 * constructs the matching class, and Init runs before the caller gets the object. The table
 * decides which identifiers are accepted and the switch decides which class is made, so a new
 * class needs an entry in both. A caller that gets a non-null pointer owns the object.
 */
#include "ui/VXUIFactory.h"

#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXMarQueeControl.h"
#include "ui/controls/VXQuestForm.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXSmallMapControl.h"
#include "ui/controls/VXSystemBulletin.h"
#include "ui/controls/VXTreeControl.h"
#include "ui/controls/VXTriggerButtonControl.h"
#include "ui/controls/VXZoneMapControl.h"

#include <memory>
#include <new>

namespace {

// Classes the factory knows. built: the class exists; otherwise a stand-in is made.
struct FactoryRow {
    uint32_t classId;
    // Read only by VXUIIsClassBuilt. Construct goes by its switch alone, so changing this flag
    // does not change what is made, and the two have to be kept in step.
    bool built;
};

constexpr FactoryRow kRows[] = {
    {0x30000001, true},  // VXAnimationControl
    {0x30000002, true},  // VXLabelControl
    {0x30000003, true}, // VXEditControl
    {0x30000004, true},  // VXAniButtonControl
    {0x30000005, true},  // VXCheckControl
    {0x30000006, true},  // VXMarQueeControl
    {0x30000007, true},  // VXHideObjectOnPage
    {0x30000008, true}, // VXGridItemControl
    {0x30000009, true}, // VXChatBulletin
    {0x3000000A, true},  // VXAniProgressControl
    {0x3000000B, true}, // VXAniListControl
    {0x3000000D, true}, // VXSmallMapControl
    {0x3000000E, true},  // VXRadioControl
    {0x3000000F, true}, // VXZoneMapControl
    {0x30000010, true}, // VXTriggerButtonControl
    {0x30000011, true}, // VXQuestForm
    {0x30000012, true}, // VXTreeControl
    {0x30000013, true}, // VXSystemBulletin
    {0x30000014, true}, // VXChatEditor
};

const FactoryRow* FindRow(uint32_t classId) {
    for (const FactoryRow& row : kRows)
        if (row.classId == classId)
            return &row;
    return nullptr;
}

// The object comes back before Init has run. With std::nothrow a failed allocation gives null
// instead of an exception, and the caller tests for that.
VXUIObject* Construct(uint32_t classId) {
    // A built class gets its case here as it lands.
    switch (classId) {
    case VX_CLASS_UI_ANIMATION:
        return new (std::nothrow) VXAnimationControl();
    case VX_CLASS_UI_LABEL:
        return new (std::nothrow) VXLabelControl();
    case VX_CLASS_UI_BUTTON:
        return new (std::nothrow) VXAniButtonControl();
    case VX_CLASS_UI_CHECKBOX:
        return new (std::nothrow) VXCheckControl();
    case VX_CLASS_UI_MARQUEE:
        return new (std::nothrow) VXMarQueeControl();
    case VX_CLASS_UI_HIDE_OBJECT:
        return new (std::nothrow) VXHideObjectOnPage();
    case VX_CLASS_UI_PROGRESS:
        return new (std::nothrow) VXAniProgressControl();
    case VX_CLASS_UI_RADIO:
        return new (std::nothrow) VXRadioControl();
    case VX_CLASS_UI_EDITOR:
        return new (std::nothrow) VXEditControl();
    case VX_CLASS_UI_GRID_ITEM:
        return new (std::nothrow) VXGridItemControl();
    case VX_CLASS_UI_CHAT_BULLETIN:
        return new (std::nothrow) VXChatBulletin();
    case VX_CLASS_UI_LIST:
        return new (std::nothrow) VXAniListControl();
    case VX_CLASS_UI_SMALL_MAP:
        return new (std::nothrow) VXSmallMapControl();
    case VX_CLASS_UI_QUEST_FORM:
        return new (std::nothrow) VXQuestForm();
    case VX_CLASS_UI_CHAT_EDITOR:
        return new (std::nothrow) VXChatEditor();
    case VX_CLASS_UI_TRIGGER:
        return new (std::nothrow) VXTriggerButtonControl();
    case VX_CLASS_UI_TREE:
        return new (std::nothrow) VXTreeControl();
    case VX_CLASS_UI_SYSTEM_BULLETIN:
        return new (std::nothrow) VXSystemBulletin();
    case VX_CLASS_UI_ZONE_MAP:
        return new (std::nothrow) VXZoneMapControl();
    default:
        return new (std::nothrow) VXUIStandInControl(classId);
    }
}

} // namespace

VXUIObject* VXUICreateObjectByClassId(uint32_t classId) {
    if (!FindRow(classId))
        return nullptr;
    // Holds the object so that it is deleted when Init fails; only the release at the end hands it
    // over.
    std::unique_ptr<VXUIObject> object(Construct(classId));
    if (!object || object->Init() != VX_OK)
        return nullptr;
    return object.release();
}

bool VXUIIsClassBuilt(uint32_t classId) {
    const FactoryRow* row = FindRow(classId);
    // An identifier without a row gives false, the same answer as a row marked not built.
    return row && row->built;
}
