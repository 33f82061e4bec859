// The quick bar's cooldown as a player sees it on the sample installation: after a skill from the
// bar, the slot's icon is veiled while the skill cools, the veil shrinks as the cooldown runs out,
// and the icon shows as before once it has ended. Compared on the presented frames' pixels.
#include "tests/client/SessionDriver.h"

#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXGridItemControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vxtest::SampleServers;
using vxtest::SessionDriver;

namespace {

// The pixels inside a rectangle of the presented frame, row by row.
std::vector<uint16_t> PixelsIn(SessionDriver& d, const VXUIRect& r) {
    std::vector<uint16_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(d.Pixel(x, y));
    return out;
}

// A 5-6-5 pixel's brightness, each channel scaled to 0-255.
int Brightness(uint16_t p) { return (p >> 11 & 31) * 255 / 31 + (p >> 5 & 63) * 255 / 63 + (p & 31) * 255 / 31; }

// How many pixels of now are clearly darker than the same pixels before.
int Darkened(const std::vector<uint16_t>& before, const std::vector<uint16_t>& now) {
    int n = 0;
    for (size_t i = 0; i < before.size() && i < now.size(); ++i)
        if (Brightness(now[i]) + 24 < Brightness(before[i]))
            ++n;
    return n;
}

TEST(SessionCooldown, AQuickBarSlotIsVeiledWhileItsSkillCools) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-cooldown", {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));

    // The first slot holds Mend, which its caster may use on itself: no target is needed.
    auto* slot = dynamic_cast<VXGridItemControl*>(d.UI().FindControl(kVXSampleQuickSlot));
    ASSERT_TRUE(slot);
    const VXUIRect r = d.RectOf(kVXSampleQuickSlot);
    // Only the icon's own square: the bar's frame around it never changes.
    const VXUIRect icon{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    ASSERT_TRUE(d.StepUntil([&] { return slot->iconNumber > 0; }, 200));
    // The pointer rests away from the bar whenever a picture is compared.
    auto pointerAway = [&] {
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, 900, 80);
        d.Frames(2);
    };
    pointerAway();
    const std::vector<uint16_t> before = PixelsIn(d, icon);
    const int area = int(before.size());
    d.Keep("quick-bar-ready");

    ASSERT_TRUE(d.Click(kVXSampleQuickSlot));
    ASSERT_TRUE(slot->IsCooling()) << "the slot's use started no cooldown";
    pointerAway();
    const std::vector<uint16_t> early = PixelsIn(d, icon);
    d.Keep("quick-bar-cooling");
    const int darkEarly = Darkened(before, early);
    EXPECT_GT(darkEarly, area / 2) << "at the start of the cooldown the icon shows as before";

    // Half way the veil covers less of the icon, but still some of it.
    const uint32_t total = slot->cooldown ? slot->cooldown->total : 0;
    ASSERT_GT(total, 0u);
    d.StepUntil([&] { return slot->CooldownFrame() >= 30; }, 1000);
    ASSERT_TRUE(slot->IsCooling());
    const std::vector<uint16_t> half = PixelsIn(d, icon);
    d.Keep("quick-bar-half-cooled");
    const int darkHalf = Darkened(before, half);
    EXPECT_GT(darkHalf, area / 8) << "half way the veil is gone";
    EXPECT_LT(darkHalf, darkEarly) << "the veil does not shrink as the cooldown runs out";

    // Once it has ended the icon is as it was.
    ASSERT_TRUE(d.StepUntil([&] { return !slot->IsCooling(); }, 1000));
    pointerAway();
    EXPECT_EQ(PixelsIn(d, icon), before) << "the icon does not look as before the cooldown";
    d.Keep("quick-bar-cooled");
}

} // namespace
