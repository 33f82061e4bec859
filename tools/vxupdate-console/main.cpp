// vxupdate-console: runs one update of an installation folder from its patch server and
// prints what the updater window would show: the status texts, the percent of the current
// file and of the whole update, the rate and the time left.
//
//   vxupdate-console [--folder DIR] [--server N] [--lock FILE] [--self-copy] [--help]
//
// --folder   the installation folder (default: the folder of this program)
// --server   row of the server in the first zone of server.ini, from 0 (default: SelectedServer)
// --lock     the single-instance lock file (default: the updater's own)
// --self-copy  first restart from a ".tmp" copy of this program, as the updater does; this
//              process waits for the copy and ends with its status
// --help     this list, on standard output
//
// Exit status:
//   0  the installation is current: updated or already up to date (an updater pack the server
//      names is installed first, in the same run; the window updater is never started)
//   1  the update failed: an error, or a notice that ended the run before anything was current
//      ("Can not find server info", a version list that could not be fetched)
//   2  stopped by SIGINT or SIGTERM
//   3  another updater is running
//   4  a bad command line: an unknown option, an option without its value, a row that is no
//      number or that an existing server.ini does not have, a folder that does not exist
// Updater texts go to standard output; a refused command line is named on standard error.

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "tools/common/VXToolCommandLine.h"
#include "updater/VXIniFile.h"
#include "updater/VXServerList.h"
#include "updater/VXUpdateLog.h"
#include "updater/VXUpdater.h"
#include "updater/VXUpdaterProgress.h"
#include "updater/VXUpdaterStartup.h"

#include <climits>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

VXUpdater* g_updater = nullptr;
std::string g_folder; // host path with a trailing '/'
bool g_startClient = true;
bool g_clearTempFiles = false;
constexpr int kExitFailed = 1, kExitStopped = 2, kExitBusy = 3, kExitUsage = 4;
int g_exit = 0;
bool g_done = false; // the run reached its end: everything current
volatile std::sig_atomic_t g_stop = 0;

enum class Phase { kDownload, kUnpack };
Phase g_phase = Phase::kDownload;
int g_lastPercent = -1;
uint32_t g_lastPrint = 0;

std::string Utf8(const VXChar* text) { return text ? platform::ToUtf8(text) : std::string(); }

std::string EntryName() { return Utf8(g_updater->GetEntryName()); }

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Sum of the pack sizes of the newer versions.
uint64_t ZipTotal() {
    uint64_t total = 0;
    for (uint32_t i = 0; i < g_updater->versions.GetCount(); ++i)
        total += uint32_t(g_updater->versions.GetEntry(i)->zipSize);
    return total;
}

// Every pack counts twice: once downloaded, once unpacked, both by its size. In the unpack phase
// bytes is the current pack's unpacked share of its size (VXUpdater::UnpackShare).
int TotalPercent(uint64_t bytes) {
    const int32_t percent = g_updater->TotalPercent(g_phase == Phase::kUnpack ? VXPHASE_UNPACK : VXPHASE_DOWNLOAD, bytes);
    return percent < 0 ? 0 : percent;
}

