// vxmap [--numbers] <description | --default> <installation folder> : writes a zone's map files.
// --numbers draws each piece's column and row on the ground, for checking which pieces stream in.
#include "tools/vxmap/VXMapBuilder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    int first = 1;
    bool numbers = false;
    if (argc > 1 && std::string(argv[1]) == "--numbers") {
        numbers = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: vxmap [--numbers] <description | --default> <installation folder>\n");
        return 2;
    }
    std::string text;
    if (std::string(argv[first]) == "--default") {
        text = VXDefaultMapDescription();
    } else {
        std::ifstream in(argv[first], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vxmap: cannot read %s\n", argv[first]);
            return 1;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    VXMapDescription map;
    std::string error;
    if (!VXParseMapDescription(text, &map, &error)) {
        std::fprintf(stderr, "vxmap: %s\n", error.c_str());
        return 1;
    }
    map.pieceNumbers = numbers;
    if (!VXBuildMap(map, argv[first + 1], &error)) {
        std::fprintf(stderr, "vxmap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
