/*
 * Carries out one update from the version list to the last installed pack, with Run as the thread
 * that ties the other methods together. SetProgramFolder and then Init must come first, because
 * Run compares the list with the version and updater number that Init reads. currentIndex tells
 * the helpers what is in hand: -2 the version list, -1 the updater's own pack, 0 and up an entry
 * of versions; names, checkpoints and percentages follow from it. A step that cannot write a local
 * file leaves the words in writeFailure_, and they are shown when the run ends. A wish to close is
 * asked for between the steps and ends the run without an error text.
 */
#include "updater/VXUpdater.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "updater/VXIniFile.h"
#include "updater/VXUpdateLog.h"
#include "updater/VXUpdaterProgress.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The project's web site, named when the updater itself is too old to go on.
constexpr const VXChar* kWebSite = u"www.vexmoor.example";

// Works on a copy, so a stays unchanged and the result can be passed on as a temporary.
VXString Joined(const VXString& a, const VXChar* b) {
    VXString s(a);
    s += b;
    return s;
}

// A local path as the system names it, for the texts that name a file.
VXString Shown(std::u16string_view path) { return VXString(platform::FromUtf8(platform::HostPath(path)).c_str()); }

// An errno of 0 means that no cause was recorded; strerror would then describe success, which
// makes no sense after "Can not write".
VXString Reason(int error) {
    return VXString(platform::FromUtf8(error ? std::strerror(error) : "unknown error").c_str());
}

} // namespace

// Null becomes the empty string, and Path then yields names relative to the current directory.
void VXUpdater::SetProgramFolder(const VXChar* folder) {
    programFolder_ = folder ? folder : u"";
    SetUpdaterLogFolder(programFolder_.GetBuffer());
}

// Adds no separator, so the folder must bring its own: "C:\Game" and "server.ini" would give
// "C:\Gameserver.ini".
VXString VXUpdater::Path(const VXChar* relative) const { return Joined(programFolder_, relative); }

void VXUpdater::Init() {
    SetUpdaterLogFolder(programFolder_.GetBuffer());
    servers.Load(Path(u"server.ini").GetBuffer());
    VXIniFile version(Path(u"version.ver").GetBuffer());
    local.SetVersion(version.GetInt(u"Main", u"MainVer", 0), version.GetInt(u"Main", u"SubVer", 0),
                     version.GetInt(u"Main", u"MicroVer", 0), version.GetInt(u"Main", u"AttachVer", 0));
    toolNumber = version.GetInt(u"ToolVersion", u"SubVer", kShippedToolNumber);
    record.Load(Path(u"record.ini").GetBuffer());
}

const VXChar* VXUpdater::GetEntryName() const {
    if (currentIndex == -1)
        return u"updatetool";
    // Catches the -2 that Run sets for the version list, before the cast below could turn it into
    // a huge unsigned index. Callers take the null as "no pack in hand".
    if (currentIndex < 0)
        return nullptr;
    const VXVersionEntry* entry = versions.GetEntry(uint32_t(currentIndex));
    return entry ? entry->baseName.GetBuffer() : nullptr;
}

// Called for the files as they are unpacked, but writes only when the interval is over. The first
// call of a run merely starts the clock: calls at 0, 59999 and 60000 ms save once, at the last,
// and the next save is due from 120000 ms on. The clock is not reset between packs.
void VXUpdater::SaveUnpackCheckpoint(uint32_t filesDone) {
    const uint32_t now = platform::TickCount();
    if (!checkpointClockStarted_) {
        checkpointClockStarted_ = true;
        lastCheckpointTick_ = now;
        return;
    }
    if (ElapsedTicks(lastCheckpointTick_, now) < kCheckpointIntervalMs)
        return;
    lastCheckpointTick_ = now;
    if (currentIndex < 0)
        return; // the updater's own pack is always unpacked whole
    const VXVersionEntry* entry = versions.GetEntry(uint32_t(currentIndex));
    // Name and CRC are stored with the count because Unpack later asks StartIndex with the same
    // two to find where to go on.
    if (entry)
        record.Save(entry->baseName.GetBuffer(), entry->crc.GetBuffer(), filesDone);
}

