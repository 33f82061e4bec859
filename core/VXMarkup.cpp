/*
 * Scans UTF-16 text from left to right while tracking double quotes, because a quoted ">" or ","
 * must not end a tag or an attribute. The end search finds a tag's body, the parser cuts it at
 * unquoted commas and stores each attribute by its key, and the run writer emits the short keys
 * that the parser reads back. Stripping and splitting share the end search but treat broken input
 * differently: one keeps it as text, the other refuses the line. Escaping is a separate layer of
 * small steps, run by one bounded copy routine.
 */
#include "core/VXMarkup.h"

#include "core/VXText.h"

#include <string>

namespace {

bool IsBlank(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

VXChar Fold(VXChar c) { return (c >= u'a' && c <= u'z') ? VXChar(c - u'a' + u'A') : c; }

// Accepts the one-letter key or the full name in any letter case. Only the key is folded in the
// short test, so shortName must be upper case. The closing size check rejects a longer key such as
// "Fonts".
bool KeyIs(std::u16string_view key, const char* longName, char shortName) {
    if (key.size() == 1 && Fold(key[0]) == VXChar(shortName))
        return true;
    size_t i = 0;
    for (; longName[i]; ++i) {
        if (i >= key.size() || Fold(key[i]) != Fold(VXChar(longName[i])))
            return false;
    }
    return i == key.size();
}

// The view points into the middle of a line and has no terminator of its own; the copy supplies
// the one ParseNumber needs.
int32_t Number(std::u16string_view value) {
    std::u16string copy(value);
    return ParseNumber(copy.c_str());
}

} // namespace

std::u16string VXMarkupValue(std::u16string_view value) {
    if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
        return std::u16string(value);
    std::u16string_view inner = value.substr(1, value.size() - 2);
    std::u16string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        // Skips the second quote of a pair, so an inner text of a""b becomes a"b.
        if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"')
            ++i;
    }
    return out;
}

std::u16string VXMarkupQuote(std::u16string_view text) {
    std::u16string out(1, u'"');
    for (VXChar c : text) {
        out.push_back(c);
        if (c == u'"')
            out.push_back(u'"');
    }
    out.push_back(u'"');
    return out;
}

namespace {

void ApplyAttribute(std::u16string_view attribute, VXMarkupTag* tag) {
    // Splits at the first "=", so the value may contain more of them. An attribute without one is
    // ignored.
    size_t eq = attribute.find(u'=');
    if (eq == std::u16string_view::npos)
        return;
    std::u16string_view key = Trim(attribute.substr(0, eq));
    std::u16string_view value = Trim(attribute.substr(eq + 1));
    if (KeyIs(key, "Font", 'F')) {
        tag->font = Number(value);
    } else if (KeyIs(key, "Color", 'C')) {
        // Red written as 0x00FF0000 is stored as 0x000000FF.
        tag->colour = VXMarkupSwapColour(static_cast<uint32_t>(Number(value)));
    } else if (KeyIs(key, "Underline", 'U')) {
        std::u16string_view v = value;
        bool yes = v.size() == 4 && Fold(v[0]) == u'T' && Fold(v[1]) == u'R' && Fold(v[2]) == u'U' && Fold(v[3]) == u'E';
        tag->underline = yes ? 1 : (Number(value) != 0 ? 1 : 0);
    } else if (KeyIs(key, "Text", 'T')) {
        tag->text = VXMarkupValue(value);
    } else if (KeyIs(key, "ScriptID", 'S')) {
        tag->scriptId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "ObjectID", 'O')) {
        tag->objectId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "ServerScriptID", 'V')) {
        tag->serverScriptId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "SessionID", 'N')) {
        tag->sessionId = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "Image", 'I')) {
        tag->image = static_cast<uint32_t>(Number(value));
    } else if (KeyIs(key, "Sender", 'E')) {
        tag->sender = VXMarkupValue(value);
        tag->hasSender = true;
    }
}

void AppendDecimal(std::u16string& out, int32_t value) {
    char digits[16];
    int n = 0;
    // Negated as unsigned because -2147483648 has no positive int32 counterpart; the magnitude
    // becomes 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Runs at least once, so 0 gives "0". Digits come out lowest first and are appended in reverse
    // below.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        out.push_back(u'-');
    while (n)
        out.push_back(VXChar(digits[--n]));
}

void AppendAscii(std::u16string& out, const char* text) {
    while (*text)
        out.push_back(VXChar(*text++));
}

