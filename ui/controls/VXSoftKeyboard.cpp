/*
 * Turns pointer taps inside its rectangle into characters and draws the keys that take them.
 * BuildKeys fills one table of keys in keyboard coordinates, which Draw and the pointer handling
 * read; until it has run there is no key to hit or label. AttachToEdit sets the rectangle whose
 * corner links table and surface coordinates. HandleMessage keeps pressed, hot, caps and shift
 * from one event to the next, and Draw shows the last three as highlights.
 */
#include "ui/controls/VXSoftKeyboard.h"

#include "core/VXEvent.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXEditControl.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kHotColour = 0xDCC0C0;
constexpr uint32_t kOutlineColour = 0xFFFFFF;
constexpr uint32_t kLabelColour = 0xFFFFFF;
constexpr int32_t kKey = 20;
constexpr int32_t kGap = 3; // between the editor and the keyboard

// Both strings are read with one index and only plain is tested for its end, so they need the same
// length.
struct Row {
    int32_t top;
    int32_t x;              // left of the first key
    const char16_t* plain;  // 20-pixel keys from x on
    const char16_t* upper;
};

// The 20-pixel character keys of each row; the wide keys are added around them.
constexpr Row kRows[] = {
    {0, 0, u"1234567890-", u"!@#$%^&*()_"},
    {20, 0, u"qwertyuiop[]", u"QWERTYUIOP{}"},
    {40, 0, u"asdfghjkl'", u"ASDFGHJKL\""},
    {60, 40, u"zxcvbnm;,.", u"ZXCVBNM:<>"},
};

} // namespace

VXSoftKeyboard::VXSoftKeyboard() {
    // The keyboard keeps its size whatever its background measures.
    autoResize = 0;
}

VXSoftKeyboard::~VXSoftKeyboard() = default;

VXResult VXSoftKeyboard::BuildKeys() {
    // The rows give 12, 12, 11 and 11 keys and the bottom row 4, 50 in all, so record 50 keeps its
    // zeros. The add helper does not check n: a table of more than 51 keys needs a larger
    // VX_SOFT_KEY_COUNT.
    keys.reset(new (std::nothrow) VXSoftKey[VX_SOFT_KEY_COUNT]());
    if (!keys)
        return VX_E_OUT_OF_MEMORY;
    uint32_t n = 0;
    auto add = [&](uint16_t c, uint16_t s, int32_t l, int32_t t, int32_t r, int32_t b) {
        keys[n++] = VXSoftKey{c, s, l, t, r, b};
    };
    for (const Row& row : kRows) {
        // Caps fills the 40 pixels that this row's x leaves free on the left.
        if (row.top == 60)
            add(VX_SOFT_KEY_CAPS, VX_SOFT_KEY_CAPS, 0, 60, 40, 80);
        int32_t x = row.x;
        for (size_t i = 0; row.plain[i]; ++i, x += kKey)
            add(row.plain[i], row.upper[i], x, row.top, x + kKey, row.top + kKey);
        if (row.top == 0)
            add(8, 8, 220, 0, 240, 20);
        else if (row.top == 40)
            add(13, 13, 200, 40, 240, 60);
    }
    // Both codes of a key must be non-zero, or KeyLabel leaves it blank and a tap on it does
    // nothing. Keys that caps and shift must not change carry the same code twice.
    add(VX_SOFT_KEY_SHIFT, VX_SOFT_KEY_SHIFT, 0, 80, 40, 100);
    add(32, 32, 40, 80, 200, 100);
    add(u'\\', u'|', 200, 80, 220, 100);
    add(u'/', u'?', 220, 80, 240, 100);
    return VX_OK;
}

void VXSoftKeyboard::AttachToEdit(VXUIObject* edit) {
    auto* editor = dynamic_cast<VXEditControl*>(edit);
    if (!editor || !editor->active) {
        flags &= static_cast<uint16_t>(~(VX_UI_ENABLED | VX_UI_VISIBLE));
        attached = nullptr;
        // Forgetting the key here means that a tap begun before the detach posts nothing when it
        // is released.
        pressed = hot = nullptr;
        return;
    }
    attached = edit;
    // A surface already set is kept. With none on either side the editor stays attached, but the
    // rectangle is not changed.
    if (!surface)
        surface = editor->surface;
    if (!surface)
        return;
    // A child editor's own rectangle is relative to its parent: place by where it is drawn.
    VXUIRect at = editor->ScreenRect();
    int32_t surfaceWidth = surface->GetWidth(), surfaceHeight = surface->GetHeight();
    VXUIRect rect;
    // Rectangles include their last pixel, hence the +1 and -1. On a surface 600 high, an editor
    // from 500 to 520 leaves 80 rows below, too few for 100, so the keyboard goes above at 398 to
    // 497. If that would start above the surface, it is centred vertically at 250 to 349, even
    // over the editor.
    if (surfaceHeight - at.bottom <= height) {
        rect.bottom = at.top - kGap;
        rect.top = rect.bottom - height + 1;
        if (rect.top < 0) {
            rect.top = (surfaceHeight - height) / 2;
            rect.bottom = rect.top + height - 1;
        }
    } else {
        rect.top = at.bottom + kGap;
        rect.bottom = rect.top + height - 1;
    }
    // A surface 800 wide gives 280 to 519; one narrower than the keyboard starts it at 0 and lets
    // the right side run over.
    rect.left = std::max((surfaceWidth - width) / 2, 0);
    rect.right = rect.left + width - 1;
    SetRect(rect);
}

