/*
 * Checks the key list an input object hands out: it can be had only between opening and closing,
 * and its four arrow slots follow the orientation held by the context's helper. The context has to
 * exist first, since the input is built on a pointer to it. One test walks through the open and
 * closed states; the other changes the orientation while the input stays open.
 */
#include "gfx/CGfxInput.h"

#include "gfx/CGfxContext.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace vk = platform::vk;

TEST(CGfxInput, OpensOnceClosesOnceAndHandsOutTheDefaultKeys) {
    CGfxContext context;
    CGfxInput input(&context);
    int32_t keys[8];
    EXPECT_EQ(input.GetKeyList(keys), GFX_E_NOT_LOCKED);
    EXPECT_EQ(input.CloseInput(), GFX_E_NOT_LOCKED);
    ASSERT_EQ(input.OpenInput(), 0);
    EXPECT_EQ(input.OpenInput(), GFX_E_INPUT_OPEN);
    EXPECT_EQ(input.GetKeyList(nullptr), GFX_E_INVALIDARG);
    ASSERT_EQ(input.GetKeyList(keys), 0);
    const int32_t want[8] = {int32_t(vk::kUp), int32_t(vk::kDown), int32_t(vk::kLeft), int32_t(vk::kRight),
                             int32_t(vk::kReturn), '1', '2', '3'};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(keys[i], want[i]) << i;
    EXPECT_EQ(input.CloseInput(), 0);
    EXPECT_EQ(input.CloseInput(), GFX_E_NOT_LOCKED);
}

TEST(CGfxInput, ArrowsTurnWithTheDisplay) {
    CGfxContext context;
    CGfxInput input(&context);
    ASSERT_EQ(input.OpenInput(), 0);
    CGfxSurfaceHelper* h = context.GetHelper();
    struct Case { uint32_t display; uint32_t up, down, left, right; };
    const Case cases[] = {
        {1, vk::kUp, vk::kDown, vk::kLeft, vk::kRight},
        {8, vk::kDown, vk::kUp, vk::kRight, vk::kLeft},
        {2, vk::kLeft, vk::kRight, vk::kDown, vk::kUp},
        {4, vk::kRight, vk::kLeft, vk::kUp, vk::kDown},
    };
    for (const Case& c : cases) {
        // The input was opened before this change, so GetKeyList must read the orientation at each
        // call and not keep the one from OpenInput.
        h->orientation = c.display;
        int32_t keys[8];
        ASSERT_EQ(input.GetKeyList(keys), 0);
        EXPECT_EQ(keys[GFX_KEY_UP], int32_t(c.up)) << c.display;
        EXPECT_EQ(keys[GFX_KEY_DOWN], int32_t(c.down)) << c.display;
        EXPECT_EQ(keys[GFX_KEY_LEFT], int32_t(c.left)) << c.display;
        EXPECT_EQ(keys[GFX_KEY_RIGHT], int32_t(c.right)) << c.display;
        // Keys other than the arrows pass through unchanged in every orientation.
        EXPECT_EQ(input.RotateKey('Q'), 'Q');
    }
    CGfxStoredKey landscape[8];
    // The library's own table for argument 3 agrees with display orientation 2 above: the up slot
    // holds left and the right slot holds up.
    CGfxLib::GetInstance().GetDefaultKeys(3, landscape);
    EXPECT_EQ(landscape[0].key, vk::kLeft);
    EXPECT_EQ(landscape[3].key, vk::kUp);
}
