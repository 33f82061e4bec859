// A control's sound through the default control services: the host's handle comes back to the
// control, and stopping hands it back to the host.
#include "tests/ui/UIFakeHost.h"

#include "ui/controls/VXControlServices.h"

#include <gtest/gtest.h>

TEST(VXUISoundStop, HandlesGoToTheHostAndBack) {
    platform::FakeClock clock{1000};
    UIFakeHost host{clock};
    VXUIScopedHost scoped(host);
    VXControlServices& services = VXGetControlServices();
    uint32_t first = 0, second = 0;
    services.PlaySound(7, &first);
    services.PlaySound(7, &second);
    EXPECT_EQ(host.sounds, (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(first, 101u);
    EXPECT_EQ(second, 102u);
    services.StopSound(first);
    services.StopSound(0); // no sound: nothing to stop
    EXPECT_EQ(host.stoppedSounds, std::vector<uint32_t>{101});

    // A host that keeps no handle: the sound plays, and nothing is stopped later.
    host.soundHandles = false;
    uint32_t none = 55;
    services.PlaySound(8, &none);
    EXPECT_EQ(none, 0u);
    services.StopSound(none);
    EXPECT_EQ(host.stoppedSounds.size(), 1u);
}
