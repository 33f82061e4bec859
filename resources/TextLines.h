// Breaks a text into lines that fit a pixel width, measured with the client's fonts.
#pragma once

#include "core/VXPointerArray.h"
#include "core/VXString.h"

#include <cstdint>
#include <functional>

// Measures a line as it grows by one code unit at a time.
class TextLineMeasure {
public:
    virtual ~TextLineMeasure() = default;
    // Starts an empty line.
    virtual void Reset() = 0;
    // Adds one code unit; answers the width of every code unit added since Reset.
    virtual int32_t Add(VXChar code) = 0;
};

class TextLines {
public:
    // Measures a whole text (a fake font in tests).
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
    // The same with any measure; a whole-text measure is asked again for each grown line.
    int Wrap(const VXChar* text, int32_t width, const Measure& measure);
    int Wrap(const VXChar* text, int32_t width, TextLineMeasure& measure);

    const VXChar* GetLine(uint32_t line) const;
    uint32_t GetLineCount() const { return m_count; }
    void AddLine(const VXChar* text);
    // The same for the first `length` code units of text.
    void AddLine(const VXChar* text, uint32_t length);
    void Clear();

private:
    uint32_t m_count = 0;
    VXPointerArray m_lines; // owned VXString*
};
