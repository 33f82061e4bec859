/*
 * Manages one multi-part animation, read from a file or created with just a head, and finds its
 * frames by position. Loading and creating both begin with Release, so the former animation is
 * gone even if the new one fails. Only the root's id is stored, and lookups go through the
 * registry.
 */
#include "resources/VXResourceMultiAnimation.h"

#include <climits>

VXResourceMultiAnimation::~VXResourceMultiAnimation() { Release(); }

VXResult VXResourceMultiAnimation::Release() {
    DeleteObjects();
    ReleaseFileId(&fileId_);
    rootId_ = 0;
    return VX_OK;
}

VXResult VXResourceMultiAnimation::LoadFromFile(VXFile* file) {
    Release();
    VXResult result = ReadFileObjects(file, &fileId_);
    if (result == VX_OK && fileId_)
        rootId_ = Objects().front()->GetId();
    return result;
}

VXResult VXResourceMultiAnimation::CreateNew() {
    Release();
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    fileId_ = registry->NewFileId();
    if (fileId_ == 0)
        return VX_E_RANGE;
    VXMultiAniHead* head = NewRecord<VXMultiAniHead>(fileId_);
    if (!head) {
        Release();
        return VX_E_OUT_OF_MEMORY;
    }
    rootId_ = head->GetId();
    return VX_OK;
}

VXMultiAniHead* VXResourceMultiAnimation::GetHead() const { return VXFindResource<VXMultiAniHead>(rootId_); }

VXMultiAniFrameInfo* VXResourceMultiAnimation::GetFrameInfo(uint32_t i) const {
    VXMultiAniHead* head = GetHead();
    // GetChildId takes a signed index. A value above INT32_MAX could turn negative in the cast,
    // and a negative index yields the first child.
    if (!head || i >= head->GetFrameCount() || i > INT32_MAX)
        return nullptr;
    return VXFindResource<VXMultiAniFrameInfo>(head->GetChildId(int32_t(i)));
}
