// The ini code's own string: UTF-16 text with a length and a capacity that grows to the needed
// length plus 16, rounded down to a multiple of 16. Sizes are size_t: a long line from the
// network must never wrap the capacity.
#pragma once

#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class VXIniString {
public:
    static constexpr size_t kFormatLimit = 63;

    VXIniString() = default;
    explicit VXIniString(const VXChar* text) { Assign(text); }
    explicit VXIniString(std::u16string_view text) { Assign(text); }
    VXIniString(const VXIniString& other) { Assign(other.View()); }
    VXIniString& operator=(const VXIniString& other);
    ~VXIniString() { delete[] data_; }

    // Room for at least n characters and a terminator; the text is kept.
    void Reserve(size_t n);
    void Assign(const VXChar* text);
    void Assign(std::u16string_view text);
    void Append(const VXChar* text);
    void Append(std::u16string_view text);
    void Append(VXChar ch);
    void Clear() { length_ = 0; if (data_) data_[0] = 0; }

    // Same length and same characters (case-sensitive); 0 for null.
    bool Equals(const VXChar* text) const;
    bool Equals(std::u16string_view text) const { return View() == text; }
    bool StartsWith(std::u16string_view text) const { return View().substr(0, text.size()) == text; }
    // Index of the first "=", -1 when absent.
    ptrdiff_t FindEquals() const;
    // First position where the whole text occurs, -1 when absent.
    ptrdiff_t IndexOf(std::u16string_view text) const;

    // Empty when start is outside the string, count < 1 or the range runs past the end.
    VXIniString Mid(ptrdiff_t start, ptrdiff_t count) const;
    VXIniString Left(ptrdiff_t count) const { return Mid(0, count); }
    VXIniString Right(ptrdiff_t count) const { return Mid(ptrdiff_t(length_) - count, count); }
    // Removes the range (clamped) and moves the rest down.
    void Delete(size_t start, size_t count);
    // Remove leading or trailing repeats of ch.
    void TrimLeft(VXChar ch);
    void TrimRight(VXChar ch);

    // printf-style text of at most 63 characters (FormatWide's conversions).
    static VXIniString Format(const VXChar* format, ...);

    size_t GetLength() const { return length_; }
    size_t GetCapacity() const { return capacity_; }
    const VXChar* GetBuffer() const { return data_ ? data_ : u""; }
    std::u16string_view View() const { return {GetBuffer(), length_}; }

private:
    VXChar* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
};
