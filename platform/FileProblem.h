// Saying why a file could not be read, for the messages of a start that cannot go on.
#pragma once

#include <string>

namespace platform {

// "" when hostPath is a file that opens for reading and holds a byte; else the system's reason
// ("No such file or directory", "Permission denied"), "it is a folder" or "the file is empty".
std::string WhyUnreadable(const std::string& hostPath);
// WhyUnreadable's reason, or whenReadable when the file is there to be read (its bytes are not
// what the program reads).
std::string WhyNotRead(const std::string& hostPath, const std::string& whenReadable);
// "<what> cannot be read: <hostPath>: <WhyNotRead>." for the messages that name a missing part.
std::string CannotRead(const std::string& what, const std::string& hostPath, const std::string& whenReadable);

} // namespace platform