int32_t VXSoftKeyboard::KeyAt(int32_t x, int32_t y) const {
    if (!keys)
        return -1;
    for (uint32_t i = 0; i < VX_SOFT_KEY_COUNT; ++i) {
        const VXSoftKey& k = keys[i];
        if (VXRectContains({k.left, k.top, k.right, k.bottom}, x, y))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// GetKey turns the -1 of a miss into null, so callers need only a null test.
const VXSoftKey* VXSoftKeyboard::KeyUnder(int32_t x, int32_t y) const { return GetKey(KeyAt(x - left, y - top)); }

// The result can point into the caller's buffer, so it must not be used after that buffer is gone.
const VXChar* VXSoftKeyboard::KeyLabel(const VXSoftKey* key, VXChar buffer[2]) const {
    buffer[0] = buffer[1] = 0;
    if (!key || key->character == 0 || key->shifted == 0)
        return buffer;
    switch (key->character) {
    case 8:
        return u"<-";
    case 9:
        return u"TAB";
    case 13:
        return u"Enter";
    case VX_SOFT_KEY_SHIFT:
        return u"Shift";
    case VX_SOFT_KEY_CAPS:
        return u"CAP";
    case 32:
        return u"Space";
    default:
        buffer[0] = KeyChar(key);
        return buffer;
    }
}

uint16_t VXSoftKeyboard::KeyChar(const VXSoftKey* key) const {
    if (!key || key->character == 0)
        return 32;
    // With caps and shift both on, q stays q. Caps acts on digits and signs too: with caps alone,
    // 1 gives an exclamation mark.
    return (caps != 0) != (shift != 0) ? key->shifted : key->character;
}

int VXSoftKeyboard::HandleMessage(VXUserEvent* event) {
    if (!event)
        return 0;
    uint32_t code = event->code;
    if (code != VX_INPUT_POINTER_DOWN && code != VX_INPUT_POINTER_UP && code != VX_INPUT_POINTER_MOVE)
        return 0;
    if (!HitTest(event->x, event->y)) {
        // Leaving the keyboard takes the highlight along; a release out there ends the tap, so a
        // later release on the keyboard cannot post a stale key.
        hot = nullptr;
        if (code == VX_INPUT_POINTER_UP)
            pressed = nullptr;
        return 0;
    }
    const VXSoftKey* under = KeyUnder(event->x, event->y);
    // Taken before the branches below change pressed, so it describes the key on which the tap
    // began.
    bool live = pressed && pressed->character && pressed->shifted;
    if (code == VX_INPUT_POINTER_DOWN) {
        pressed = hot = under;
    } else if (code == VX_INPUT_POINTER_MOVE) {
        // Sliding off the key clears the highlight and sliding back restores it; pressed itself
        // stays, so the tap can still be completed.
        if (live)
            hot = under == pressed ? pressed : nullptr;
    } else {
        // Once the last move has left the key, hot is null and the release posts nothing.
        if (live && pressed == hot) {
            if (pressed->character == VX_SOFT_KEY_SHIFT) {
                shift = !shift;
            } else if (pressed->character == VX_SOFT_KEY_CAPS) {
                caps = !caps;
            } else {
                uint16_t c = KeyChar(pressed);
                // Shift serves one key and is cleared only after c is worked out: shift, q, q
                // gives Q and then q. Caps stays on until it is tapped again.
                shift = 0;
                auto* input = new (std::nothrow) VXUserEvent(VX_INPUT_KEY_UP, 0, 0, c);
                auto* posted = input ? new (std::nothrow) VXEvent(VX_EVENT_INPUT, 0, input) : nullptr;
                // If the outer event could not be allocated, the input event has no holder and is
                // freed here; the tap is then lost.
                if (posted)
                    VXGetControlServices().PostEvent(posted);
                else
                    delete input;
            }
        }
        pressed = hot = nullptr;
    }
    return 1;
}

VXResult VXSoftKeyboard::Draw() {
    if (!IsVisible() || !surface)
        return VX_OK;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    int32_t textHeight = fonts ? fonts->GetHeight(fontIndex) : 0;
    if (textHeight <= 0)
        textHeight = 16;
    // Set once: a background that does not load is not asked for again on every frame.
    if (animationId != VX_SOFT_KEYBOARD_BACKGROUND)
        SetAnimationId(VX_SOFT_KEYBOARD_BACKGROUND);
    // The background goes first because the keys are painted over it.
    VXAnimationControl::Draw();
    if (!keys)
        return VX_OK;
    for (uint32_t i = 0; i < VX_SOFT_KEY_COUNT; ++i) {
        const VXSoftKey* key = &keys[i];
        VXRect r{key->left + left, key->top + top, key->right + left, key->bottom + top};
        bool lit = (caps && key->character == VX_SOFT_KEY_CAPS) || (shift && key->character == VX_SOFT_KEY_SHIFT) ||
                   key == hot;
        if (lit)
            surface->FillRect(&r, kHotColour, 1, 192);
        surface->DrawRect(&r, kOutlineColour, 1, 128);
        VXChar buffer[2];
        const VXChar* label = KeyLabel(key, buffer);
        if (fonts && label[0]) {
            // A text 8 wide on a key 20 wide starts 6 pixels in; a height of 16 puts it 2 pixels
            // below the key's top.
            int32_t x = r.left + (r.right - r.left - fonts->GetTextWidth(label, fontIndex)) / 2;
            int32_t y = (r.top + r.bottom) / 2 - textHeight / 2;
            fonts->Draw(surface, x, y, label, fontIndex, kLabelColour);
        }
    }
    return VX_OK;
}