// "<n>% of total, Download rate: ..., Time left: hh:mm:ss"; figures below zero count as zero.
std::string Detail(uint64_t bytes) {
    uint32_t rate = g_phase == Phase::kDownload ? g_updater->http.Rate() : g_updater->unpacker.Rate();
    const char* what = g_phase == Phase::kDownload ? "Download" : "Unpack";
    char rateText[64];
    if (rate == 0)
        std::snprintf(rateText, sizeof rateText, "%s rate:(estimating...)", what);
    else
        std::snprintf(rateText, sizeof rateText, "%s rate: %0.02f KB/S", what, rate / 1024.0);
    uint64_t total = ZipTotal(), seconds = 0;
    uint64_t got = g_updater->http.ByteCount(), unpacked = g_updater->unpacker.UnpackedBytes();
    if (uint32_t r = g_updater->http.Rate())
        seconds += (total > got ? total - got : 0) / r;
    if (uint32_t r = g_updater->unpacker.Rate())
        seconds += (total > unpacked ? total - unpacked : 0) / r;
    char line[256];
    std::snprintf(line, sizeof line, "%d%% of total, %s, Time left: %02u:%02u:%02u", TotalPercent(bytes), rateText,
                  unsigned(seconds / 3600), unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    return line;
}

// Prints a progress line when the file's percent moved by ten or half a second passed.
void Progress(int percent, const std::string& status, uint64_t bytes) {
    uint32_t now = platform::TickCount();
    if (percent == g_lastPercent || (percent / 10 == g_lastPercent / 10 && percent != 100 &&
                                     ElapsedTicks(g_lastPrint, now) < 500))
        return;
    g_lastPercent = percent;
    g_lastPrint = now;
    Say(status + "  " + Detail(bytes));
}

void OnDownloadStart(const VXChar* text) {
    g_phase = Phase::kDownload;
    g_lastPercent = -1;
    Say("Fetching " + Utf8(text));
}
// After a stop the driver still closes the download and gives up the version list: neither is
// said, the stop is (at the end of main).
void OnDownloadFinished() {
    if (!g_stop)
        Say("Download finish");
}
void OnInfo(const VXChar* text) {
    if (!g_stop)
        Say(Utf8(text));
}
void OnError(const VXChar* text) {
    Say("Error: " + Utf8(text));
    g_exit = kExitFailed;
}
void OnUnpackStart(int32_t) {
    g_phase = Phase::kUnpack;
    g_lastPercent = -1;
    std::string name = EntryName();
    Say(name.empty() ? "Unpacking" : "Unpacking " + name + " ( 0%)...");
}
void OnUnpackDone(int32_t index) {
    std::string name = EntryName();
    if (g_clearTempFiles && !name.empty() && !g_stop) {
        platform::RemoveFile(g_folder + "packs/" + name + ".vxp");
        platform::RemoveFile(g_folder + "packs/" + name + ".vxs");
    }
    if (uint32_t(index) + 1 >= g_updater->versions.GetCount())
        Say("All finish");
}
void OnConnectionFailed(const VXChar* url, int32_t code) {
    if (g_stop)
        return; // the request ended because of the stop: no failure, and no retry follows
    Say(Utf8(g_updater->RetryText(url, code).GetBuffer()));
    // A server that stays away for hours must not fill the disk with the log.
    static int logged = 0;
    if (logged++ < 256) {
        VXString line;
        line.Format(u"%d, %s", code, url);
        UpdaterLog(line.GetBuffer());
    }
}
int IsClosing() { return g_stop ? 1 : 0; }
void OnAllDone() {
    g_done = true;
    if (g_startClient) {
        std::string problem;
        int pid = LaunchProgram(g_folder, u"VEXClient.exe", &problem);
        Say(pid > 0 ? "Starting the client" : "Error: the client could not be started: " + problem);
        if (pid <= 0)
            g_exit = kExitFailed;
    }
}
// The window updater is not started: it would wait for a click, on a display there may not be.
// The run goes on with the versions.
void OnToolUpdated() { Say("The updater was replaced from updatetool"); }
void OnPatchNotes(const VXChar*, const VXChar* localPath) {
    FILE* f = platform::OpenFile(std::u16string_view(localPath), "rb");
    if (!f)
        return;
    char notes[2048];
    size_t n = std::fread(notes, 1, sizeof notes - 1, f);
    std::fclose(f);
    Say("Patch notes:\n" + std::string(notes, n));
}

void OnHttpStart(int32_t) { g_lastPercent = -1; }
void OnHttpProgress(int32_t position, int32_t total) {
    int percent = 0;
    if (total > 0) {
        int64_t p = int64_t(position) * 100 / total;
        percent = int(p > 100 ? 100 : p < 0 ? 0 : p);
    }
    std::string name = EntryName();
    char status[160];
    const VXVersionEntry* entry =
        g_updater->currentIndex >= 0 ? g_updater->versions.GetEntry(uint32_t(g_updater->currentIndex)) : nullptr;
    if (g_updater->notesPhase && entry) {
        // Not a byte of the pack yet: the notes are named, and the total stays where it was.
        std::snprintf(status, sizeof status, "Downloading Patch Notes of %d.%d.%d (%2d%%)...", entry->a, entry->b,
                      entry->c, percent);
        Progress(percent, status, 0);
        return;
    }
    if (name.empty())
        std::snprintf(status, sizeof status, "Downloading Version List...");
    else
        std::snprintf(status, sizeof status, "Downloading %s.%s (%2d%%)...", name.c_str(),
                      g_updater->blockListPhase ? "vxs" : "vxp", percent);
    Progress(percent, status, position > 0 ? uint64_t(position) : 0);
}
void OnUnpackProgress(uint32_t done, uint32_t start, uint32_t count, uint64_t bytes) {
    if (done < start)
        return; // skipped by the checkpoint
    g_updater->SaveUnpackCheckpoint(done);
    int percent = count ? int(uint64_t(done) * 100 / count) : 100;
    std::string name = EntryName();
    char status[160];
    std::snprintf(status, sizeof status, "Unpacking %s (%2d%%)...", name.c_str(), percent > 100 ? 100 : percent);
    Progress(percent, status, g_updater->UnpackShare(done, count, bytes));
}

void OnSignal(int signal) { g_stop = signal; }

// The first process of --self-copy hands a stop on to its copy, which says it and ends. One that
// comes before the copy's id is known waits for it.
volatile std::sig_atomic_t g_copy = 0, g_stopBeforeCopy = 0;
void ForwardSignal(int signal) {
    if (g_copy > 0)
        ::kill(pid_t(g_copy), signal);
    else
        g_stopBeforeCopy = signal;
}

constexpr const char* kUsage =
    "usage: vxupdate-console [--folder DIR] [--server N] [--lock FILE] [--self-copy] [--help]\n";
constexpr const char* kOptions =
    "Runs one update of an installation folder from its patch server.\n"
    "  --folder DIR  the installation folder (default: the folder of this program)\n"
    "  --server N    row of the server in the first zone of server.ini, from 0\n"
    "                (default: SelectedServer of UpdatetoolConfig.ini, else 0)\n"
    "  --lock FILE   the single-instance lock file (default: the updater's own)\n"
    "  --self-copy   first restart from a \".tmp\" copy of this program, as the updater does;\n"
    "                this process waits for the copy and ends with its status\n"
    "  --help        this list\n"
    "Exit status: 0 the installation is current (updated or up to date),\n"
    "1 the update failed, 2 stopped by a signal, 3 another updater is running, 4 a bad command line.\n";

// Names what is wrong with the command line and ends with the usage status.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "vxupdate-console: %s\n%s", why.c_str(), kUsage);
    return kExitUsage;
}

