// Files and paths. Data files name paths the Windows way ("resource\ui\00001.s02"); here
// they become "/" paths, and where the exact name is missing a case-insensitive match is used.
// Every file we rewrite goes through AtomicFile (temporary file, flush, rename), so a crash
// never leaves half a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Backslashes become slashes, the text becomes UTF-8, and each component that does not exist
// with its exact name is replaced by the first entry of its folder that matches it without
// regard to ASCII case. Components with no match are kept as given (a file about to be created).
std::string HostPath(std::u16string_view path);
std::string HostPath(std::string_view utf8Path);

// fopen over HostPath.
FILE* OpenFile(std::u16string_view path, const char* mode);

bool FileExists(const std::string& hostPath);
bool IsDirectory(const std::string& hostPath);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& hostPath);
bool RemoveFile(const std::string& hostPath);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& hostPath);

// Writes a new version of a file beside it and puts it in place by rename on Commit.
// Without Commit (an error, a crash) the old file stays whole and the temporary is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens a temporary file in the target's folder; false when it cannot be created.
    bool Open(const std::string& targetHostPath);
    FILE* Stream() const { return stream_; }
    bool Write(const void* data, size_t size);
    // Flushes, syncs, closes and renames over the target; false (and the target untouched)
    // when any step fails. The file mode of an existing target is kept.
    bool Commit();
    void Abort();
    // Commit also sets the run bit wherever the file may be read (a program file).
    void SetExecutable(bool on) { executable_ = on; }
    // Without sync, Commit flushes and renames but leaves the data to the system; the caller
    // then makes a batch of files durable at once with SyncFileSystem.
    void SetSync(bool on) { sync_ = on; }

private:
    FILE* stream_ = nullptr;
    std::string target_, temp_;
    bool failed_ = false;
    bool executable_ = false;
    bool sync_ = true;
};

// Writes out everything cached for the file system that holds hostPath (syncfs); false when
// the path cannot be opened or the sync fails.
bool SyncFileSystem(const std::string& hostPath);

} // namespace platform
