/*
 * Formats, trims, parses, joins and compares terminated UTF-16 text, with small helpers for
 * directions, byte order and blit clipping beside it. FormatWide hands its arguments to
 * FormatWideV, which reads one conversion at a time into a Spec and gives it to an Emit function;
 * these push characters through one Sink, which drops what does not fit. The pointer forms of the
 * number parsers settle the null case and leave the reading to the templates in the header. No
 * function keeps state between calls.
 */
#include "core/VXText.h"

#include "core/VXString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounded writer: counts what fits, always leaves room for the terminator.
struct Sink {
    // Borrowed from the caller. Put never writes the terminator; FormatWideV sets it at index used
    // when it is done.
    VXChar* buffer;
    size_t size;
    size_t used = 0;
    void Put(VXChar c) {
        // With size 4 the test passes for used 0, 1 and 2, so three characters go in and index 3
        // stays free.
        if (used + 1 < size)
            buffer[used++] = c;
    }
    void Pad(VXChar c, int count) {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

struct Spec {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
    // -1 means not given, which differs from 0: %.0d prints no digit for the value 0. A negative
    // precision from "*" also counts as not given.
    int precision = -1;
};

void EmitText(Sink& out, const Spec& spec, const VXChar* wide, const char* narrow) {
    size_t n = 0;
    if (wide)
        while (wide[n] && (spec.precision < 0 || n < size_t(spec.precision)))
            ++n;
    else
        while (narrow[n] && (spec.precision < 0 || n < size_t(spec.precision)))
            ++n;
    // The width counts after the precision has cut the text: %5.2s of "abc" gives n = 2 and three
    // blanks.
    int pad = spec.width > int(n) ? spec.width - int(n) : 0;
    if (!spec.left)
        out.Pad(u' ', pad);
    // The step through unsigned char keeps a byte such as 0xE9 at U+00E9; a signed char would
    // extend it to 0xFFE9.
    for (size_t i = 0; i < n; ++i)
        out.Put(wide ? wide[i] : VXChar(static_cast<unsigned char>(narrow[i])));
    if (spec.left)
        out.Pad(u' ', pad);
}

void EmitInteger(Sink& out, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper,
                 const char* prefix) {
    // The longest case is 64 bits in base 8, 22 digits. They are stored lowest first and put out
    // from the end.
    char digits[32];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    // A precision of 0 drops the single digit of the value 0; a sign, prefix or padding still
    // comes out.
    if (spec.precision == 0 && n == 1 && digits[0] == '0')
        n = 0;
    int zeros = spec.precision > n ? spec.precision - n : 0;
    char sign = negative ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
    int prefixLen = prefix ? int(std::strlen(prefix)) : 0;
    int body = n + zeros + (sign ? 1 : 0) + prefixLen;
    int pad = spec.width > body ? spec.width - body : 0;
    // Zero padding turns the blanks into leading zeros, after sign and prefix: %+06d of 42 has a
    // body of 3, so three zeros are added and "+00042" results. A precision or the "-" flag
    // switches this off, as in C.
    if (spec.zero && !spec.left && spec.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left)
        out.Pad(u' ', pad);
    if (sign)
        out.Put(VXChar(sign));
    for (int i = 0; i < prefixLen; ++i)
        out.Put(VXChar(prefix[i]));
    out.Pad(u'0', zeros);
    while (n)
        out.Put(VXChar(digits[--n]));
    if (spec.left)
        out.Pad(u' ', pad);
}

// Fixed-point number through the C runtime's own rounding (never rewritten here); the digits are
// ASCII, so they widen one to one.
void EmitFixed(Sink& out, const Spec& spec, double value, bool upper) {
    // The longest format is "%", five flags, "*.*", the letter and the terminator: 11 characters.
    char format[16];
    int n = 0;
    format[n++] = '%';
    if (spec.left)
        format[n++] = '-';
    if (spec.zero)
        format[n++] = '0';
    if (spec.plus)
        format[n++] = '+';
    if (spec.space)
        format[n++] = ' ';
    if (spec.alt)
        format[n++] = '#';
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    format[n++] = upper ? 'F' : 'f';
    format[n] = 0;
    // At most 255 characters reach any of our buffers; wider numbers are cut like other text.
    char text[384];
    // These limits make every finite value fit in text: the largest double has 309 digits before
    // the point, and with sign, point and 60 decimals that is 371 characters.
    int width = spec.width < 300 ? spec.width : 300;
    int precision = spec.precision < 0 ? 6 : spec.precision < 60 ? spec.precision : 60;
    // The result is the length the full number would have, so the loop below also checks the
    // array's size.
    int length = std::snprintf(text, sizeof text, format, width, precision, value);
    if (length < 0)
        return;
    for (int i = 0; i < length && size_t(i) < sizeof text - 1; ++i)
        out.Put(VXChar(static_cast<unsigned char>(text[i])));
}

} // namespace

int FormatWideV(VXChar* buffer, size_t size, const VXChar* format, va_list args) {
    if (!buffer || size == 0)
        return 0;
    Sink out{buffer, size};
    if (!format) {
        // A null format still leaves a terminated, empty text.
        buffer[0] = 0;
        return 0;
    }
    for (const VXChar* p = format; *p; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'0')
                spec.zero = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alt = true;
            else
                break;
        }
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            // A negative width from "*" means left-aligned, as in C: -8 acts like "-" with width
            // 8.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                // The cap keeps the int from overflowing: the largest result is 99999 * 10 + 9 =
                // 999999. Further digits are skipped but still consumed, so they do not appear as
                // text.
                if (spec.width < 100000)
                    spec.width = spec.width * 10 + (*p - u'0');
                ++p;
            }
        }
        if (*p == u'.') {
            ++p;
            // A point without digits is a precision of 0, not a missing one.
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    if (spec.precision < 100000)
                        spec.precision = spec.precision * 10 + (*p - u'0');
                    ++p;
                }
            }
        }
        int longs = 0; // 0 int, 1 long, 2 long long, 3 size_t/intmax
        // Looked at by the s conversion alone, where it selects 8-bit text.
        bool half = false;
        for (;; ++p) {
            if (*p == u'l')
                ++longs;
            else if (*p == u'h')
                half = true;
            else if (*p == u'z' || *p == u'j' || *p == u't')
                longs = 3;
            else
                break;
        }
        VXChar conv = *p;
        // The format ended inside a conversion. This leaves the outer loop; going on would step p
        // past the terminator.
        if (conv == 0)
            break;
        switch (conv) {
        case u'd':
        case u'i': {
            // Each branch must read the type the caller passed, since va_arg with another size
            // would put the later arguments out of step.
            int64_t v = longs == 0 ? va_arg(args, int)
                        : longs == 1 ? va_arg(args, long)
                        : longs == 2 ? va_arg(args, long long)
                                     : static_cast<int64_t>(va_arg(args, intmax_t));
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // positive counterpart does not fit in int64_t.
            uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            EmitInteger(out, spec, magnitude, v < 0, 10, false, nullptr);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            uint64_t v = longs == 0 ? va_arg(args, unsigned)
                         : longs == 1 ? va_arg(args, unsigned long)
                         : longs == 2 ? va_arg(args, unsigned long long)
                                      : static_cast<uint64_t>(va_arg(args, uintmax_t));
            unsigned base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
            const char* prefix = nullptr;
            if (spec.alt && v != 0 && base == 16)
                prefix = conv == u'X' ? "0X" : "0x";
            else if (spec.alt && base == 8)
                prefix = "0";
            EmitInteger(out, spec, v, false, base, conv == u'X', prefix);
            break;
        }
        case u'p': {
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            // The prefix does not depend on the "#" flag, so a null pointer prints as 0x0.
            EmitInteger(out, spec, v, false, 16, false, "0x");
            break;
        }
        case u'c': {
            VXChar c = static_cast<VXChar>(va_arg(args, int));
            VXChar text[2] = {c, 0};
            Spec one = spec;
            // The precision is dropped, so %.0c still prints its character.
            one.precision = -1;
            // EmitText would take a zero character for an empty text, so it is put directly and
            // counts in the returned length.
            if (c == 0) {
                out.Pad(u' ', spec.left ? 0 : spec.width - 1);
                out.Put(0);
                break;
            }
            EmitText(out, one, text, nullptr);
            break;
        }
        case u's':
        case u'S': {
            if (conv == u'S' || half) {
                const char* s = va_arg(args, const char*);
                EmitText(out, spec, nullptr, s ? s : "(null)");
            } else {
                const VXChar* s = va_arg(args, const VXChar*);
                EmitText(out, spec, s ? s : u"(null)", nullptr);
            }
            break;
        }
        case u'f':
        case u'F':
            EmitFixed(out, spec, va_arg(args, double), conv == u'F');
            break;
        case u'%':
            out.Put(u'%');
            break;
        default:
            // Unknown conversion: shown as written.
            out.Put(u'%');
            out.Put(conv);
            break;
        }
    }
    // Put keeps used at size - 1 or below, so this index is inside the buffer even when output was
    // cut.
    buffer[out.used] = 0;
    return static_cast<int>(out.used);
}