VXString VXUpdater::WriteFailureText(const VXChar* path, int error) {
    VXString text;
    text.Format(u"Can not write %s: %s", Shown(path ? path : u"").GetBuffer(), Reason(error).GetBuffer());
    return text;
}

void VXUpdater::NoteWriteFailure(const VXChar* path, int error) { writeFailure_ = WriteFailureText(path, error); }

// Only the two results that mean "the server replied" make it ask for a status line. An empty
// status line falls through to the connection text, just like the other results.
VXString VXUpdater::RetryText(const VXChar* url, int32_t result) const {
    VXString text;
    const std::string answer =
        result == VXHTTP_STATUS || result == VXHTTP_NOT_SATISFIABLE ? http.StatusLine() : std::string();
    if (!answer.empty()) {
        text.Format(u"%s for %s, retrying...", platform::FromUtf8(answer).c_str(), url ? url : u"");
        return text;
    }
    // GetEntryName gives null while the version list is fetched, which selects the second wording.
    const VXChar* name = GetEntryName();
    if (name && name[0])
        text.Format(u"Connection failed while downloading %s, retrying...", name);
    else
        text = u"Connection failed while downloading version list, retrying...";
    return text;
}

// Relies on packFigureTotal_, which Unpack sets before the first file is extracted. With
// currentIndex at -1 or -2 there is no ZipSize to take a share of, so the bytes go back as they
// came.
uint64_t VXUpdater::UnpackShare(uint32_t filesPassed, uint32_t fileCount, uint64_t bytes) const {
    const VXVersionEntry* entry = currentIndex >= 0 ? versions.GetEntry(uint32_t(currentIndex)) : nullptr;
    if (!entry)
        return bytes;
    return VXUpdaterProgress::UnpackShare(uint32_t(entry->zipSize), bytes, packFigureTotal_, filesPassed, fileCount);
}

// Builds the list of sizes afresh at each call, so it follows whatever versions holds now. The
// cast to uint32_t keeps a size with its top bit set positive when it is widened to 64 bits.
int32_t VXUpdater::TotalPercent(int32_t phase, uint64_t bytes) const {
    std::vector<uint64_t> sizes;
    for (uint32_t i = 0; i < versions.GetCount(); ++i)
        sizes.push_back(uint32_t(versions.GetEntry(i)->zipSize));
    return VXUpdaterProgress::TotalPercent(sizes.data(), sizes.size(), currentIndex, phase, bytes);
}

// Writes what local holds, so Run sets local to the new version just before. The file is opened
// with its present contents and only these four keys are set; the updater number lives in another
// section of it.
bool VXUpdater::SaveVersion() {
    VXIniFile file(Path(u"version.ver").GetBuffer());
    file.SetInt(u"Main", u"MainVer", local.a);
    file.SetInt(u"Main", u"SubVer", local.b);
    file.SetInt(u"Main", u"MicroVer", local.c);
    file.SetInt(u"Main", u"AttachVer", local.d);
    if (file.Save())
        return true;
    NoteWriteFailure(Path(u"version.ver").GetBuffer(), errno);
    return false;
}

bool VXUpdater::SaveToolNumber(int32_t number) {
    VXIniFile file(Path(u"version.ver").GetBuffer());
    file.SetInt(u"ToolVersion", u"SubVer", number);
    if (file.Save()) {
        // Changed only after the file is written, so that memory never claims a number the disk
        // does not have.
        toolNumber = number;
        return true;
    }
    NoteWriteFailure(Path(u"version.ver").GetBuffer(), errno);
    return false;
}

// The comparison is strict: with 1000 bytes free, a need of 999 passes and a need of 1000 does
// not. An empty program folder is asked about as ".", the current directory.
bool VXUpdater::CheckDiskSpace(uint64_t bytes) const {
    int64_t free = platform::FreeDiskSpace(platform::HostPath(programFolder_.GetLength() ? programFolder_.View()
                                                                                          : std::u16string_view(u".")));
    if (free < 0)
        return true; // unknown: let the writes themselves report a full disk
    return bytes < uint64_t(free);
}

