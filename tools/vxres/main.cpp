// vxres <description> : builds the resource files a description names.
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxres/VXResBuilder.h"

#include "resources/VXResourceObjectManager.h"

#include <cstdio>
#include <string>

// Turns one description file into resource files: the text and the folder it lies in go to
// VXResBuild, and a failed read or build exits with 1.
int main(int argc, char** argv) {
    VXToolCommandLine line("vxres",
                           "usage: vxres <description>\n"
                           "Builds the resource files a description names (animations, map masses, zones,\n"
                           "string tables, skills, effects, cursors; the format heads\n"
                           "tools/vxres/VXResBuilder.h). Names in it are relative to its folder.\n",
                           {});
    // A negative status means carry on; zero or above ends the program with that exit code.
    if (int status = line.Parse(argc, argv, 1, 1); status >= 0)
        return status;
    const std::string& path = line.Words()[0];
    std::string text;
    if (!line.ReadInput(path, &text))
        return 1;
    size_t slash = path.find_last_of('/');
    // "data/ui/a.txt" gives "data/ui"; a bare "a.txt" gives ".", the current folder.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);

    VXResourceObjectManager registry;
    registry.Init();
    // Declared after the registry, so it is destroyed first and does not outlive what it points
    // to.
    VXResourceRegistryScope scope(&registry);
    std::string error;
    if (!VXResBuild(text, folder, &error)) {
        std::fprintf(stderr, "vxres: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