// Shared walk of StripMarkup and StripMarkupWithStyle.
int Strip(VXChar* text, uint32_t* colour, int32_t* font) {
    if (!text)
        return 0;
    // This view reads the caller's buffer, so the result is collected in out and copied back only
    // after the walk ends.
    std::u16string_view all(text);
    std::u16string out;
    out.reserve(all.size());
    int anyText = 0;
    size_t i = 0;
    while (i < all.size()) {
        VXChar c = all[i];
        if (c == u'"') {
            size_t close = all.find(u'"', i + 1);
            // With no closing quote, the rest of the text is copied as it stands, and a "<" in it
            // starts no tag.
            size_t end = close == std::u16string_view::npos ? all.size() : close + 1;
            out.append(all.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == u'<') {
            size_t close = VXFindMarkupTagEnd(all, i);
            if (close == std::u16string_view::npos) {
                out.append(all.substr(i));
                break;
            }
            VXMarkupTag tag;
            VXParseMarkupTag(all.substr(i + 1, close - i - 1), &tag);
            // A tag without text vanishes and leaves colour and font alone, so they keep the
            // values of the last tag that had text.
            if (!tag.text.empty()) {
                out.append(tag.text);
                anyText = 1;
                if (colour)
                    *colour = tag.colour;
                if (font)
                    *font = tag.font;
            }
            i = close + 1;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    // A tag's text is never longer than the tag, so the result fits where the text was.
    out.copy(text, out.size());
    text[out.size()] = 0;
    return anyText;
}

// Each step appends its output for one source position and returns how many characters it
// consumed. The destination is written only after the source has been read, so both may be the
// same buffer.
template <class Step> int Transform(const VXChar* source, VXChar* destination, size_t size, Step step) {
    if (!source || !*source || !destination || size == 0)
        return 0;
    std::u16string out;
    for (size_t i = 0; source[i];)
        i += step(source + i, out);
    if (out.size() + 1 <= size) {
        out.copy(destination, out.size());
        destination[out.size()] = 0;
        return static_cast<int>(out.size());
    }
    // Cut, but never between the two characters of an escape pair.
    size_t keep = 0;
    size_t written = 0;
    for (size_t i = 0; source[i];) {
        std::u16string piece;
        i += step(source + i, piece);
        // Counts whole pieces plus the terminator. Escaping "a<b" into size 3: "a" needs 2 and
        // fits, the next pair needs 1 + 2 + 1 = 4, so "a" is kept and -1 returned.
        if (written + piece.size() + 1 > size)
            break;
        written += piece.size();
        keep = written;
    }
    out.copy(destination, keep);
    destination[keep] = 0;
    return -1;
}

// A backslash that would read as the start of an escape: before a bracket, an angle bracket
// (which becomes one), another backslash, or an "n" (a rich-text box's line break).
bool GuardsNext(VXChar next) {
    return next == u'[' || next == u']' || next == u'<' || next == u'>' || next == u'\\' || next == u'n';
}

size_t EscapeStep(const VXChar* p, std::u16string& out) {
    // Each character is judged by the one after it in the source, not in the output. A backslash
    // before "<" becomes two backslashes, then the bracket adds its own pair, and unescaping reads
    // the two pairs back separately.
    if (*p == u'<')
        out += u"\\[";
    else if (*p == u'>')
        out += u"\\]";
    else if (*p == u'\\' && GuardsNext(p[1]))
        out += u"\\\\";
    else
        out.push_back(*p);
    return 1;
}

size_t UnescapeStep(const VXChar* p, std::u16string& out) {
    // p[0] is not the terminator, so p[1] can be read: at worst it is the terminator, which forms
    // no pair.
    if (p[0] == u'\\' && VXIsEscapePair(p[1])) {
        out.push_back(VXEscapedCharacter(p[1]));
        return 2;
    }
    out.push_back(*p);
    return 1;
}

} // namespace

void VXParseMarkupTag(std::u16string_view body, VXMarkupTag* tag) {
    *tag = VXMarkupTag();
    size_t start = 0;
    bool quoted = false;
    // Runs one step past the last character so that the final attribute, which has no comma after
    // it, is applied too. The body C = 1, T = "a,b" gives two attributes, as the second comma is
    // quoted. When a key repeats, the later value replaces the earlier.
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] == u'"')
            quoted = !quoted;
        if (i == body.size() || (body[i] == u',' && !quoted)) {
            ApplyAttribute(body.substr(start, i - start), tag);
            start = i + 1;
        }
    }
}

size_t VXFindMarkupTagEnd(std::u16string_view text, size_t open) {
    bool quoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        // A doubled quote inside a value flips the state twice and so leaves it unchanged.
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == u'>' && !quoted)
            return i;
    }
    return std::u16string_view::npos;
}

