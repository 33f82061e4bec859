// Key input of the graphics library: the emulated handheld function table (CGfxLib) and
// CGfxInput, which opens and closes input and hands out the eight-entry key list rotated
// for the display's orientation. Its state lives in the context's shared state.
#pragma once

#include <cstdint>

#include "gfx/CGfxResult.h"

class CGfxContext;
struct CGfxStoredKey;

// Key list order handed out by GetKeyList.
enum : int { GFX_KEY_UP, GFX_KEY_DOWN, GFX_KEY_LEFT, GFX_KEY_RIGHT, GFX_KEY_START, GFX_KEY_A, GFX_KEY_B, GFX_KEY_C };

// The handheld graphics and input function table. Nothing is loaded on the desktop: the
// entries are fixed stubs and only the input ones are ever called.
class CGfxLib {
public:
    static CGfxLib& GetInstance();
    virtual ~CGfxLib() = default;

    GfxResult Bind();
    bool IsBound() const { return m_bound; }
    int OpenInput() { return 1; }
    int CloseInput() { return 1; }
    // Default keys: option 3 gives landscape arrows, any other option the normal ones.
    void GetDefaultKeys(int option, CGfxStoredKey keys[8]) const;

private:
    CGfxLib() = default;
    bool m_bound = false;
};

class CGfxInput {
public:
    explicit CGfxInput(CGfxContext* context) : m_context(context) {}
    virtual ~CGfxInput();
    CGfxInput(const CGfxInput&) = delete;
    CGfxInput& operator=(const CGfxInput&) = delete;

    // 0; GFX_E_BIND when the table cannot be bound; GFX_E_INPUT_OPEN when already open.
    GfxResult OpenInput();
    // 0; GFX_E_NOT_LOCKED when not open.
    GfxResult CloseInput();
    // Up, down, left, right (rotated), start, A, B, C; GFX_E_INVALIDARG for null,
    // GFX_E_NOT_LOCKED when input is not open.
    GfxResult GetKeyList(int32_t out[8]);
    // The key the display's orientation puts in the place of key.
    int32_t RotateKey(uint16_t key) const;

private:
    CGfxContext* m_context;
};
