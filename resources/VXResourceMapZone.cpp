/*
 * Loads the records of a map zone along with its raw companion file and answers queries by walking
 * from the root along sibling links. Only the root's id is kept; each query looks the objects up
 * in the registry again, so no object pointer is held between calls. LoadFile drops the previous
 * zone before it opens the new one.
 */
#include "resources/VXResourceMapZone.h"

#include "core/VXString.h"

VXResourceMapZone::~VXResourceMapZone() { Release(); }

void VXResourceMapZone::Release() {
    companion_ = {};
    DeleteObjects();
    ReleaseFileId(&fileId_);
    rootId_ = 0;
}

VXResult VXResourceMapZone::LoadFile(const VXChar* path) {
    Release();
    VXFile file;
    if (!path || !file.Open(path, VXFILE_BINARY))
        return VX_E_FILE;
    VXResult result = ReadFileObjects(&file, &fileId_);
    if (result != VX_OK)
        return result;
    // Without a file id there is no record, and front() on an empty list is undefined.
    if (fileId_)
        rootId_ = Objects().front()->GetId();

    VXString companion(path);
    uint32_t length = companion.GetLength();
    if (length < 4)
        return VX_E_FILE;
    // The last four characters are cut whatever they are: "town.abc" becomes "town.s14".
    companion.Delete(length - 4, 4);
    companion += u".s14";
    return VXReadWholeFile(companion.GetBuffer(), companion_);
}

VXResourceObject* VXResourceMapZone::GetChainObject(uint32_t n) const {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResourceObject* object = nullptr;
    if (!registry || rootId_ == 0 || registry->Find(rootId_, &object) != VX_OK)
        return nullptr;
    VXChainGuard guard;
    guard.Visit(rootId_);
    for (uint32_t i = 0; i < n; ++i) {
        // A zero link, an id met before or one the registry does not know ends the walk with null,
        // so n may exceed the chain's length.
        uint32_t next = object->GetNextSibling();
        if (next == 0 || !guard.Visit(next) || registry->Find(next, &object) != VX_OK)
            return nullptr;
    }
    return object;
}

void VXResourceMapZone::GetZoneInfo(uint32_t* a, uint32_t* b, uint32_t* c) const {
    VXResourceObject* root = GetChainObject(0);
    if (!root)
        return;
    *a = root->GetPayloadWord(0);
    *b = root->GetPayloadWord(1);
    *c = root->GetPayloadWord(2);
}

VXResult VXResourceMapZone::GetCell(uint32_t x, uint32_t y, uint32_t* first, uint32_t* second, uint32_t* third) const {
    VXPackMapMassInfo* pack = GetPackInfo();
    if (!pack)
        return VX_E_NOT_FOUND;
    uint32_t d = 0, e = 0, f = 0;
    VXResult result = pack->GetCell(x, y, &d, &e, &f);
    if (result != VX_OK)
        return result;
    *first = f;
    *second = d;
    *third = e;
    return VX_OK;
}
