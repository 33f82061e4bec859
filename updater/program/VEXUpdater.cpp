// The updater program. Only the copy marker of the command line is read.
#include "updater/VXUpdaterEntry.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return UpdaterWinMain(arguments);
}
