// vxmap <description | --default> <installation folder> : writes a zone's map files.
#include "tools/vxmap/VXMapBuilder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vxmap <description | --default> <installation folder>\n");
        return 2;
    }
    std::string text;
    if (std::string(argv[1]) == "--default") {
        text = VXDefaultMapDescription();
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vxmap: cannot read %s\n", argv[1]);
            return 1;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    VXMapDescription map;
    std::string error;
    if (!VXParseMapDescription(text, &map, &error) || !VXBuildMap(map, argv[2], &error)) {
        std::fprintf(stderr, "vxmap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
