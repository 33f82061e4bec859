// vxmap [--numbers] <description | --default> <installation folder> : writes a zone's map files.
// --numbers draws each piece's column and row on the ground, for checking which pieces stream in.
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxmap/VXMapBuilder.h"

#include <cstdio>
#include <string>

// Exit status is 0 once the files are written and 1 when reading, parsing or building fails; usage
// errors return whatever the command line helper gives.
int main(int argc, char** argv) {
    VXToolCommandLine line("vxmap",
                           "usage: vxmap [--numbers] <description | --default> <installation folder>\n"
                           "Writes a zone's map files (resource/map/NNNNN/, resource/zonemap/) from a map\n"
                           "description, or from the built-in default map with --default.\n"
                           "  --numbers  draws each piece's column and row on the ground\n",
                           {{"--numbers", false}, {"--default", false}});
    // A negative status means the arguments parsed and the run goes on; zero or more ends it here
    // with that status.
    if (int status = line.Parse(argc, argv, 1, 2); status >= 0)
        return status;
    // The call above lets through one or two words, so the exact count is settled here: one (the
    // folder) with --default, two without.
    if (line.Words().size() != (line.Has("--default") ? 1u : 2u))
        return line.Refuse(line.Has("--default") ? "--default takes the place of the description"
                                                 : "a description (or --default) and a folder are needed");
    std::string text;
    if (line.Has("--default")) {
        text = VXDefaultMapDescription();
    } else if (!line.ReadInput(line.Words()[0], &text)) {
        return 1;
    }
    VXMapDescription map;
    std::string error;
    if (!VXParseMapDescription(text, &map, &error)) {
        std::fprintf(stderr, "vxmap: %s\n", error.c_str());
        return 1;
    }
    // Set after parsing, because no description line can ask for the numbers.
    map.pieceNumbers = line.Has("--numbers");
    // The last word is the folder in both forms, whether it is the only word or the second.
    if (!VXBuildMap(map, line.Words().back(), &error)) {
        std::fprintf(stderr, "vxmap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