// Has no limit on attempts: it ends with the list, with a local file error or when BackOff is told
// to stop. The waits grow from 1000 ms to 2000, 4000, 8000 and 16000 and then stay at 30000.
// Whatever is not 0 means there is no list to load.
int32_t VXUpdater::DownloadVersionList(const VXChar* url, const VXChar* localPath) {
    const std::string host = platform::HostPath(std::u16string_view(localPath ? localPath : u""));
    uint32_t delay = kFirstRetryDelayMs;
    for (;;) {
        platform::RemoveFile(host); // a failed attempt's bytes never lead the next one's
        int32_t r = http.DownloadFile(url, localPath);
        // The list is fetched whole, without a range: a 416 brings no list, so it is retried like
        // any failure instead of going on with an empty list ("up to date" with an old client).
        if (r == VXHTTP_OK)
            return 0;
        // The server answered; asking it again cannot make the file writable.
        if (r == VXHTTP_LOCAL_FILE) {
            NoteLocalFailure();
            return r;
        }
        if (OnConnectionFailed)
            OnConnectionFailed(url, r);
        if (BackOff(&delay))
            return r;
    }
}

int32_t VXUpdater::DownloadPatchNotes(const VXVersionEntry& entry, const VXServerInfo& server) {
    if (entry.a == notesVersion_[0] && entry.b == notesVersion_[1] && entry.c == notesVersion_[2])
        return 0;
    VXString tail;
    tail.Format(u"PatchNotes/%d.%d.%d.txt", entry.a, entry.b, entry.c);
    const VXString url = Joined(server.patchnotes, tail.GetBuffer());
    const VXString localPath = Path(u"PatchNotes.txt");
    VXString title;
    title.Format(u"Patch Notes of %d.%d.%d", entry.a, entry.b, entry.c);
    if (OnDownloadStart)
        OnDownloadStart(title.GetBuffer());
    int32_t r = VXHTTP_CONNECT;
    {
        // The phase ends with the attempts, whichever way they end.
        notesPhase = 1;
        struct EndPhase {
            int32_t& phase;
            ~EndPhase() { phase = 0; }
        } endPhase{notesPhase};
        for (int attempt = 0; attempt < 2; ++attempt) {
            platform::RemoveFile(platform::HostPath(localPath.View()));
            r = http.DownloadFile(url.GetBuffer(), localPath.GetBuffer());
            // A 416 ends the attempts like a success, but the test after the loop shows notes only
            // for VXHTTP_OK.
            if (r == VXHTTP_OK || r == VXHTTP_NOT_SATISFIABLE)
                break;
            if (r == VXHTTP_LOCAL_FILE) {
                NoteLocalFailure();
                return r;
            }
            if (OnConnectionFailed)
                OnConnectionFailed(url.GetBuffer(), r);
            // Leaves before the version is noted as handled; the caller asks Closing itself and
            // ends the run.
            if (Closing())
                return r;
        }
    }
    if (r == VXHTTP_OK && OnPatchNotes)
        OnPatchNotes(url.GetBuffer(), localPath.GetBuffer());
    // Once per MainVer.SubVer.MicroVer and run, also when both attempts failed.
    notesVersion_[0] = entry.a;
    notesVersion_[1] = entry.b;
    notesVersion_[2] = entry.c;
    return 0;
}

// Reports its own failures through Error, so callers simply return on false. A false with kPackOk
// as the error means that the user stopped the extraction, and then nothing is reported.
bool VXUpdater::Unpack(const VXString& packPath, const VXChar* baseName, const VXChar* crc, bool useCheckpoint) {
    VXString text;
    unpacker.SetPackPath(packPath.GetBuffer());
    if (!unpacker.ReadIndex()) {
        text.Format(u"Can not read the pack %s: %s", baseName, PackErrorText(unpacker.GetLastError()));
        Error(text.GetBuffer());
        return false;
    }
    // Must be set before ExtractAll, whose progress callbacks lead to UnpackShare.
    packFigureTotal_ = unpacker.GetIndex().ByteFigureTotal();
    uint32_t start = useCheckpoint ? record.StartIndex(baseName, crc, unpacker.FileCount()) : 0;
    if (!unpacker.ExtractAll(programFolder_.GetBuffer(), &start)) {
        const PackError e = unpacker.GetLastError();
        // These two errors concern the file being written, so they get the path and errno; the
        // others concern the pack and name the file inside it.
        if (e == kPackCannotCreate || e == kPackWriteFailed) {
            NoteWriteFailure(unpacker.GetLastErrorFile().GetBuffer(), unpacker.GetLastErrorNumber());
            Error(writeFailure_.GetBuffer());
        } else if (e != kPackOk) {
            text.Format(u"Can not unpack %s: %s %s", baseName, PackErrorText(e),
                        Shown(unpacker.GetLastErrorFile().View()).GetBuffer());
            Error(text.GetBuffer());
        }
        return false; // stopped by the user, or reported above
    }
    return true;
}

