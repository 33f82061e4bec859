#include "world/VXRecordPerformer.h"

namespace {
constexpr uint32_t kStateWord = 36; // property 1006
constexpr uint32_t kStateRecordName = 7;
} // namespace

VXRecordPerformer::VXRecordPerformer(uint32_t* words, uint32_t count, VXPropertyClass cls)
    : words_(words), count_(count), class_(cls) {}

void VXRecordPerformer::StartRecord() {
    words_[VXInfo::kVisible] = 1;
    words_[VXInfo::kActive] = 1;
}

VXResult VXRecordPerformer::GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) {
    uint32_t word = 0;
    VXResult result = VXPropertyWord(class_, propertyId, &word);
    if (result != VX_OK)
        return result;
    if (location)
        *location = words_ + word;
    if (wordsLeft)
        *wordsLeft = count_ - word;
    return VX_OK;
}

VXResult VXRecordPerformer::SetMapPosition(int32_t x, int32_t y) {
    words_[VXInfo::kMapX] = uint32_t(x);
    words_[VXInfo::kMapY] = uint32_t(y);
    return VX_OK;
}

VXResult VXRecordPerformer::GetMapPosition(int32_t* x, int32_t* y) {
    if (x)
        *x = int32_t(words_[VXInfo::kMapX]);
    if (y)
        *y = int32_t(words_[VXInfo::kMapY]);
    return VX_OK;
}

VXResult VXRecordPerformer::SetDrawPosition(int32_t x, int32_t y) {
    words_[VXInfo::kDrawX] = uint32_t(x);
    words_[VXInfo::kDrawY] = uint32_t(y);
    return VX_OK;
}

VXResult VXRecordPerformer::SetActive(uint32_t v) {
    words_[VXInfo::kActive] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetVisible(uint32_t v) {
    words_[VXInfo::kVisible] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::IsActive(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kActive];
    return VX_OK;
}

VXResult VXRecordPerformer::IsVisible(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kVisible];
    return VX_OK;
}

VXResult VXRecordPerformer::SetCategory(uint32_t v) {
    words_[VXInfo::kCategory] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetPosture(uint32_t v) {
    words_[VXInfo::kPosture] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetSpeed(uint32_t v) {
    words_[VXInfo::kSpeed] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::GetAction(int32_t* a) {
    if (a)
        *a = int32_t(words_[VXInfo::kAction]);
    return VX_OK;
}

VXResult VXRecordPerformer::GetPosture(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kPosture];
    return VX_OK;
}

VXResult VXRecordPerformer::GetDirection(int32_t* d) {
    if (d)
        *d = int32_t(words_[VXInfo::kDirection]);
    return VX_OK;
}

VXResult VXRecordPerformer::GetSpeed(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kSpeed];
    return VX_OK;
}

VXResult VXRecordPerformer::GetInfoRecord(uint32_t** words, uint32_t* count) {
    if (words)
        *words = words_;
    if (count)
        *count = count_;
    return VX_OK;
}

VXString VXRecordPerformer::RecordName() const {
    return VXRecordText(words_ + VXInfo::kName, 2 * VXInfo::kNameWords);
}

// ---------------------------------------------------------------------------------------------

VXActor::VXActor() : VXRecordPerformer(record_, kRecordWords, VXPropertyClass::Actor) {
    StartRecord();
    record_[VXInfo::kAction] = uint32_t(-1);
}

VXResult VXActor::GetName(VXString* text) {
    if (text)
        *text = RecordName();
    return VX_OK;
}

VXResult VXActor::SetAction(int32_t action) {
    if (!words_[VXInfo::kActive] && action != int32_t(VX_ACTION_DIE))
        return VX_OK;
    words_[VXInfo::kAction] = uint32_t(action);
    return VX_OK;
}

VXResult VXActor::SetDirection(int32_t direction) {
    if (words_[VXInfo::kActive] && words_[VXInfo::kDirection] != uint32_t(direction))
        words_[VXInfo::kDirection] = uint32_t(direction);
    return VX_OK;
}

VXNPC::VXNPC() : VXRecordPerformer(record_, kRecordWords, VXPropertyClass::Npc) { StartRecord(); }

VXResult VXNPC::GetName(VXString* text) {
    if (!text)
        return VX_OK;
    if (words_[kStateWord] == kStateRecordName)
        *text = RecordName();
    else
        *text = VXString(name_);
    return VX_OK;
}

VXResult VXNPC::SetAction(int32_t action) {
    words_[VXInfo::kAction] = uint32_t(action);
    return VX_OK;
}

VXResult VXNPC::SetDirection(int32_t direction) {
    words_[VXInfo::kDirection] = uint32_t(direction);
    return VX_OK;
}