int FormatWide(VXChar* buffer, size_t size, const VXChar* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatWideV(buffer, size, format, args);
    va_end(args);
    return n;
}

namespace {
bool IsTrimmed(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
} // namespace

void TrimLeft(VXChar* text) {
    if (!text)
        return;
    VXChar* p = text;
    // The terminator is not a trimmed character, so the scan stops there for a text of blanks
    // alone.
    while (IsTrimmed(*p))
        ++p;
    // Source and destination overlap, hence memmove; the extra 1 moves the terminator along.
    if (p != text)
        std::memmove(text, p, (WideLength(p) + 1) * sizeof(VXChar));
}

void TrimRight(VXChar* text) {
    if (!text)
        return;
    uint32_t n = WideLength(text);
    while (n > 0 && IsTrimmed(text[n - 1]))
        text[--n] = 0;
}

void TrimSpace(VXChar* text) {
    // Trimming the end first leaves TrimLeft fewer characters to move.
    TrimRight(text);
    TrimLeft(text);
}

// The explicit view selects the header's overload; passing the pointer on would call this function
// again.
int32_t ParseDecimal(const VXChar* text) { return text ? ParseDecimal(std::u16string_view(text)) : 0; }

int32_t ParseNumber(const VXChar* text) { return text ? ParseNumber(std::u16string_view(text)) : 0; }

bool ParseNumberChecked(const VXChar* text, int32_t* value) {
    // ReadNumber only ever clears the flag, so it has to start as true. A null text gives 0 and
    // true.
    bool fits = true;
    *value = text ? vxtext_detail::ReadNumber<true>(text, &fits) : 0;
    return fits;
}

VXChar* AppendWideString(VXChar* a, const VXChar* b) {
    uint32_t nb = WideLength(b);
    if (nb == 0)
        return a;
    uint32_t na = WideLength(a);
    // The length is summed in size_t so that two long texts cannot wrap it in 32 bits.
    VXChar* block = new VXChar[size_t(na) + nb + 1];
    if (na)
        std::memcpy(block, a, na * sizeof(VXChar));
    std::memcpy(block + na, b, nb * sizeof(VXChar));
    block[na + nb] = 0;
    // Freed after both copies, so b may point into a. The block must come from new[], as the ones
    // returned here do.
    delete[] a;
    return block;
}

void FreeWideString(VXChar* text) { delete[] text; }

int32_t DirectionTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Offsets turned by 22.5 degrees (946 and 392 are cos and sin of it in 1/1024 units),
    // computed in 64 bits so far-apart points cannot overflow.
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    int64_t a = 392 * dx + 946 * dy;
    int64_t b = 946 * dx - 392 * dy;
    int64_t absA = a < 0 ? -a : a, absB = b < 0 ? -b : b;
    // The sector from three comparisons by table: on scattered points the branches of the
    // plain decision tree mispredicted about once a call.
    static constexpr int8_t kSector[8] = {
        2, 5, // b <= 0, |B| >= |A|: a < 0, a >= 0
        6, 1, // b <= 0, |B| < |A|
        4, 3, // b > 0, |B| >= |A|
        0, 7, // b > 0, |B| < |A|
    };
    // Three yes-or-no answers form the table index. For a point straight to the right, dx = 10 and
    // dy = 0 give a = 3920 and b = 9460, so the index is 4 + 0 + 1 = 5 and the result 3. Equal
    // points give index 1 and so direction 5.
    const unsigned index = unsigned(b > 0) * 4 + unsigned(absB < absA) * 2 + unsigned(a >= 0);
    return kSector[index];
}

