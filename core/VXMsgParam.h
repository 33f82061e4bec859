// Tagged values shared by events, script arguments, the script's globals and the client's
// parameter tables, and the lists and tables that hold them.
#pragma once

#include "core/VXObject.h"
#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>

// Value types.
inline constexpr uint32_t VX_PARAM_NONE = 0;
inline constexpr uint32_t VX_PARAM_FLAG = 1;      // the script engine's bool: word 0 or 1
inline constexpr uint32_t VX_PARAM_INTEGER = 2;
inline constexpr uint32_t VX_PARAM_STRING = 3;    // owned, terminated UTF-16 text
inline constexpr uint32_t VX_PARAM_REFERENCE = 5; // packed reference, used inside the script engine

// The length field is a signed 16-bit count; longer texts are kept whole and the field stops here.
inline constexpr int16_t VX_PARAM_MAX_LENGTH = 32767;

// A tagged value: type, text length, null flag and a pointer-sized value word (the integer, the
// flag, the address of an owned text, or a packed reference). Copies duplicate the text.
class VXMsgParam {
public:
    VXMsgParam() = default;
    ~VXMsgParam() {
        if (type_ == VX_PARAM_STRING)
            FreeText();
    }
    VXMsgParam(const VXMsgParam& other) { CopyFrom(other); }
    VXMsgParam(VXMsgParam&& other) noexcept;
    VXMsgParam& operator=(const VXMsgParam& other);
    VXMsgParam& operator=(VXMsgParam&& other) noexcept;

    // Frees an owned text, then type 2 and the value; the length field stays; the null flag clears.
    void SetInteger(int32_t value) {
        if (type_ == VX_PARAM_STRING)
            FreeText();
        type_ = VX_PARAM_INTEGER;
        nullFlag_ = 0;
        word_ = static_cast<uint32_t>(value);
    }
    // Frees an owned text, then type 3 with a copy of the text (an empty text for null).
    void SetString(const VXChar* text);
    void SetString(const VXChar* text, size_t count);
    // Type 1 with the word 0 or 1.
    void SetFlag(bool value);
    // Type 3 without any text: the script's empty string literal.
    void SetBareString();
    // Type 5: n shifted left by 8 with the kind in the low byte.
    void SetReference(uint32_t kind, uint32_t n);
    // Type 0 with the null flag set.
    void SetNull();
    // Back to the constructed state (type 0, everything 0).
    void Reset();

    // 1 and the text (never null) when the value is a string, else 0 and the out-value untouched.
    int GetString(const VXChar** text) const;
    // 1 and the integer when the value is an integer, else 0 and the out-value untouched.
    int GetInteger(int32_t* value) const;

    uint32_t GetType() const { return type_; }
    int16_t GetLength() const { return length_; }
    bool IsNull() const { return nullFlag_ != 0; }
    uintptr_t GetWord() const { return word_; }
    // The word as a 32-bit integer (flags and integers).
    int32_t GetWordInt() const { return static_cast<int32_t>(static_cast<uint32_t>(word_)); }
    // The owned text of a string value, or null (other types, a string without text).
    const VXChar* GetText() const;
    uint32_t GetReferenceKind() const { return static_cast<uint32_t>(word_ & 0xFF); }
    uint32_t GetReferenceNumber() const { return static_cast<uint32_t>(word_ >> 8); }

private:
    void FreeText();
    void CopyFrom(const VXMsgParam& other);

    uint32_t type_ = VX_PARAM_NONE;
    int16_t length_ = 0;
    uint16_t nullFlag_ = 0;
    uintptr_t word_ = 0;
};

// A counted array of values that owns its cells (null when the count is 0).
class VXMsgParamList : public VXObject {
public:
    VXMsgParamList() = default;
    // count zeroed cells; an allocation failure leaves the list empty.
    explicit VXMsgParamList(uint32_t count);
    ~VXMsgParamList() override { Clear(); }

    // Frees the cells and their texts; count 0, no cells.
    void Clear();
    // Replaces the cells with count zeroed ones; VX_E_OUT_OF_MEMORY leaves the list empty.
    VXResult Resize(uint32_t count);

    uint32_t GetCount() const { return count_; }
    VXMsgParam* GetCells() { return cells_; }
    const VXMsgParam* GetCells() const { return cells_; }
    // Null for an index past the count.
    VXMsgParam* At(uint32_t index) { return index < count_ ? &cells_[index] : nullptr; }

private:
    uint32_t count_ = 0;
    VXMsgParam* cells_ = nullptr;
};

// One of the client's parameter tables: rows x columns values, row-major, owned.
struct VXParamTable {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t valid = 0;
    VXMsgParam* cells = nullptr;

    VXParamTable() = default;
    ~VXParamTable() { Clear(); }
    VXParamTable(const VXParamTable&) = delete;
    VXParamTable& operator=(const VXParamTable&) = delete;

    // Frees the cells; everything 0.
    void Clear();
    // Replaces the cells with rows x columns empty values; VX_E_OUT_OF_MEMORY when the product
    // does not fit or the memory is not there (the table is then empty).
    VXResult Allocate(uint32_t rowCount, uint32_t columnCount);
    // Null outside the table.
    VXMsgParam* Cell(uint32_t row, uint32_t column);
};
