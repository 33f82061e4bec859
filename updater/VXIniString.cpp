/*
 * Keeps text in one owned heap block and does the editing for the ini code, from line building to
 * trimming and searching. Assign and Append get room from Reserve, move the characters, then set
 * the length and write the terminator behind it. Once a block exists, the length therefore stays
 * below the capacity. Reserve frees the old block, so text that points into the string itself
 * takes a separate path.
 */
#include "updater/VXIniString.h"

#include "core/VXString.h"
#include "core/VXText.h"

#include <cstdarg>
#include <algorithm>
#include <cstring>

VXIniString& VXIniString::operator=(const VXIniString& other) {
    if (this != &other)
        Assign(other.View());
    return *this;
}

void VXIniString::Reserve(size_t n) {
    if (data_ && n < capacity_)
        return;
    // The result exceeds n, which leaves a place for the terminator: 15 gives 16, while 16 gives
    // 32.
    size_t capacity = (n + 16) & ~size_t(15);
    VXChar* block = new VXChar[capacity];
    if (length_)
        std::memcpy(block, data_, length_ * sizeof(VXChar));
    block[length_] = 0;
    delete[] data_;
    data_ = block;
    capacity_ = capacity;
}

void VXIniString::Assign(const VXChar* text) { Assign(std::u16string_view(text ? text : u"")); }

void VXIniString::Assign(std::u16string_view text) {
    if (data_ && text.data() >= data_ && text.data() < data_ + capacity_) {
        // The source lies inside this string: move it down in place.
        std::memmove(data_, text.data(), text.size() * sizeof(VXChar));
        length_ = text.size();
        data_[length_] = 0;
        return;
    }
    // With the length at zero, Reserve does not copy the old text that is about to be replaced.
    length_ = 0;
    Reserve(text.size());
    if (!text.empty())
        std::memcpy(data_, text.data(), text.size() * sizeof(VXChar));
    length_ = text.size();
    data_[length_] = 0;
}

void VXIniString::Append(const VXChar* text) { Append(std::u16string_view(text ? text : u"")); }

void VXIniString::Append(std::u16string_view text) {
    if (text.empty())
        return;
    if (data_ && text.data() >= data_ && text.data() < data_ + capacity_) {
        // Reserve could free the block that text points into, so the append works from a copy.
        VXIniString copy(text);
        Append(copy.View());
        return;
    }
    // Appending grows at least twofold, so a line read byte by byte costs linear time.
    if (!data_ || length_ + text.size() >= capacity_)
        Reserve(std::max(length_ + text.size(), capacity_ * 2));
    std::memcpy(data_ + length_, text.data(), text.size() * sizeof(VXChar));
    length_ += text.size();
    data_[length_] = 0;
}

void VXIniString::Append(VXChar ch) { Append(std::u16string_view(&ch, 1)); }

bool VXIniString::Equals(const VXChar* text) const {
    return text && View() == std::u16string_view(text);
}

ptrdiff_t VXIniString::FindEquals() const {
    size_t at = View().find(u'=');
    return at == std::u16string_view::npos ? -1 : ptrdiff_t(at);
}

ptrdiff_t VXIniString::IndexOf(std::u16string_view text) const {
    // A plain find would report an empty text at position 0.
    if (text.empty())
        return -1;
    size_t at = View().find(text);
    return at == std::u16string_view::npos ? -1 : ptrdiff_t(at);
}

VXIniString VXIniString::Mid(ptrdiff_t start, ptrdiff_t count) const {
    VXIniString result;
    // Comparing count with what remains avoids overflow in a sum. With length 5 and start 3, count
    // 2 fits and count 3 gives an empty result, not a shortened one.
    if (start >= 0 && size_t(start) < length_ && count >= 1 && size_t(count) <= length_ - size_t(start))
        result.Assign(View().substr(size_t(start), size_t(count)));
    return result;
}

void VXIniString::Delete(size_t start, size_t count) {
    // Also covers a string without a block, and TrimRight when it found nothing to cut.
    if (start >= length_)
        return;
    if (count > length_ - start)
        count = length_ - start;
    std::memmove(data_ + start, data_ + start + count, (length_ - start - count) * sizeof(VXChar));
    length_ -= count;
    data_[length_] = 0;
}

void VXIniString::TrimLeft(VXChar ch) {
    size_t n = 0;
    while (n < length_ && data_[n] == ch)
        ++n;
    Delete(0, n);
}

void VXIniString::TrimRight(VXChar ch) {
    size_t n = length_;
    while (n > 0 && data_[n - 1] == ch)
        --n;
    Delete(n, length_ - n);
}

VXIniString VXIniString::Format(const VXChar* format, ...) {
    VXChar buffer[kFormatLimit + 1];
    va_list args;
    va_start(args, format);
    FormatWideV(buffer, kFormatLimit + 1, format, args);
    va_end(args);
    return VXIniString(buffer);
}
