#include "world/VXPerformer.h"

VXResult VXPerformer::SetName(const VXChar* text) {
    uint32_t n = 0;
    if (text)
        for (; n + 1 < kNameChars && text[n]; ++n)
            name_[n] = text[n];
    for (uint32_t i = n; i < kNameChars; ++i)
        name_[i] = 0;
    return VX_OK;
}

VXResult VXPerformer::GetName(VXString* text) {
    if (text)
        *text = VXString(name_);
    return VX_OK;
}

VXResult VXPerformer::SetAppearance(uint32_t value) {
    appearance_ = value;
    return VX_OK;
}

VXResult VXPerformer::GetInfoRecord(uint32_t** words, uint32_t* count) {
    if (words)
        *words = nullptr;
    if (count)
        *count = 0;
    return VX_OK;
}

void VXPerformer::MirrorId() {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    GetInfoRecord(&words, &count);
    if (words && count > VXInfo::kId)
        words[VXInfo::kId] = id_;
}
