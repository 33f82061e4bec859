// The program's string value: UTF-16 code units with a 32-character inline buffer, growing on
// the heap in multiples of 32 characters. Always terminated; copied by value.
#pragma once

#include "core/VXTypes.h"

#include <cstdarg>
#include <cstdint>
#include <string_view>

class VXString {
public:
    static constexpr uint32_t kInline = 32;
    static constexpr uint32_t kFormatLimit = 255;

    VXString();
    VXString(const VXString& other);
    VXString(const VXChar* text);
    VXString(std::u16string_view text);
    ~VXString();

    VXString& operator=(const VXString& other);
    VXString& operator=(const VXChar* text);
    VXString& operator+=(const VXChar* text);
    VXString& operator+=(const VXString& text) { return Append(text.data_, text.length_); }

    static VXString Concat(const VXString& a, const VXString& b);

    int Equals(const VXChar* text) const;
    int Differs(const VXChar* text) const { return Equals(text) ? 0 : 1; }
    bool operator==(const VXString& other) const { return Equals(other.data_) != 0; }
    bool operator==(const VXChar* text) const { return Equals(text) != 0; }

    uint32_t GetLength() const { return length_; }
    uint32_t GetCapacity() const { return capacity_; }
    bool IsInline() const { return data_ == inline_; }
    void Clear();
    // The caller keeps the index below the length.
    VXChar GetAt(uint32_t index) const { return data_[index]; }
    const VXChar* GetBuffer() const { return data_; }
    VXChar* GetBuffer() { return data_; }
    std::u16string_view View() const { return {data_, length_}; }

    // Removes count characters at start (clamped to the string); returns the new length.
    uint32_t Delete(uint32_t start, uint32_t count);
    int32_t Find(VXChar ch, uint32_t start = 0) const;
    int32_t ReverseFind(VXChar ch) const;
    // Empty unless start < length, count > 0 and count <= length - start.
    VXString Mid(uint32_t start, uint32_t count) const;
    VXString Right(uint32_t count) const;
    // The first count characters (the whole string when count reaches its length).
    VXString Left(uint32_t count) const;
    // Index of text from start (a start at or beyond the length searches from 0); -1 when absent.
    int32_t FindString(const VXChar* text, uint32_t start = 0) const;
    int32_t ReverseFindBackslash() const { return ReverseFind(u'\\'); }
    // Remove leading or trailing characters that occur in set.
    void TrimLeft(const VXChar* set);
    void TrimRight(const VXChar* set);

    // printf-style output of at most 255 characters (see FormatWide for the conversions).
    void Format(const VXChar* format, ...);
    void FormatV(const VXChar* format, va_list args);

private:
    VXString& Assign(const VXChar* text, uint32_t count);
    VXString& Append(const VXChar* text, uint32_t count);
    // Takes a block of at least n + 1 characters; the old contents are not kept.
    void GrowFor(uint32_t n);
    void ReturnToInline();

    VXChar inline_[kInline];
    uint32_t length_;
    uint32_t capacity_;
    VXChar* data_;
};

// now - start in unsigned 32-bit arithmetic: tick counts wrap.
inline uint32_t ElapsedTicks(uint32_t start, uint32_t now) { return now - start; }

// Length of a terminated UTF-16 text (0 for null).
uint32_t WideLength(const VXChar* text);
