// Drawing operations with arbitrary rectangles, positions, flags and effect values on small
// surfaces: nothing may be read or written outside a buffer (AddressSanitizer), and nothing
// outside a non-empty clip rectangle may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "gfx/CGfxSurface.h"

namespace {

// Runs a byte-driven series of drawing calls on three small surfaces and compares the destination
// before and after each one. Reader turns input bytes into coordinates, words and rectangles, and
// gives zeros once the bytes run out, so a round cut short still completes. Logical copies a
// surface in row order for the comparison. The surfaces persist across rounds, so later operations
// work on what earlier ones drew.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    // Bytes 0 to 255 become -64 to 191, which reaches past both sides of surfaces at most 40
    // pixels wide or high.
    int32_t Coord() { return static_cast<int32_t>(Byte()) - 64; }
    uint32_t Word() { return Byte() | (Byte() << 8) | (static_cast<uint32_t>(Byte()) << 16) | (static_cast<uint32_t>(Byte()) << 24); }
    VXRect Rect() { return {Coord(), Coord(), Coord(), Coord()}; }
};

// Addresses pixels through the origin and both steps, so the result runs by row and column
// whatever way the buffer is laid out.
std::vector<uint16_t> Logical(CGfxSurface& s) {
    std::vector<uint16_t> v;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x)
            v.push_back(s.GetPixels()[s.GetOrigin() + static_cast<ptrdiff_t>(x) * s.GetXStep() + static_cast<ptrdiff_t>(y) * s.GetYStep()]);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t setup = in.Byte();
    CGfxContext context;
    CGfxNullPresenter presenter((setup & 1) ? GFX_FORMAT_555 : GFX_FORMAT_565);
    CGfxDisplay display(&context);
    if (display.OpenDisplay(0, &presenter, 16, 16, 0, 0, 0, 0) != GFX_OK) return 0;
    static const uint32_t kModes[] = {1, 2, 4, 8};
    display.SetDisplayMode(kModes[(setup >> 1) & 3]);
    CGfxSurface a(&context), b(&context), c(&context);
    a.CreateSurface(0, 1 + in.Byte() % 40, 1 + in.Byte() % 40);
    b.CreateSurface(0, 1 + in.Byte() % 40, 1 + in.Byte() % 40);
    c.CreateSurface(0, 1 + in.Byte() % 40, 1 + in.Byte() % 40);
    for (CGfxSurface* s : {&a, &b, &c}) {
        uint16_t* p = s->GetPixels();
        // A fixed pattern that differs between neighbouring pixels: index 0 gets 0 and index 1
        // gets 28403.
        for (size_t i = 0; i < s->GetBufferSize() / 2; ++i) p[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
        s->SetColorKey(in.Word() & 0xFFFFFF);
    }
    // Ends because the clip rectangle alone takes up to four bytes each round.
    while (in.n) {
        const VXRect clip = in.Rect();
        a.SetClipRect(&clip);
        const auto before = Logical(a);
        const uint8_t op = in.Byte();
        CGfxBltFx fx;
        // An odd selector byte gives a small value of 0 to 255, an even one a full 32-bit word.
        for (auto& v : fx.value) v = (in.Byte() & 1) ? in.Byte() : in.Word();
        const uint32_t flags = in.Word() & 0x7FF;
        VXRect r1 = in.Rect(), r2 = in.Rect();
        const int32_t x = in.Coord(), y = in.Coord();
        // Bits of op act apart from the operation number: 0x8D gives 5, a Blt, with r1 set, the
        // source rectangle null and the surface as its own source.
        CGfxSurface* src = (op & 0x80) ? &a : &b;
        switch (op % 8) {
        case 0: a.DrawLine(x, y, in.Coord(), in.Coord(), in.Word(), flags & 3, &fx); break;
        case 1: a.DrawRect((op & 8) ? &r1 : nullptr, in.Word(), flags & 1, &fx); break;
        case 2: a.FillRect((op & 8) ? &r1 : nullptr, in.Word(), flags & 1, &fx); break;
        case 3: a.BltFast(x, y, src, (op & 8) ? &r1 : nullptr, flags, &fx); break;
        case 4: a.AlphaBltFast(x, y, src, (op & 8) ? &r1 : nullptr, &c, (op & 16) ? &r2 : nullptr, flags & 1, &fx); break;
        case 5: a.Blt((op & 8) ? &r1 : nullptr, src, (op & 16) ? &r2 : nullptr, flags, &fx); break;
        case 6: a.SetPixel(x, y, in.Word()); break;
        default: a.Blt((op & 8) ? &r1 : nullptr, (op & 16) ? nullptr : src, nullptr, flags | 0x700, &fx); break;
        }
        const auto after = Logical(a);
        // Empty or inverted clips are left out of the comparison. The right and bottom edges count
        // as outside.
        if (clip.right > clip.left && clip.bottom > clip.top) {
            for (int32_t py = 0; py < a.GetHeight(); ++py)
                for (int32_t px = 0; px < a.GetWidth(); ++px) {
                    const bool inside = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                    const size_t i = static_cast<size_t>(py) * a.GetWidth() + px;
                    if (!inside && before[i] != after[i]) std::abort();
                }
        }
    }
    return 0;
}
