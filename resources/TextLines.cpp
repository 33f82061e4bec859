#include "resources/TextLines.h"

#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXTTFont.h"

#include <string>

TextLines::TextLines(const VXChar* text, int32_t font, int32_t width) { Wrap(text, font, width); }

TextLines::~TextLines() { Clear(); }

void TextLines::Clear() {
    for (uint32_t i = 0; i < m_lines.GetCount(); ++i)
        delete m_lines.PointerAt<VXString>(i);
    // Keeps the capacity: remove from the end so the storage is not shrunk on the way.
    while (m_lines.GetCount())
        m_lines.RemoveAt(m_lines.GetCount() - 1);
    m_count = 0;
}

void TextLines::AddLine(const VXChar* text) {
    if (!text || !*text)
        return;
    m_lines.Append(new VXString(text));
    m_count = m_lines.GetCount();
}

void TextLines::AddLine(const VXChar* text, uint32_t length) {
    if (!text || length == 0)
        return;
    m_lines.Append(new VXString(std::u16string_view(text, length)));
    m_count = m_lines.GetCount();
}

const VXChar* TextLines::GetLine(uint32_t line) const {
    if (line >= m_count || line >= m_lines.GetCount())
        return nullptr;
    return m_lines.PointerAt<VXString>(line)->GetBuffer();
}

namespace {

// A font of the client's font manager, measured glyph by glyph; an empty slot measures 0.
class FontMeasure : public TextLineMeasure {
public:
    explicit FontMeasure(VXTTFont* font) : m_font(font) {}
    void Reset() override { m_run = VXTextRun(); }
    int32_t Add(VXChar code) override {
        if (!m_font)
            return 0;
        m_font->MeasureNext(m_run, code);
        return m_run.Width();
    }

private:
    VXTTFont* m_font;
    VXTextRun m_run;
};

// A measure of whole texts, asked for the line so far after each code unit.
class WholeMeasure : public TextLineMeasure {
public:
    explicit WholeMeasure(const TextLines::Measure& measure) : m_measure(measure) {}
    void Reset() override { m_line.clear(); }
    int32_t Add(VXChar code) override {
        m_line.push_back(code);
        return m_measure ? m_measure(m_line.c_str()) : 0;
    }

private:
    const TextLines::Measure& m_measure;
    std::u16string m_line;
};

} // namespace

int TextLines::Wrap(const VXChar* text, int32_t font, int32_t width) {
    VXFontManager* fonts = VXClientGetFontManager();
    FontMeasure measure(fonts ? fonts->GetFont(font) : nullptr);
    return Wrap(text, width, measure);
}

int TextLines::Wrap(const VXChar* text, int32_t width, const Measure& measure) {
    WholeMeasure whole(measure);
    return Wrap(text, width, whole);
}

// The working line is always a piece of the text, [start, i]; it grows by one code unit a step
// and the measure follows it, so each code unit is measured about once rather than once for
// every later code unit of its line.
int TextLines::Wrap(const VXChar* text, int32_t width, TextLineMeasure& measure) {
    Clear();
    if (!text || width <= 0)
        return 0;
    constexpr size_t kNone = size_t(-1);
    int result = 1;
    size_t start = 0;
    size_t lastBlank = kNone; // the last blank of the working line
    measure.Reset();
    size_t i = 0;
    for (; text[i]; ++i) {
        const bool blank = text[i] == u' ';
        if (measure.Add(text[i]) <= width) {
            if (blank)
                lastBlank = i;
            continue;
        }
        const size_t end = i + 1;
        // Too wide: break at the last blank; a blank that itself overflows is the break.
        const size_t breakAt = blank ? i : lastBlank;
        lastBlank = kNone; // what follows the break, or a cut word, holds no blank
        if (breakAt != kNone) {
            AddLine(text + start, uint32_t(breakAt - start));
            start = breakAt + 1;
            measure.Reset();
            int32_t rest = 0;
            for (size_t k = start; k < end; ++k)
                rest = measure.Add(text[k]);
            // The carried-over part may itself be too wide for one line.
            if (start == end || rest <= width)
                continue;
        }
        // No blank: cut the word into pieces that fit, character by character.
        result = 0;
        size_t piece = start;
        measure.Reset();
        for (size_t k = start; k < end; ++k) {
            if (measure.Add(text[k]) <= width)
                continue;
            measure.Reset();
            if (k == piece) {
                // A character that alone is too wide ends the cutting; it stands on its own.
                AddLine(text + k, 1);
                piece = k + 1;
                continue;
            }
            AddLine(text + piece, uint32_t(k - piece));
            piece = k;
            measure.Add(text[k]);
        }
        start = piece; // the measure holds [piece, end)
    }
    if (i > start)
        AddLine(text + start, uint32_t(i - start));
    m_count = m_lines.GetCount();
    return result;
}
