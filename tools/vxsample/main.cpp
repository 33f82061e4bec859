// vxsample: a small complete installation (see VXSampleBuilder.h).
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <cstdio>
#include <string>

namespace {

// Leaves port untouched on failure. The limits are checked on the long, before the cast: 70000
// would otherwise wrap to 4464 and pass for a port.
bool Port(const std::string& text, uint16_t* port) {
    long value = 0;
    if (!VXToolCommandLine::ReadNumber(text, 1, 65535, &value))
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Declared before the command line because the usage text below quotes its default font paths.
    VXSampleOptions options;
    VXToolCommandLine line("vxsample",
                           "usage: vxsample <folder> <door port> <world port> [--client FILE] [--updater FILE]\n"
                           "                [--fonts DIR] [--text-font FILE]\n"
                           "Writes the sample installation into <folder>, its door and world servers on\n"
                           "127.0.0.1 at the two ports.\n"
                           "  --client FILE     the client program copied in as VEXClient (build/release/VEXClient);\n"
                           "                    without it the installation has no client\n"
                           "  --updater FILE    the updater program copied in as VEXUpdater (build/release/VEXUpdater);\n"
                           "                    without it the installation has no updater\n"
                           "  --fonts DIR       the folder of the DejaVu fonts (default " +
                               options.fontFolder + ")\n"
                               "  --text-font FILE  the text font, with Chinese, Japanese and Korean letters\n"
                               "                    (default " +
                               options.textFont + ")\n",
                           {{"--client", true}, {"--updater", true}, {"--fonts", true}, {"--text-font", true}});
    // A status of zero or more ends the program with that status; only a negative one lets it go
    // on. The three words are read by position below: folder, door port, world port.
    if (int status = line.Parse(argc, argv, 3, 3); status >= 0)
        return status;
    options.folder = line.Words()[0];
    // The door port is read first and a bad one skips the world port; either way the same message
    // is given.
    if (!Port(line.Words()[1], &options.doorPort) || !Port(line.Words()[2], &options.worldPort))
        return line.Refuse("the ports are numbers from 1 to 65535");
    options.clientProgram = line.Value("--client");
    options.updaterProgram = line.Value("--updater");
    // The current value is handed over as the fallback, so the default shown in the usage text is
    // also the one used.
    options.fontFolder = line.Value("--fonts", options.fontFolder);
    options.textFont = line.Value("--text-font", options.textFont);
    std::string error;
    if (!VXBuildSample(options, &error)) {
        std::fprintf(stderr, "vxsample: %s\n", error.c_str());
        return 1;
    }
    // Not an error: a test may want the installation alone. But a person who forgot them would
    // otherwise find an installation that runs nothing.
    const struct {
        // Refers to the strings in options without copying them; options lives until main returns.
        const std::string& file;
        const char *option, *program;
    } programs[] = {{options.clientProgram, "--client", "VEXClient"},
                    {options.updaterProgram, "--updater", "VEXUpdater"}};
    // An empty path means the program was not given. Each one missing gets its own line on
    // standard error, after the build has succeeded, and the exit status stays 0.
    for (const auto& p : programs)
        if (p.file.empty())
            std::fprintf(stderr, "vxsample: the installation has no %s: give %s FILE (it is built as build/release/%s)\n",
                         p.program, p.option, p.program);
    return 0;
}
