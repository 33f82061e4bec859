// vxupdatetool: the updater's "UpdateTool" folder (see VXUpdateToolBuilder.h).
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    VXToolCommandLine line("vxupdatetool",
                           std::string("usage: vxupdatetool <installation folder> [<font folder>]\n"
                                       "Writes the updater's folder UpdateTool (its page, pictures and fonts) into the\n"
                                       "installation folder; the fonts come from the DejaVu font folder (default ") +
                               kVXDejaVuFolder + ").\n",
                           {});
    // A status of zero or more ends the program with that exit code; a negative one means the
    // words were accepted and work goes on.
    if (int status = line.Parse(argc, argv, 1, 2); status >= 0)
        return status;
    const std::vector<std::string>& words = line.Words();
    std::string error;
    // Without a second word the DejaVu folder is used. The text font argument is left out, so
    // fonts 1 and 2 come from kVXTextFontFile whatever folder is named.
    if (!VXBuildUpdateTool(words[0], words.size() == 2 ? words[1] : kVXDejaVuFolder, &error)) {
        std::fprintf(stderr, "vxupdatetool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
