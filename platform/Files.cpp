/*
 * Maps paths written with backslashes and in any letter case to names on a case-sensitive host,
 * and offers the basic file operations on the result. HostPath does the mapping; the functions
 * that take a host path use it as given. AtomicFile writes to a temporary file beside the target
 * and renames it over the target in Commit, so the order is Open, Write, Commit. Without a
 * successful Commit the target is left alone and the temporary file removed.
 */
#include "platform/Files.h"

#include "platform/Utf.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// lstat does not follow links, so a link whose target is gone still counts as existing here,
// unlike in FileExists.
bool Exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Folds ASCII letters only; other bytes, UTF-8 sequences included, must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Looks for name in folder without regard to case; empty when nothing matches.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        // Where several names differ only in case, the first one the folder lists wins.
        if (EqualsNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string HostPath(std::string_view utf8Path) {
    std::string path(utf8Path);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || Exists(path))
        return path;

    // Resolve component by component; stop matching once a component is missing.
    std::string result;
    size_t pos = 0;
    if (path[0] == '/') {
        result = "/";
        pos = 1;
    }
    // After the first component without a match the rest is appended as written, so paths about to
    // be created work too: with only "data" present, "Data\New\a.txt" gives "data/New/a.txt".
    bool matching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string component = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled slashes are skipped, and a trailing one ends the walk and is dropped.
        if (component.empty()) {
            if (slash == path.size())
                break;
            continue;
        }
        std::string candidate = result.empty() || result.back() == '/' ? result + component : result + "/" + component;
        if (matching && !Exists(candidate) && component != "." && component != "..") {
            std::string folder = result.empty() ? std::string(".") : result;
            std::string match = MatchInFolder(folder, component);
            if (!match.empty())
                candidate = result.empty() || result.back() == '/' ? result + match : result + "/" + match;
            else
                matching = false;
        }
        result = candidate;
    }
    return result;
}

std::string HostPath(std::u16string_view path) { return HostPath(std::string_view(ToUtf8(path))); }

FILE* OpenFile(std::u16string_view path, const char* mode) {
    std::string host = HostPath(path);
    if (host.empty())
        return nullptr;
    return std::fopen(host.c_str(), mode);
}

bool FileExists(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& hostPath) {
    if (hostPath.empty())
        return false;
    if (IsDirectory(hostPath))
        return true;
    size_t pos = 0;
    while (true) {
        // Searching from pos + 1 passes over a leading slash: "/a/b" gives the prefixes "/a" and
        // "/a/b", the last when no slash is left.
        size_t slash = hostPath.find('/', pos + 1);
        std::string prefix = hostPath.substr(0, slash);
        if (!prefix.empty() && !IsDirectory(prefix)) {
            // EEXIST is let through because another process may have made the folder since the
            // test; the final IsDirectory settles whether it is one.
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (slash == std::string::npos)
            break;
        pos = slash;
    }
    return IsDirectory(hostPath);
}

bool RemoveFile(const std::string& hostPath) { return ::unlink(hostPath.c_str()) == 0; }

int64_t FileSize(const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& targetHostPath) {
    Abort();
    target_ = targetHostPath;
    // Beside the target, so the later rename stays within one file system and can replace the
    // target in one step. mkstemp fills in the X's, hence the writable, terminated copy.
    std::string pattern = targetHostPath + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    temp_ = name.data();
    stream_ = ::fdopen(fd, "wb");
    // Until fdopen succeeds no stream owns the descriptor, so it is closed by hand.
    if (!stream_) {
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    failed_ = false;
    return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (!stream_)
        return false;
    // A failed write sticks: later calls answer false and Commit will not rename.
    if (size && std::fwrite(data, 1, size, stream_) != size)
        failed_ = true;
    return !failed_;
}

bool AtomicFile::Commit() {
    if (!stream_)
        return false;
    // The stream is flushed before fsync, which covers only data already handed to the system.
    bool ok = !failed_ && std::fflush(stream_) == 0 && !std::ferror(stream_) && (!sync_ || ::fsync(::fileno(stream_)) == 0);
    struct stat st;
    mode_t mode = 0644;
    // mkstemp creates the file for its owner only, so it takes the mode of the file it replaces,
    // or 0644 when there is none.
    if (::stat(target_.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    // Copies each read bit to the execute bit of the same class: 0644 becomes 0755, 0640 becomes
    // 0750.
    if (executable_)
        mode |= (mode & 0444) >> 2;
    if (ok)
        ::fchmod(::fileno(stream_), mode);
    // fclose stands first so that the stream is closed even after an earlier failure; its own
    // failure also stops the rename.
    ok = (std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    if (ok)
        ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        const int error = errno; // the failure's, for the caller's message
        ::unlink(temp_.c_str());
        errno = error;
    }
    temp_.clear();
    return ok;
}

// Flushes the whole file system that holds hostPath, not just that file.
bool SyncFileSystem(const std::string& hostPath) {
    int fd = ::open(hostPath.empty() ? "." : hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

// Clears both members, so repeated calls do nothing; Open and the destructor rely on that.
void AtomicFile::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace platform
