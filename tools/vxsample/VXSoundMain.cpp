// vxsound <oggenc> <folder>: plays the sample's note lists and encodes them into folder, at build
// time (see VXSampleSound.h).
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxsample/VXSampleSound.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    VXToolCommandLine line("vxsound",
                           "usage: vxsound <oggenc> <folder>\n"
                           "Plays the sample installation's music and sounds from their note lists and\n"
                           "encodes each with the oggenc program given into <folder>.\n",
                           {});
    if (int status = line.Parse(argc, argv, 2, 2); status >= 0)
        return status;
    std::string error;
    if (!VXEncodeSampleSounds(line.Words()[0], line.Words()[1], &error)) {
        std::fprintf(stderr, "vxsound: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