// The pieces are views into line, so its characters must outlive them.
bool VXSplitMarkup(std::u16string_view line, std::vector<VXMarkupPiece>* pieces) {
    pieces->clear();
    // Start of the plain text not yet stored. A quoted stretch moves i but not this, so the quotes
    // stay inside the surrounding plain piece.
    size_t plainStart = 0;
    size_t i = 0;
    while (i < line.size()) {
        VXChar c = line[i];
        if (c == u'"') {
            size_t close = line.find(u'"', i + 1);
            if (close == std::u16string_view::npos) {
                pieces->clear();
                return false;
            }
            i = close + 1;
            continue;
        }
        if (c == u'<') {
            size_t close = VXFindMarkupTagEnd(line, i);
            if (close == std::u16string_view::npos) {
                pieces->clear();
                return false;
            }
            // Adjacent tags, or a tag at the start of the line, produce no empty plain piece.
            if (i > plainStart)
                pieces->push_back({false, line.substr(plainStart, i - plainStart)});
            pieces->push_back({true, line.substr(i + 1, close - i - 1)});
            i = close + 1;
            plainStart = i;
            continue;
        }
        ++i;
    }
    if (line.size() > plainStart)
        pieces->push_back({false, line.substr(plainStart)});
    return true;
}

void StripMarkup(VXChar* text) { Strip(text, nullptr, nullptr); }

int StripMarkupWithStyle(VXChar* text, uint32_t* colour, int32_t* font) { return Strip(text, colour, font); }

int EscapeMarkup(const VXChar* source, VXChar* destination, size_t size) {
    return Transform(source, destination, size, EscapeStep);
}

int UnescapeMarkup(const VXChar* source, VXChar* destination, size_t size) {
    return Transform(source, destination, size, UnescapeStep);
}

std::u16string VXUnescapeMarkup(std::u16string_view source) {
    std::u16string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        // The view need not be terminated, so 0 stands for the character after the last one; a
        // trailing backslash is then copied unchanged.
        const VXChar next = i + 1 < source.size() ? source[i + 1] : 0;
        if (source[i] == u'\\' && VXIsEscapePair(next)) {
            out.push_back(VXEscapedCharacter(next));
            ++i;
        } else {
            out.push_back(source[i]);
        }
    }
    return out;
}

std::u16string VXGuardBackslashes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // Tests the original text, not the output: two backslashes at the end become three, since
        // the last has nothing after it, and these unescape to two again.
        if (text[i] == u'\\' && i + 1 < text.size() && GuardsNext(text[i + 1]))
            out.push_back(u'\\');
    }
    return out;
}

std::u16string VXMarkupPlainText(std::u16string_view line) {
    std::u16string text(line);
    // Tags go before escapes are resolved; in the other order, an escaped bracket would turn into
    // "<" and be taken for a tag.
    StripMarkup(text.data());
    // Stripping shortens the text by writing an earlier terminator, and the string's length must
    // follow it.
    text.resize(std::char_traits<VXChar>::length(text.c_str()));
    return VXUnescapeMarkup(text);
}

std::u16string VXMarkupRunText(const VXMarkupTag& run) {
    std::u16string out = u"<";
    auto number = [&](const char* key, uint32_t value) {
        // Zero is left out because a parsed tag starts with zeros, so a missing field reads back
        // the same.
        if (!value)
            return;
        AppendAscii(out, key);
        // A value above 2147483647 is written as negative: 4294967295 becomes -1, which the
        // parser's cast to unsigned restores.
        AppendDecimal(out, static_cast<int32_t>(value));
        out.push_back(u',');
    };
    number("F = ", static_cast<uint32_t>(run.font));
    number("C = ", VXMarkupSwapColour(run.colour));
    number("U = ", static_cast<uint32_t>(run.underline));
    number("S = ", run.scriptId);
    number("O = ", run.objectId);
    number("V = ", run.serverScriptId);
    number("N = ", run.sessionId);
    if (!run.text.empty()) {
        out += u"T = ";
        out += VXMarkupQuote(run.text);
        out += u",";
    }
    if (run.hasSender && !run.sender.empty()) {
        out += u"E = ";
        out += VXMarkupQuote(run.sender);
        out += u",";
    }
    // Only a field leaves a comma at the end; a run with nothing to write becomes "<>".
    if (out.back() == u',')
        out.pop_back();
    out.push_back(u'>');
    return out;
}

VXResult VXWriteMarkupRun(const VXMarkupTag& run, VXChar* destination, size_t size) {
    if (!destination || size == 0)
        return VX_E_BAD_ARG;
    size_t used = 0;
    // Stops at size, so a destination without a terminator is never read beyond its end.
    while (used < size && destination[used])
        ++used;
    if (used == size)
        return VX_E_BAD_ARG; // not terminated within its size
    std::u16string tag = VXMarkupRunText(run);
    // Checked before anything is copied, so a refusal changes nothing. With 3 characters used, the
    // 9 of "<C = 255>" need a size of at least 13.
    if (used + tag.size() + 1 > size)
        return VX_E_RANGE;
    tag.copy(destination + used, tag.size());
    destination[used + tag.size()] = 0;
    return VX_OK;
}
