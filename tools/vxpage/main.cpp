// vxpage: page text to a ".s02" page file (see VXPageBuilder.h).
#include "tools/vxpage/VXPageBuilder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    VXPageForm form = VXPageForm::Enciphered;
    int first = 1;
    if (argc == 4 && std::strcmp(argv[1], "--binary") == 0) {
        form = VXPageForm::Binary;
        first = 2;
    } else if (argc == 4 && std::strcmp(argv[1], "--enciphered") == 0) {
        first = 2;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: vxpage [--enciphered | --binary] <page text> <output .s02>\n");
        return 2;
    }
    std::ifstream in(argv[first], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxpage: cannot read %s\n", argv[first]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!VXPageBuild(text, form, argv[first + 1], &error)) {
        std::fprintf(stderr, "vxpage: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