int32_t OppositeDirection(int32_t direction) {
    if (direction < 0 || direction > 7)
        return 0;
    // Opposite codes are paired so that they differ in the lowest bit alone: 0 and 1, 2 and 3, 4
    // and 5, 6 and 7. Reordering the codes would break this.
    return direction ^ 1;
}

void ByteSwap32(void* fourBytes) {
    // Swapping single bytes puts no alignment demand on the pointer: 11 22 33 44 becomes 44 33 22
    // 11.
    auto* b = static_cast<unsigned char*>(fourBytes);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

// rect, x and y are changed in place, also on some paths that return 0, so callers should not
// reuse them as the original request.
int ClipBlitRect(const VXSize* source, const VXSize* target, VXRect* rect, int32_t* x, int32_t* y) {
    if (!rect || !x || !y)
        return 0;
    if (rect->left < 0)
        rect->left = 0;
    if (rect->top < 0)
        rect->top = 0;
    if (source) {
        if (rect->right > source->width)
            rect->right = source->width;
        if (rect->bottom > source->height)
            rect->bottom = source->height;
    }
    if (!source || !target)
        return 0;
    int64_t w = int64_t(rect->right) - rect->left, h = int64_t(rect->bottom) - rect->top;
    // Rejects what lies wholly outside before any edge is moved. What passes has left - *x at most
    // right, so the subtractions below cannot overflow.
    if (w + *x < 0 || h + *y < 0 || *x > target->width || *y > target->height)
        return 0;
    // The part left of the target is cut from the source: at x = -30 a rect from 0 to 100 becomes
    // 30 to 100, drawn at 0.
    if (*x < 0) {
        rect->left -= *x;
        *x = 0;
    }
    if (*y < 0) {
        rect->top -= *y;
        *y = 0;
    }
    // Measured after the left cut, with the new x and width. At x = 600 a width of 100 on a target
    // of 640 exceeds by 60, so right drops from 100 to 40.
    int64_t excess = int64_t(*x) + (int64_t(rect->right) - rect->left) - target->width;
    if (excess > 0)
        rect->right = static_cast<int32_t>(rect->right - excess);
    excess = int64_t(*y) + (int64_t(rect->bottom) - rect->top) - target->height;
    if (excess > 0)
        rect->bottom = static_cast<int32_t>(rect->bottom - excess);
    // Catches empty rects and those that merely touch an edge, which the first test lets through.
    return rect->right > rect->left && rect->bottom > rect->top ? 1 : 0;
}

void QueryMemoryPressure(uint32_t* level) {
    if (level)
        *level = 0;
}

int CompareNoCase(const VXChar* a, const VXChar* b) {
    // Null sorts before every text, the empty one included, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        VXChar x = *a, y = *b;
        // Folding goes to lower case, which decides the order of the characters between "Z" and
        // "a": "_" sorts before every letter.
        if (x >= u'A' && x <= u'Z')
            x = VXChar(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = VXChar(y - u'A' + u'a');
        if (x != y)
            return x < y ? -1 : 1;
        // Both units are equal here, so one zero means both texts ended. A text that is the start
        // of the other sorts first, as its terminator is the smaller unit.
        if (!x)
            return 0;
    }
}
