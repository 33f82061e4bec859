#include "resources/VXResourceMultiAnimation.h"

#include <climits>

VXResourceMultiAnimation::~VXResourceMultiAnimation() { Release(); }

VXResult VXResourceMultiAnimation::Release() {
    DeleteObjects();
    if (fileId_)
        if (VXResourceObjectManager* registry = VXGetResourceRegistry())
            registry->RemoveFileId(fileId_);
    rootId_ = fileId_ = 0;
    return VX_OK;
}

VXResult VXResourceMultiAnimation::LoadFromFile(VXFile* file) {
    Release();
    if (!file)
        return VX_E_BAD_ARG;
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry) {
        file->Close();
        return VX_E_BAD_ARG;
    }
    // Recorded like every drawn file id, so two files loaded in one tick never share one.
    fileId_ = registry->NewFileId();
    if (fileId_ == 0) {
        file->Close();
        return VX_E_RANGE;
    }
    ReadAll(file, fileId_);
    file->Close();
    if (Objects().empty()) {
        registry->RemoveFileId(fileId_);
        fileId_ = 0;
    } else {
        rootId_ = Objects().front()->GetId();
    }
    return VX_OK;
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
    if (!head || i >= head->GetFrameCount() || i > INT32_MAX)
        return nullptr;
    return VXFindResource<VXMultiAniFrameInfo>(head->GetChildId(int32_t(i)));
}
