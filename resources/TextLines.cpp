#include "resources/TextLines.h"

#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"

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

const VXChar* TextLines::GetLine(uint32_t line) const {
    if (line >= m_count || line >= m_lines.GetCount())
        return nullptr;
    return m_lines.PointerAt<VXString>(line)->GetBuffer();
}

int TextLines::Wrap(const VXChar* text, int32_t font, int32_t width) {
    VXFontManager* fonts = VXClientGetFontManager();
    return Wrap(text, width, [fonts, font](const VXChar* t) { return fonts ? fonts->GetTextWidth(t, font) : 0; });
}

int TextLines::Wrap(const VXChar* text, int32_t width, const Measure& measure) {
    Clear();
    if (!text || width <= 0)
        return 0;
    int result = 1;
    VXString working;
    for (const VXChar* p = text; *p; ++p) {
        VXChar next[2] = {*p, 0};
        working += next;
        if (measure(working.GetBuffer()) <= width)
            continue;
        // Too wide: break at the last blank; a blank that itself overflows is the break.
        int32_t blank = -1;
        for (uint32_t i = working.GetLength(); i > 0; --i)
            if (working.GetAt(i - 1) == u' ') {
                blank = static_cast<int32_t>(i - 1);
                break;
            }
        if (blank >= 0) {
            VXString line = working.Mid(0, uint32_t(blank));
            AddLine(line.GetBuffer());
            uint32_t rest = working.GetLength() - uint32_t(blank) - 1;
            working = working.Mid(uint32_t(blank) + 1, rest);
            // The carried-over part may itself be too wide for one line.
            if (working.GetLength() == 0 || measure(working.GetBuffer()) <= width)
                continue;
        }
        // No blank: cut the word into pieces that fit, character by character.
        result = 0;
        VXString piece;
        for (uint32_t i = 0; i < working.GetLength(); ++i) {
            VXChar c[2] = {working.GetAt(i), 0};
            VXString candidate = piece;
            candidate += c;
            if (measure(candidate.GetBuffer()) > width) {
                if (piece.GetLength() == 0) {
                    // A character that alone is too wide ends the cutting; it stands on its own.
                    AddLine(candidate.GetBuffer());
                    piece.Clear();
                    continue;
                }
                AddLine(piece.GetBuffer());
                piece = c;
            } else {
                piece = candidate;
            }
        }
        working = piece;
    }
    if (working.GetLength())
        AddLine(working.GetBuffer());
    m_count = m_lines.GetCount();
    return result;
}
