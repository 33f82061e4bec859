/*
 * Holds the process-wide pointers and root folder that the client publishes, and reports files
 * that cannot be used. The service pointers are plain globals with no lock, handed back as they
 * were set and not deleted here, while the problem log has its own mutex. Prefix and log path
 * should be set before the first report, since a file named without them is not named again.
 */
#include "resources/VXClientServices.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace {
CGfxContext* g_context = nullptr;
VXFontManager* g_fonts = nullptr;
VXSoundService* g_sound = nullptr;

struct FileProblemLog {
    std::mutex lock;
    std::string prefix;
    std::string path;
    std::set<std::string> named;
};

FileProblemLog& ProblemLog() {
    static FileProblemLog log;
    return log;
}

VXString& RootFolder() {
    static VXString folder;
    return folder;
}
} // namespace

CGfxContext* VXClientGetGfxContext() { return g_context; }
void VXClientSetGfxContext(CGfxContext* context) { g_context = context; }

const VXString& VXClientGetRootFolder() { return RootFolder(); }
void VXClientSetRootFolder(const VXChar* folder) {
    RootFolder() = folder;
    // Kept without a trailing backslash; paths below it add their own.
    VXString& root = RootFolder();
    // Strips every trailing separator of either kind: "D:\vx\/" loses two characters, and "/"
    // alone ends up empty.
    while (root.GetLength() && (root.GetAt(root.GetLength() - 1) == u'\\' || root.GetAt(root.GetLength() - 1) == u'/'))
        root.Delete(root.GetLength() - 1, 1);
}

VXFontManager* VXClientGetFontManager() { return g_fonts; }
void VXClientSetFontManager(VXFontManager* manager) { g_fonts = manager; }

VXSoundService* VXClientGetSoundService() { return g_sound; }
void VXClientSetSoundService(VXSoundService* service) { g_sound = service; }

bool VXSayUnusableFile(const char* what, const std::string& hostPath, const std::string& reason,
                       const char* consequence) {
    // Turned away before the path is recorded, so a later call with a real reason is still said.
    if (reason.empty())
        return false;
    FileProblemLog& log = ProblemLog();
    // Held through the writing too, so two threads cannot mix their lines or change the prefix
    // halfway.
    std::lock_guard<std::mutex> hold(log.lock);
    // A picture drawn every frame asks every frame: once is enough.
    if (!log.named.insert(hostPath).second)
        return false;
    const std::string line =
        log.prefix + what + " " + hostPath + ": " + reason + "; " + (consequence ? consequence : "") + "\n";
    std::fputs(line.c_str(), stderr);
    if (!log.path.empty())
        if (FILE* file = std::fopen(log.path.c_str(), "ab")) {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fclose(file);
        }
    return true;
}

void VXClientSetFileProblemLog(const std::string& prefix, const std::string& logHostPath) {
    FileProblemLog& log = ProblemLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.prefix = prefix;
    log.path = logHostPath;
}
