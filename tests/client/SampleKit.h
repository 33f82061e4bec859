// The sample installation in a test's folder, and the empty installation it is built over.
#pragma once

#include "tests/client/ClientHarness.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vxtest {

// No fonts: the sample brings its own.
inline InstallationSpec Empty() {
    InstallationSpec spec;
    spec.fonts = false;
    return spec;
}

inline bool BuildSample(const std::string& folder, uint16_t door = 4100, uint16_t world = 4200) {
    VXSampleOptions options;
    options.folder = folder;
    options.doorPort = door;
    options.worldPort = world;
    std::string error;
    const bool ok = VXBuildSample(options, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

} // namespace vxtest
