// vxsample: a small complete installation (see VXSampleBuilder.h).
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Port(const std::string& text, uint16_t* port) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    VXSampleOptions options;
    VXToolCommandLine line("vxsample",
                           "usage: vxsample <folder> <door port> <world port> [--client FILE] [--updater FILE]\n"
                           "                [--fonts DIR] [--text-font FILE]\n"
                           "Writes the sample installation into <folder>, its door and world servers on\n"
                           "127.0.0.1 at the two ports.\n"
                           "  --client FILE     the client program copied in as VEXClient\n"
                           "  --updater FILE    the updater program copied in as VEXUpdater\n"
                           "  --fonts DIR       the folder of the DejaVu fonts (default " +
                               options.fontFolder + ")\n"
                               "  --text-font FILE  the text font, with Chinese, Japanese and Korean letters\n"
                               "                    (default " +
                               options.textFont + ")\n",
                           {{"--client", true}, {"--updater", true}, {"--fonts", true}, {"--text-font", true}});
    if (int status = line.Parse(argc, argv, 3, 3); status >= 0)
        return status;
    options.folder = line.Words()[0];
    if (!Port(line.Words()[1], &options.doorPort) || !Port(line.Words()[2], &options.worldPort))
        return line.Refuse("the ports are numbers from 1 to 65535");
    options.clientProgram = line.Value("--client");
    options.updaterProgram = line.Value("--updater");
    options.fontFolder = line.Value("--fonts", options.fontFolder);
    options.textFont = line.Value("--text-font", options.textFont);
    std::string error;
    if (!VXBuildSample(options, &error)) {
        std::fprintf(stderr, "vxsample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
