// vxres <description> : builds the resource files a description names.
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxres/VXResBuilder.h"

#include "resources/VXResourceObjectManager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    VXToolCommandLine line("vxres",
                           "usage: vxres <description>\n"
                           "Builds the resource files a description names (animations, map masses, zones,\n"
                           "string tables, skills, effects, cursors; the format heads\n"
                           "tools/vxres/VXResBuilder.h). Names in it are relative to its folder.\n",
                           {});
    if (int status = line.Parse(argc, argv, 1, 1); status >= 0)
        return status;
    const std::string& path = line.Words()[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxres: cannot read %s\n", path.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);

    VXResourceObjectManager registry;
    registry.Init();
    VXResourceRegistryScope scope(&registry);
    std::string error;
    if (!VXResBuild(text.str(), folder, &error)) {
        std::fprintf(stderr, "vxres: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
