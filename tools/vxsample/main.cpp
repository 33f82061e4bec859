// vxsample: a small complete installation (see VXSampleBuilder.h).
#include "tools/vxsample/VXSampleBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vxsample <folder> <door port> <world port> [--client FILE] [--updater FILE] "
                         "[--fonts DIR] [--text-font FILE]\n");
    return 2;
}

bool Port(const char* text, uint16_t* port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    VXSampleOptions options;
    options.folder = argv[1];
    if (!Port(argv[2], &options.doorPort) || !Port(argv[3], &options.worldPort)) {
        std::fprintf(stderr, "vxsample: the ports are numbers from 1 to 65535\n");
        return 2;
    }
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        if (std::strcmp(argv[i], "--client") == 0)
            options.clientProgram = argv[i + 1];
        else if (std::strcmp(argv[i], "--updater") == 0)
            options.updaterProgram = argv[i + 1];
        else if (std::strcmp(argv[i], "--fonts") == 0)
            options.fontFolder = argv[i + 1];
        else if (std::strcmp(argv[i], "--text-font") == 0)
            options.textFont = argv[i + 1];
        else
            return Usage();
    }
    std::string error;
    if (!VXBuildSample(options, &error)) {
        std::fprintf(stderr, "vxsample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
