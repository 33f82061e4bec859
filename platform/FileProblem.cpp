/*
 * Finds why a file cannot be read by going through stat, open and a one-byte read in turn, and
 * puts the first reason met into a message.
 */
#include "platform/FileProblem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string WhyUnreadable(const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0)
        return std::strerror(errno);
    // Tested before open, which succeeds on a folder for reading, so that only the read would
    // fail.
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    // Saved at once, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (got < 0)
        return std::strerror(error);
    return got == 0 ? "the file is empty" : "";
}

std::string WhyNotRead(const std::string& hostPath, const std::string& whenReadable) {
    std::string why = WhyUnreadable(hostPath);
    return why.empty() ? whenReadable : why;
}

std::string CannotRead(const std::string& what, const std::string& hostPath, const std::string& whenReadable) {
    return what + " cannot be read: " + hostPath + ": " + WhyNotRead(hostPath, whenReadable) + ".";
}

} // namespace platform
