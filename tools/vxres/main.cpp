// vxres <description> : builds the resource files a description names.
#include "tools/vxres/VXResBuilder.h"

#include "resources/VXResourceObjectManager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxres <description>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxres: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string path = argv[1];
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);

    VXResourceObjectManager registry;
    registry.Init();
    VXResourceRegistryScope scope(&registry);
    std::string error;
    if (!VXResBuild(text.str(), folder, &error)) {
        std::fprintf(stderr, "vxres: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
