// Saying why a file could not be read, for the messages of a start that cannot go on.
#pragma once

#include <string>

namespace platform {

// "" when hostPath is a file that opens for reading and holds a byte; else the system's reason
// ("No such file or directory", "Permission denied"), "it is a folder" or "the file is empty".
std::string WhyUnreadable(const std::string& hostPath);

} // namespace platform