// Download, unpack and record, in this order: true is returned only once the number is in
// "version.ver". A failure before that leaves the old number, so the next run tries the same pack
// again.
bool VXUpdater::UpdateTool(const VXServerInfo& server) {
    currentIndex = -1;
    const VXString remoteBase = Joined(server.serverAddr, u"updatertool");
    if (OnDownloadStart)
        OnDownloadStart(Joined(remoteBase, u".vxp.txt").GetBuffer()); // the address asked for
    const VXString localBase = Path(u"packs/updatertool");
    int32_t r = DownloadPack(localBase.GetBuffer(), remoteBase.GetBuffer(), versions.toolCrc.GetBuffer());
    http.Close();
    if (OnDownloadFinished)
        OnDownloadFinished();
    // Asked before the result is looked at, so that a download broken off by closing is not shown
    // as a failure.
    if (Closing())
        return false;
    if (r != VXPACK_OK) {
        VXString text;
        if (r == VXPACK_DISK_FULL)
            text = u"Disk space is not enough.";
        else if (r == VXPACK_LOCAL_FILE)
            text = writeFailure_;
        else
            text.Format(u"Download of the pack %s failed (#%d)", u"updatertool", r);
        Error(text.GetBuffer());
        return false;
    }
    if (OnUnpackStart)
        OnUnpackStart(-1);
    // A half-written updater must not be started: the failure is reported instead.
    if (!Unpack(Joined(localBase, u".vxp"), u"updatertool", versions.toolCrc.GetBuffer(), false))
        return false;
    // Without the number the next run would install the same pack again, and never the versions.
    if (!SaveToolNumber(versions.toolSubVer)) {
        Error(writeFailure_.GetBuffer());
        return false;
    }
    if (OnToolUpdated)
        OnToolUpdated();
    return true;
}