// A row of the server list: decimal digits only, so "abc", "-1" or "2x" never pass as row 0, and
// nothing beyond an int.
bool ParseRow(const std::string& text, int* row) {
    long value = 0;
    if (!VXToolCommandLine::ReadNumber(text, 0, INT_MAX, &value))
        return false;
    *row = int(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder, lockPath;
    int server = -1;
    std::string serverText; // as given, for the line that refuses it
    bool selfCopy = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.find("*_*") != std::string::npos)
            continue; // the marker the running copy is started with
        if (a == "--help" || a == "-h") {
            std::printf("%s%s", kUsage, kOptions);
            return 0;
        }
        if (a == "--self-copy") {
            selfCopy = true;
            continue;
        }
        if (a != "--folder" && a != "--server" && a != "--lock")
            return Refuse("unknown option '" + a + "'");
        if (i + 1 >= args.size() || args[i + 1].empty())
            return Refuse(a + " needs a value");
        const std::string& value = args[++i];
        if (a == "--folder")
            folder = value;
        else if (a == "--lock")
            lockPath = value;
        else if (serverText = value; !ParseRow(value, &server))
            return Refuse("--server '" + value + "' is not a row number (0, 1, ...)");
    }
    const bool serverGiven = server >= 0;
    if (folder.empty())
        folder = platform::FolderOf(platform::ProgramPath());
    else if (!platform::IsDirectory(folder))
        return Refuse("--folder '" + folder + "': " +
                      (platform::FileExists(folder) ? "not a folder" : "no such folder"));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::u16string wideFolder = platform::FromUtf8(folder);
    if (serverGiven && platform::FileExists(platform::HostPath(wideFolder + u"server.ini"))) {
        // Refused here, before a copy starts or the lock is taken, naming the row asked for. A
        // folder without server.ini has no server information at all, whatever the row: the run
        // says so as it does without --server.
        VXServerList list;
        list.Load((wideFolder + u"server.ini").c_str());
        if (!list.GetServer(uint32_t(server))) {
            const VXServerZone* zone = list.GetZone(0);
            uint32_t count = zone ? zone->servers.GetCount() : 0;
            return Refuse("--server " + serverText + ": the first zone of " + folder + "server.ini has " +
                          (count == 0 ? std::string("no server")
                                      : "servers 0 to " + std::to_string(count - 1) + " only"));
        }
    }
    if (selfCopy) {
        std::string message;
        int copy = 0;
        // Set before the copy starts: a stop that comes while it starts reaches it too, once its
        // id is known.
        std::signal(SIGINT, ForwardSignal);
        std::signal(SIGTERM, ForwardSignal);
        switch (UpdaterSelfCopy(args, &message, &copy)) {
        case VXSELFCOPY_STARTED: {
            g_copy = copy;
            if (g_stopBeforeCopy)
                ::kill(pid_t(copy), g_stopBeforeCopy);
            // The copy's output comes first, then its status is this one: a script or a shell
            // prompt sees the update end, not its start.
            const int status = platform::WaitProcess(copy);
            return status < 0 ? kExitFailed : status >= 128 ? kExitStopped : status;
        }
        case VXSELFCOPY_RUN_IN_PLACE: Say(message); break;
        case VXSELFCOPY_IS_COPY: break;
        }
    }
    VXUpdaterLocks lock;
    std::string message;
    if (!lock.Take(lockPath, folder, &message)) {
        Say("Info: " + message);
        return kExitBusy;
    }
    g_folder = folder;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    static VXUpdater updater;
    g_updater = &updater;
    updater.SetProgramFolder(wideFolder.c_str());

    // Options as the window keeps them; a stored 0 is taken as it is.
    VXIniFile config((wideFolder + u"UpdatetoolConfig.ini").c_str());
    VXIniString startClient = config.GetString(u"Main", u"StartClient");
    g_startClient = startClient.View().empty() || IniTextToInt(startClient.View()) != 0;
    g_clearTempFiles = config.GetInt(u"Main", u"ClearTempFiles", 0) != 0;
    if (!serverGiven)
        server = config.GetInt(u"Main", u"SelectedServer", 0);

    updater.OnDownloadStart = OnDownloadStart;
    updater.OnDownloadFinished = OnDownloadFinished;
    updater.OnInfo = OnInfo;
    updater.OnError = OnError;
    updater.OnUnpackStart = OnUnpackStart;
    updater.OnUnpackDone = OnUnpackDone;
    updater.OnConnectionFailed = OnConnectionFailed;
    updater.IsClosing = IsClosing;
    updater.OnAllDone = OnAllDone;
    updater.OnToolUpdated = OnToolUpdated;
    updater.OnPatchNotes = OnPatchNotes;
    updater.http.onStart = OnHttpStart;
    updater.http.onProgress = OnHttpProgress;
    updater.http.isAborting = IsClosing;
    updater.unpacker.onProgress = OnUnpackProgress;
    updater.unpacker.isAborting = IsClosing;
    updater.continueAfterToolUpdate = true;

    updater.Init();
    updater.Run(uint32_t(server));
    if (g_exit != 0)
        return g_exit;
    // The driver's notices ("Can not find server info", a version list it gave up on) end the
    // run without an error, yet nothing was brought up to date: only the run's end is success.
    if (g_done)
        return 0;
    if (g_stop) {
        Say(std::string("The update was stopped by ") + (g_stop == SIGINT ? "SIGINT." : "SIGTERM."));
        return kExitStopped;
    }
    return kExitFailed;
}
