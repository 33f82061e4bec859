// vxupdatetool: the updater's "UpdateTool" folder (see VXUpdateToolBuilder.h).
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vxupdatetool <installation folder> [<font folder>]\n");
        return 2;
    }
    std::string error;
    if (!VXBuildUpdateTool(argv[1], argc == 3 ? argv[2] : kVXDejaVuFolder, &error)) {
        std::fprintf(stderr, "vxupdatetool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
