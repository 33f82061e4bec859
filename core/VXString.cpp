/*
 * Keeps UTF-16 text in an inline buffer and switches to a heap block once the text and its
 * terminator no longer fit. capacity_ counts the terminator, so length_ stays below it, and data_
 * is compared with inline_ to tell whether there is a block to delete. Changes to the text finish
 * with a terminator at length_. A source text may point into the string being changed, so Assign,
 * Append and FormatV read it before the old block is released.
 */
#include "core/VXString.h"

#include "core/VXText.h"

#include <cstring>

uint32_t WideLength(const VXChar* text) {
    if (!text)
        return 0;
    const VXChar* p = text;
    while (*p)
        ++p;
    return static_cast<uint32_t>(p - text);
}

VXString::VXString() : length_(0), capacity_(kInline), data_(inline_) { inline_[0] = 0; }

VXString::VXString(const VXString& other) : VXString() { Assign(other.data_, other.length_); }

VXString::VXString(const VXChar* text) : VXString() { Assign(text, WideLength(text)); }

VXString::VXString(std::u16string_view text) : VXString() {
    Assign(text.data(), static_cast<uint32_t>(text.size()));
}

VXString::~VXString() {
    if (data_ != inline_)
        delete[] data_;
}

void VXString::ReturnToInline() {
    if (data_ != inline_)
        delete[] data_;
    data_ = inline_;
    capacity_ = kInline;
    length_ = 0;
    inline_[0] = 0;
}

// The division adds a whole step even at exact multiples: n 31 gives (32 / 32 + 1) * 32 = 64, so
// the terminator fits. length_ is left for the caller to set.
void VXString::GrowFor(uint32_t n) {
    uint32_t capacity = ((n + 1) / kInline + 1) * kInline;
    VXChar* block = new VXChar[capacity];
    if (data_ != inline_)
        delete[] data_;
    data_ = block;
    capacity_ = capacity;
}

VXString& VXString::Assign(const VXChar* text, uint32_t count) {
    // Tested before text is looked at, so a null text with count 0 simply empties the string.
    if (count == 0) {
        // An empty source returns a heap string to the inline buffer.
        ReturnToInline();
        return *this;
    }
    if (text >= data_ && text < data_ + capacity_) {
        // The source lies inside this string: copy it out before the buffer may change.
        VXString copy;
        copy.Assign(text, count);
        // copy has its own buffer, so this second call cannot take the same branch.
        return Assign(copy.data_, copy.length_);
    }
    if (capacity_ <= count)
        GrowFor(count);
    std::memcpy(data_, text, count * sizeof(VXChar));
    length_ = count;
    data_[length_] = 0;
    return *this;
}

VXString& VXString::Append(const VXChar* text, uint32_t count) {
    if (!text || count == 0)
        return *this;
    uint32_t total = length_ + count;
    // Strictly less, to leave room for the terminator: 30 + 2 characters do not fit a capacity of
    // 32, and the block becomes 64.
    if (total < capacity_) {
        std::memmove(data_ + length_, text, count * sizeof(VXChar));
    } else {
        // Build the grown block before releasing the old one, so a text that points into
        // this string stays readable while it is copied.
        uint32_t capacity = ((total + 1) / kInline + 1) * kInline;
        VXChar* block = new VXChar[capacity];
        std::memcpy(block, data_, length_ * sizeof(VXChar));
        std::memcpy(block + length_, text, count * sizeof(VXChar));
        if (data_ != inline_)
            delete[] data_;
        data_ = block;
        capacity_ = capacity;
    }
    length_ = total;
    data_[length_] = 0;
    return *this;
}

VXString& VXString::operator=(const VXString& other) {
    if (this == &other)
        return *this;
    if (other.length_ == 0) {
        // Assigning an empty string keeps the block, as assignment from a string never shrinks.
        length_ = 0;
        data_[0] = 0;
        return *this;
    }
    if (capacity_ <= other.length_)
        GrowFor(other.length_);
    std::memcpy(data_, other.data_, other.length_ * sizeof(VXChar));
    length_ = other.length_;
    data_[length_] = 0;
    return *this;
}

