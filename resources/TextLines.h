// Breaks a text into lines that fit a pixel width, measured with the client's fonts.
#pragma once

#include "core/VXPointerArray.h"
#include "core/VXString.h"

#include <cstdint>
#include <functional>

class TextLines {
public:
    using Measure = std::function<int32_t(const VXChar* text)>;

    TextLines() = default;
    // An empty list, then Wrap.
    TextLines(const VXChar* text, int32_t font, int32_t width);
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // Measures with the client font manager's font. 1 when every break fell at a blank; 0 when
    // a word had to be cut, or for a null text or width 0.
    int Wrap(const VXChar* text, int32_t font, int32_t width);
    // The same with any measure (a fake font in tests).
    int Wrap(const VXChar* text, int32_t width, const Measure& measure);

    const VXChar* GetLine(uint32_t line) const;
    uint32_t GetLineCount() const { return m_count; }
    void AddLine(const VXChar* text);
    void Clear();

private:
    uint32_t m_count = 0;
    VXPointerArray m_lines; // owned VXString*
};
