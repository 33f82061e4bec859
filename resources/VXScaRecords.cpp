/*
 * Keeps a frame's two byte buffers in step with their sizes in payload words 0 and 3: the setters
 * write both, loading reads as many bytes as the words say, and saving refuses when they disagree.
 */
#include "resources/VXScaRecords.h"

void VXScaFrame::SetImage(const uint8_t* data, uint32_t size) {
    // A null pointer gives an empty buffer and a stored size of 0, whatever size was passed.
    image_.assign(data, data + (data ? size : 0));
    SetPayloadWord(0, static_cast<uint32_t>(image_.size()));
}

void VXScaFrame::SetSecond(const uint8_t* data, uint32_t size) {
    second_.assign(data, data + (data ? size : 0));
    SetPayloadWord(3, static_cast<uint32_t>(second_.size()));
}

VXResult VXScaFrame::LoadTrailing(VXResourceReader& reader) {
    if (!reader.ReadBlock(image_, GetImageSize()))
        return VX_E_DATA;
    if (GetSecondSize() != 0 && !reader.ReadBlock(second_, GetSecondSize()))
        return VX_E_DATA;
    return VX_OK;
}

VXResult VXScaFrame::SaveTrailing(VXFile* file) const {
    // The counts in the payload must describe the buffers, or the file would fall out of step.
    if (GetImageSize() != image_.size() || GetSecondSize() != second_.size())
        return VX_E_DATA;
    if (!VXWriteBytes(file, image_.data(), image_.size()))
        return VX_E_FILE;
    if (!second_.empty() && !VXWriteBytes(file, second_.data(), second_.size()))
        return VX_E_FILE;
    return VX_OK;
}

void VXScaFrame::FreeTrailing() {
    image_.clear();
    image_.shrink_to_fit();
    second_.clear();
    second_.shrink_to_fit();
}

uint32_t VXSoundInfo::GetUnitCount() {
    uint32_t count = 0;
    CountChildren(&count);
    // From here on GetStoredUnitCount returns this fresh count too.
    SetPayloadWord(0, count);
    return count;
}
