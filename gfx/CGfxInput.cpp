/*
 * Opens and closes key input and hands out the stored keys turned to suit the display. The open
 * mark and the eight keys live in the context's helper, so CGfxInput objects on one context share
 * them. OpenInput fills the keys from CGfxLib's defaults, and GetKeyList, which needs input open,
 * sends the four arrows through RotateKey and copies the rest.
 */
#include "gfx/CGfxInput.h"

#include "gfx/CGfxContext.h"
#include "platform/Window.h"

CGfxLib& CGfxLib::GetInstance() {
    static CGfxLib instance;
    return instance;
}

GfxResult CGfxLib::Bind() {
    m_bound = true;
    return 0;
}

void CGfxLib::GetDefaultKeys(int option, CGfxStoredKey keys[8]) const {
    // Stored order: up, down, left, right, A, B, C, start.
    for (int i = 0; i < 8; ++i) keys[i] = CGfxStoredKey{};
    namespace vk = platform::vk;
    const bool landscape = option == 3;
    keys[0].key = uint16_t(landscape ? vk::kLeft : vk::kUp);
    keys[1].key = uint16_t(landscape ? vk::kRight : vk::kDown);
    keys[2].key = uint16_t(landscape ? vk::kDown : vk::kLeft);
    keys[3].key = uint16_t(landscape ? vk::kUp : vk::kRight);
    keys[4].key = '1';
    keys[5].key = '2';
    keys[6].key = '3';
    keys[7].key = uint16_t(vk::kReturn);
}

CGfxInput::~CGfxInput() {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (h && h->inputOpen) CloseInput();
}

GfxResult CGfxInput::OpenInput() {
    CGfxLib& lib = CGfxLib::GetInstance();
    if (lib.Bind() != 0) return GFX_E_BIND;
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h) return GFX_E_BIND;
    if (h->inputOpen) return GFX_E_INPUT_OPEN;
    lib.OpenInput();
    lib.GetDefaultKeys(2, h->keys);
    h->inputOpen = 1;
    return 0;
}

GfxResult CGfxInput::CloseInput() {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h || !h->inputOpen) return GFX_E_NOT_LOCKED;
    CGfxLib::GetInstance().CloseInput();
    h->inputOpen = 0;
    return 0;
}

int32_t CGfxInput::RotateKey(uint16_t key) const {
    const CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h) return int16_t(key);
    const uint32_t k = h->keyOrientation, d = h->orientation;
    // A shared bit means the keys already suit the display, so no turn is needed.
    if (k & d) return int16_t(key);
    // For each (keys made for, display) pair: which stored arrow takes the place of up, down,
    // left and right.
    static const int kFlip[4] = {1, 0, 3, 2};     // up<->down, left<->right
    // Indices refer to the stored order up, down, left, right. With keys made for 1 and a display
    // at 2, the up key is found at index 0 and kTurnA[0] is 2, so the stored left key is returned.
    static const int kTurnA[4] = {2, 3, 1, 0};    // up->left, down->right, left->down, right->up
    static const int kTurnB[4] = {3, 2, 0, 1};    // up->right, down->left, left->up, right->down
    const int* map = nullptr;
    auto is = [&](uint32_t a, uint32_t b) { return k == a && d == b; };
    if (is(1, 8) || is(8, 1) || is(2, 4) || is(4, 2))
        map = kFlip;
    else if (is(1, 2) || is(2, 8) || is(8, 4) || is(4, 1))
        map = kTurnA;
    else if (is(1, 4) || is(4, 8) || is(8, 2) || is(2, 1))
        map = kTurnB;
    if (!map) return int16_t(key);
    // Only the four arrows are searched and the first match wins; any other key comes back
    // unchanged. The return value is sign-extended from 16 bits, so 0xFFFF would become -1.
    for (int i = 0; i < 4; ++i)
        if (h->keys[i].key == key) return int16_t(h->keys[map[i]].key);
    return int16_t(key);
}

GfxResult CGfxInput::GetKeyList(int32_t out[8]) {
    if (!out) return GFX_E_INVALIDARG;
    const CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h || !h->inputOpen) return GFX_E_NOT_LOCKED;
    for (int i = 0; i < 4; ++i) out[i] = RotateKey(h->keys[i].key);
    // Start is stored last but handed out before A, B and C, so these four cannot be copied index
    // for index.
    out[GFX_KEY_START] = int16_t(h->keys[7].key);
    out[GFX_KEY_A] = int16_t(h->keys[4].key);
    out[GFX_KEY_B] = int16_t(h->keys[5].key);
    out[GFX_KEY_C] = int16_t(h->keys[6].key);
    return 0;
}