// Stops at the first failure, but loses nothing finished: the version is recorded after each pack,
// and the next run compares the list with that. OnAllDone is called only when the last pack is in
// or there was none to install.
void VXUpdater::Run(uint32_t row) {
    const VXServerInfo* server = servers.GetServer(row);
    if (!server) {
        Info(u"Can not find server info");
        return;
    }
    VXString text;
    const VXString listUrl = Joined(server->serverAddr, u"versionlist.htm");
    if (OnDownloadStart)
        OnDownloadStart(listUrl.GetBuffer());
    const std::string packs = platform::HostPath(Path(u"packs").View());
    // Cleared first, so that a failure that sets no errno reads "unknown error" instead of an old,
    // unrelated cause.
    errno = 0;
    if (!platform::MakeDirectories(packs)) {
        const int why = errno; // before the look below sets errno its own way
        const bool inTheWay = platform::FileExists(packs);
        text.Format(u"Can not make the folder %s: %s", Shown(Path(u"packs").View()).GetBuffer(),
                    inTheWay ? u"a file of that name is in the way" : Reason(why).GetBuffer());
        Error(text.GetBuffer());
        return;
    }
    const VXString listPath = Path(u"packs/versionlist.htm");
    currentIndex = -2; // no entry yet: the texts speak of the version list
    int32_t r = DownloadVersionList(listUrl.GetBuffer(), listPath.GetBuffer());
    if (r == VXHTTP_LOCAL_FILE) {
        Error(writeFailure_.GetBuffer());
        return;
    }
    if (r != 0) {
        text.Format(u"Download the version-list-file faild(#%d)", r);
        Info(text.GetBuffer());
        return;
    }
    versions.Load(listPath.GetBuffer(), &local);

    // Tested before the disk space and before any pack, so nothing is installed by an updater the
    // server calls too old.
    if (versions.toolMainVer > 0) {
        text = u"Please download the new version of VEX updater from ";
        text += kWebSite;
        text += u".";
        Error(text.GetBuffer());
        return;
    }

    // Space for what is unpacked plus the largest pack not yet on disk. With an unzipTotal of 500
    // and packs of 40, 90 and 60, the need is 590, or 500 when the pack of 90 is already there.
    uint64_t needed = versions.unzipTotal;
    const VXVersionEntry* largest = nullptr;
    for (uint32_t i = 0; i < versions.GetCount(); ++i) {
        const VXVersionEntry* e = versions.GetEntry(i);
        if (!largest || uint32_t(e->zipSize) > uint32_t(largest->zipSize))
            largest = e;
    }
    if (largest) {
        VXString pack = Path(u"packs/");
        pack += largest->baseName;
        pack += u".vxp";
        if (!platform::FileExists(platform::HostPath(pack.View())))
            needed += uint32_t(largest->zipSize);
    }
    if (!CheckDiskSpace(needed)) {
        Error(u"Disk space is not enough.");
        return;
    }

    // Comes before the check for an empty list, so a new updater is installed even when the client
    // itself is up to date.
    if (versions.toolSubVer > toolNumber) {
        if (!UpdateTool(*server) || !continueAfterToolUpdate || Closing())
            return;
    }
    if (versions.GetCount() == 0) {
        Info(u"The client is up to date.");
        if (OnAllDone)
            OnAllDone();
        return;
    }

    for (uint32_t i = 0; i < versions.GetCount(); ++i) {
        // Set before the callbacks below, which read the name and the percentages through it.
        currentIndex = int32_t(i);
        const VXVersionEntry* entry = versions.GetEntry(i);
        if (!entry) {
            Error(u"Can not file the version in version list");
            return;
        }
        const VXString remoteBase = Joined(server->serverAddr, entry->baseName.GetBuffer());
        if (OnDownloadStart)
            OnDownloadStart(Joined(remoteBase, u".vxp.txt").GetBuffer()); // the address asked for
        if (DownloadPatchNotes(*entry, *server) == VXHTTP_LOCAL_FILE) {
            Error(writeFailure_.GetBuffer());
            return;
        }
        VXString localBase = Path(u"packs/");
        localBase += entry->baseName;
        // A close during the notes skips the download; VXPACK_OK only fills the gap, as the
        // Closing test below returns before the result is used.
        r = Closing() ? VXPACK_OK : DownloadPack(localBase.GetBuffer(), remoteBase.GetBuffer(), entry->crc.GetBuffer());
        http.Close();
        if (OnDownloadFinished)
            OnDownloadFinished();
        if (Closing())
            return;
        if (r != VXPACK_OK) {
            if (r == VXPACK_DISK_FULL)
                text = u"Disk space is not enough.";
            else if (r == VXPACK_LOCAL_FILE)
                text = writeFailure_;
            else
                text.Format(u"Download of the pack %s failed (#%d)", entry->baseName.GetBuffer(), r);
            Error(text.GetBuffer());
            return;
        }
        if (OnUnpackStart)
            OnUnpackStart(int32_t(i));
        if (!Unpack(Joined(localBase, u".vxp"), entry->baseName.GetBuffer(), entry->crc.GetBuffer(), true))
            return;
        // Only after the whole pack is unpacked; an interrupted one stays unrecorded and is taken
        // up again from its checkpoint.
        local.SetVersion(entry->a, entry->b, entry->c, entry->d);
        if (!SaveVersion()) {
            Error(writeFailure_.GetBuffer());
            return;
        }
        // Follows the save, because the receiver may delete the pack, which would be needed again
        // if the version were not recorded.
        if (OnUnpackDone)
            OnUnpackDone(int32_t(i));
        if (Closing())
            return;
    }
    if (OnAllDone)
        OnAllDone();
}
