/*
 * Implements a tagged value whose pointer-sized word holds a number directly or the address of a
 * heap text, plus the list and table that own arrays of such values. While the type is string and
 * the word is non-zero, the value owns that text, so setters release it before the word is
 * overwritten. Copies duplicate the text; moves hand the address over and leave the source empty.
 * Lists and tables free their old cells before they allocate new ones.
 */
#include "core/VXMsgParam.h"

#include "core/VXString.h"

#include <cstring>
#include <new>

namespace {

int16_t ClampLength(size_t count) {
    // The length field saturates while the text stays whole: a count of 40000 is recorded as
    // 32767.
    return count > size_t(VX_PARAM_MAX_LENGTH) ? VX_PARAM_MAX_LENGTH : static_cast<int16_t>(count);
}

} // namespace

VXMsgParam::VXMsgParam(VXMsgParam&& other) noexcept
    : type_(other.type_), length_(other.length_), nullFlag_(other.nullFlag_), word_(other.word_) {
    other.type_ = VX_PARAM_NONE;
    other.length_ = 0;
    other.nullFlag_ = 0;
    other.word_ = 0;
}

VXMsgParam& VXMsgParam::operator=(const VXMsgParam& other) {
    if (this != &other) {
        // The duplicate is built before anything here is released, so an allocation that throws
        // leaves this value as it was; the move then takes over the new text.
        VXMsgParam copy(other);
        *this = static_cast<VXMsgParam&&>(copy);
    }
    return *this;
}

VXMsgParam& VXMsgParam::operator=(VXMsgParam&& other) noexcept {
    if (this != &other) {
        FreeText();
        type_ = other.type_;
        length_ = other.length_;
        nullFlag_ = other.nullFlag_;
        word_ = other.word_;
        other.type_ = VX_PARAM_NONE;
        other.length_ = 0;
        other.nullFlag_ = 0;
        other.word_ = 0;
    }
    return *this;
}

// Leaves type_ alone; zeroing the word keeps a second call from deleting the same block again.
void VXMsgParam::FreeText() {
    if (type_ == VX_PARAM_STRING && word_)
        delete[] reinterpret_cast<VXChar*>(word_);
    if (type_ == VX_PARAM_STRING)
        word_ = 0;
}

// Overwrites the fields without freeing, so the value must not own a text yet, as in the copy
// constructor.
void VXMsgParam::CopyFrom(const VXMsgParam& other) {
    type_ = other.type_;
    length_ = other.length_;
    nullFlag_ = other.nullFlag_;
    word_ = other.word_;
    if (type_ == VX_PARAM_STRING && word_) {
        const VXChar* text = reinterpret_cast<const VXChar*>(other.word_);
        // Measured up to the terminator instead of taken from length_, which stops at 32767 for
        // longer texts.
        size_t n = WideLength(text);
        VXChar* copy = new VXChar[n + 1];
        std::memcpy(copy, text, (n + 1) * sizeof(VXChar));
        word_ = reinterpret_cast<uintptr_t>(copy);
    }
}

void VXMsgParam::SetString(const VXChar* text) { SetString(text, text ? WideLength(text) : 0); }

void VXMsgParam::SetString(const VXChar* text, size_t count) {
    // Copy first: the text may be this value's own.
    VXChar* copy = new VXChar[count + 1];
    if (text && count)
        std::memcpy(copy, text, count * sizeof(VXChar));
    copy[count] = 0;
    FreeText();
    type_ = VX_PARAM_STRING;
    length_ = ClampLength(count);
    nullFlag_ = 0;
    word_ = reinterpret_cast<uintptr_t>(copy);
}

void VXMsgParam::SetFlag(bool value) {
    FreeText();
    type_ = VX_PARAM_FLAG;
    nullFlag_ = 0;
    word_ = value ? 1 : 0;
}

void VXMsgParam::SetBareString() {
    FreeText();
    type_ = VX_PARAM_STRING;
    length_ = 0;
    nullFlag_ = 0;
    word_ = 0;
}

void VXMsgParam::SetReference(uint32_t kind, uint32_t n) {
    FreeText();
    type_ = VX_PARAM_REFERENCE;
    nullFlag_ = 0;
    // The mask keeps kind from spilling into the number: kind 4 with n 3 packs to 0x304.
    word_ = (uintptr_t(n) << 8) | (kind & 0xFF);
}

void VXMsgParam::SetNull() {
    Reset();
    nullFlag_ = 1;
}

void VXMsgParam::Reset() {
    FreeText();
    type_ = VX_PARAM_NONE;
    length_ = 0;
    nullFlag_ = 0;
    word_ = 0;
}

int VXMsgParam::GetString(const VXChar** text) const {
    if (type_ != VX_PARAM_STRING)
        return 0;
    // A string without storage (the script's empty literal) reads as an empty text.
    if (text)
        *text = word_ ? reinterpret_cast<const VXChar*>(word_) : u"";
    return 1;
}

int VXMsgParam::GetInteger(int32_t* value) const {
    if (type_ != VX_PARAM_INTEGER)
        return 0;
    if (value)
        *value = GetWordInt();
    return 1;
}

const VXChar* VXMsgParam::GetText() const {
    return type_ == VX_PARAM_STRING ? reinterpret_cast<const VXChar*>(word_) : nullptr;
}

VXMsgParamList::VXMsgParamList(uint32_t count) { Resize(count); }

void VXMsgParamList::Clear() {
    // Cells are freed whenever they exist, whatever the count says, so none can leak.
    delete[] cells_;
    cells_ = nullptr;
    count_ = 0;
}

VXResult VXMsgParamList::Resize(uint32_t count) {
    Clear();
    if (count == 0)
        return VX_OK;
    cells_ = new (std::nothrow) VXMsgParam[count];
    if (!cells_)
        return VX_E_OUT_OF_MEMORY;
    // Set only once the cells exist, so At never indexes a null array after a failed allocation.
    count_ = count;
    return VX_OK;
}

void VXParamTable::Clear() {
    delete[] cells;
    cells = nullptr;
    rows = columns = valid = 0;
}

VXResult VXParamTable::Allocate(uint32_t rowCount, uint32_t columnCount) {
    Clear();
    // Widened first, because 65536 x 65536 would wrap to 0 in 32 bits and pass for an empty table.
    uint64_t total = uint64_t(rowCount) * columnCount;
    if (total == 0)
        return VX_OK;
    // Sizes come from server replies; a table of millions of cells is never a real reply.
    if (total > (uint64_t(1) << 24))
        return VX_E_OUT_OF_MEMORY;
    cells = new (std::nothrow) VXMsgParam[size_t(total)];
    if (!cells)
        return VX_E_OUT_OF_MEMORY;
    rows = rowCount;
    columns = columnCount;
    return VX_OK;
}

VXMsgParam* VXParamTable::Cell(uint32_t row, uint32_t column) {
    // Columns need their own check: with 4 columns, column 4 of row 0 would land on the first cell
    // of row 1.
    if (!cells || row >= rows || column >= columns)
        return nullptr;
    return &cells[size_t(row) * columns + column];
}
