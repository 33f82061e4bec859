/*
 * Destroying a pack gives its root's file id back and closes its file.
 */
#include "resources/VXResourceScaPack.h"

VXResourceScaPack::~VXResourceScaPack() {
    if (rootId_)
        if (VXResourceObjectManager* registry = VXGetResourceRegistry())
            registry->RemoveFileId(VXResourceFileId(rootId_));
    file_.Close();
}
