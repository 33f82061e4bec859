// The on-screen keyboard of 240 by 100 pixels: made by the UI manager when the client's
// soft-keyboard option is on, placed below (or above) the focused editor, drawn over its
// background picture; a tap on a key posts the key's character as a key-up event to the
// client's queue, as a real key would arrive.
#pragma once

#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <memory>

// One key: plain and shifted character, rectangle relative to the keyboard's top-left corner.
struct VXSoftKey {
    uint16_t character = 0;
    uint16_t shifted = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr uint32_t VX_SOFT_KEY_COUNT = 51; // the last record is empty
inline constexpr int32_t VX_SOFT_KEYBOARD_WIDTH = 240;
inline constexpr int32_t VX_SOFT_KEYBOARD_HEIGHT = 100;
inline constexpr uint32_t VX_SOFT_KEYBOARD_BACKGROUND = 80001;
// Key codes with a meaning of their own.
inline constexpr uint16_t VX_SOFT_KEY_SHIFT = 16;
inline constexpr uint16_t VX_SOFT_KEY_CAPS = 20;

class VXSoftKeyboard : public VXAnimationControl {
public:
    VXSoftKeyboard();
    ~VXSoftKeyboard() override;

    // The keyboard reports the animation control's identifier.
    VXResult Draw() override;
    int HandleMessage(VXUserEvent* event) override;

    VXResult BuildKeys();
    // Attaches to an active editor and places itself by the editor's screen rectangle; any other
    // argument hides, disables and detaches it.
    void AttachToEdit(VXUIObject* edit);
    // Index of the first key whose rectangle strictly contains (x, y), relative to the
    // keyboard's corner; -1 for none.
    int32_t KeyAt(int32_t x, int32_t y) const;
    // The label drawn on a key (empty for a key without one).
    const VXChar* KeyLabel(const VXSoftKey* key, VXChar buffer[2]) const;
    // The character a tap posts: shifted when exactly one of caps and shift is on; 32 for an
    // empty key.
    uint16_t KeyChar(const VXSoftKey* key) const;

    const VXSoftKey* GetKey(int32_t i) const {
        return keys && i >= 0 && static_cast<uint32_t>(i) < VX_SOFT_KEY_COUNT ? &keys[i] : nullptr;
    }

    // Fields, in the order the system keeps them.
    VXUIObject* attached = nullptr;
    std::unique_ptr<VXSoftKey[]> keys;
    uint32_t caps = 0;
    uint32_t shift = 0;
    const VXSoftKey* pressed = nullptr;
    const VXSoftKey* hot = nullptr;
    int32_t width = VX_SOFT_KEYBOARD_WIDTH;
    int32_t height = VX_SOFT_KEYBOARD_HEIGHT;

private:
    const VXSoftKey* KeyUnder(int32_t x, int32_t y) const;
};
