// The control builder: one page record becomes one live control. The UI manager walks the
// record tree, registers and links what the builder returns.
#pragma once

#include "ui/VXUIObject.h"
#include "ui/VXUIPageRecords.h"

#include <cstddef>
#include <cstdint>

class VXFontManager;
class VXSurfaceHolder;
class VXUIAnimResourceManager;

// One row of the builder's table: a record type, its control class, and whether that class is
// built (its type steps run) or made as a stand-in (common steps only).
struct VXUIBuilderRow {
    uint32_t type;
    const char* name;
    uint32_t classId;
    bool built;
};

// The table, types 1 to 18 in order.
const VXUIBuilderRow* VXUIBuilderTable(size_t* count);
// The class identifier of a record type; 0 outside 1 to 18.
uint32_t VXUIClassIdOfType(uint32_t type);

// Creates and configures the control of one record (not its children). Null when the type is
// unknown or the factory fails; the caller then skips the record and its subtree. The font is
// not used. Writes back into the record only the auto-resized right and bottom (and a list's
// cell offsets).
VXUIObject* VXUIBuildControls(VXUIManager* manager, TItemBase* record, VXSurfaceHolder* surface, VXFontManager* font,
                              VXUIAnimResourceManager* imageCache, uint16_t inheritedMark);