VXString& VXString::operator=(const VXChar* text) { return Assign(text, WideLength(text)); }

VXString& VXString::operator+=(const VXChar* text) { return Append(text, WideLength(text)); }

VXString VXString::Concat(const VXString& a, const VXString& b) {
    VXString result(a);
    result.Append(b.data_, b.length_);
    return result;
}

int VXString::Equals(const VXChar* text) const {
    if (!text)
        return 0;
    uint32_t n = WideLength(text);
    return n == length_ && std::memcmp(text, data_, n * sizeof(VXChar)) == 0 ? 1 : 0;
}

void VXString::Clear() { ReturnToInline(); }

uint32_t VXString::Delete(uint32_t start, uint32_t count) {
    if (start >= length_)
        return length_;
    // Compared by subtraction, because start + count could wrap for a large count.
    if (count > length_ - start)
        count = length_ - start;
    if (start == 0 && count == length_) {
        ReturnToInline();
        return 0;
    }
    std::memmove(data_ + start, data_ + start + count, (length_ - start - count) * sizeof(VXChar));
    length_ -= count;
    data_[length_] = 0;
    return length_;
}

int32_t VXString::Find(VXChar ch, uint32_t start) const {
    // A start at or past the end searches the whole string instead of failing.
    if (start >= length_)
        start = 0;
    for (uint32_t i = start; i < length_; ++i)
        if (data_[i] == ch)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t VXString::ReverseFind(VXChar ch) const {
    // i stays one above the tested index, since an unsigned counter could never drop below 0 to
    // end the loop.
    for (uint32_t i = length_; i > 0; --i)
        if (data_[i - 1] == ch)
            return static_cast<int32_t>(i - 1);
    return -1;
}

VXString VXString::Mid(uint32_t start, uint32_t count) const {
    VXString result;
    if (start < length_ && count > 0 && count <= length_ - start)
        result.Assign(data_ + start, count);
    return result;
}

VXString VXString::Right(uint32_t count) const {
    // Too large a count yields an empty string here, whereas Left returns the whole: on "abc",
    // Right(5) is empty and Left(5) is "abc".
    if (count > length_)
        return VXString();
    return Mid(length_ - count, count);
}

VXString VXString::Left(uint32_t count) const {
    return Mid(0, count < length_ ? count : length_);
}

int32_t VXString::FindString(const VXChar* text, uint32_t start) const {
    uint32_t n = WideLength(text);
    if (n == 0)
        return -1;
    if (start >= length_)
        start = 0;
    // The n <= length_ test keeps length_ - n from wrapping when text is longer than the string.
    for (uint32_t i = start; n <= length_ && i <= length_ - n; ++i)
        if (std::memcmp(data_ + i, text, n * sizeof(VXChar)) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// A null set matches nothing, so trimming with it changes nothing.
static bool InSet(VXChar ch, const VXChar* set) {
    for (; set && *set; ++set)
        if (*set == ch)
            return true;
    return false;
}

void VXString::TrimLeft(const VXChar* set) {
    uint32_t i = 0;
    while (i < length_ && InSet(data_[i], set))
        ++i;
    Delete(0, i);
}

void VXString::TrimRight(const VXChar* set) {
    uint32_t n = length_;
    while (n > 0 && InSet(data_[n - 1], set))
        --n;
    // With nothing to trim, n equals length_ and Delete returns at its range check.
    Delete(n, length_ - n);
}

void VXString::Format(const VXChar* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void VXString::FormatV(const VXChar* format, va_list args) {
    // Formatted into a separate buffer: an argument may point into this string.
    VXChar buffer[kFormatLimit + 1];
    uint32_t n = static_cast<uint32_t>(FormatWideV(buffer, kFormatLimit + 1, format, args));
    // Room is taken for the limit, not for n: GrowFor(256) gives 288 characters, so later calls
    // reuse the block until something returns the string to its inline buffer.
    if (capacity_ < kFormatLimit + 2)
        GrowFor(kFormatLimit + 1);
    std::memcpy(data_, buffer, n * sizeof(VXChar));
    length_ = n;
    data_[length_] = 0;
}
