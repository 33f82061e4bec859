// vxsound <oggenc> <folder>: plays the sample's note lists and encodes them into folder, at build
// time (see VXSampleSound.h).
#include "tools/vxsample/VXSampleSound.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vxsound <oggenc> <folder>\n");
        return 2;
    }
    std::string error;
    if (!VXEncodeSampleSounds(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "vxsound: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
