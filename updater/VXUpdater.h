// The update driver: one whole update for the server the user picked. It fetches the server's
// version list, replaces the updater itself when the server says so, checks the free disk
// space, then version by version fetches the patch notes, downloads and checks the pack,
// unpacks it with a resumable checkpoint and records the installed version. It knows nothing
// of the window and reports through eleven callbacks.
#pragma once

#include "core/VXString.h"
#include "updater/CPackCompress.h"
#include "updater/VXHttpDownloader.h"
#include "updater/VXServerList.h"
#include "updater/VXUnpackCheckpoint.h"
#include "updater/VXVersionList.h"

#include <cstdint>

// Results of DownloadPack beside the downloader's codes.
enum VXPackDownloadResult : int32_t {
    VXPACK_OK = 0,
    VXPACK_LOCAL_FILE = 5, // the local pack could not be opened or recreated
    VXPACK_BLOCK_LIST = 9, // the block list could not be read, or it names no block
    VXPACK_DISK_FULL = 11, // a block could not be written in full
};

class VXUpdater {
public:
    // The callbacks, in their order; a null one is skipped (a null IsClosing never stops).
    void (*OnDownloadStart)(const VXChar* text) = nullptr;
    void (*OnDownloadFinished)() = nullptr;
    void (*OnInfo)(const VXChar* text) = nullptr;
    void (*OnError)(const VXChar* text) = nullptr;
    void (*OnUnpackStart)(int32_t index) = nullptr;
    void (*OnUnpackDone)(int32_t index) = nullptr;
    void (*OnConnectionFailed)(const VXChar* url, int32_t result) = nullptr;
    int (*IsClosing)() = nullptr;
    void (*OnAllDone)() = nullptr;
    void (*OnToolUpdated)() = nullptr;
    void (*OnPatchNotes)(const VXChar* url, const VXChar* localPath) = nullptr;

    static constexpr uint32_t kCheckpointIntervalMs = 60000;
    static constexpr uint32_t kFirstRetryDelayMs = 1000;
    static constexpr uint32_t kLastRetryDelayMs = 30000;

    VXUpdater() = default;
    VXUpdater(const VXUpdater&) = delete;
    VXUpdater& operator=(const VXUpdater&) = delete;

    // The folder of the running program, with its trailing separator; every file is relative
    // to it. Set before Init.
    void SetProgramFolder(const VXChar* folder);
    const VXString& GetProgramFolder() const { return programFolder_; }

    // Loads "server.ini", the installed version and updater number from "version.ver" and
    // "record.ini".
    void Init();
    // The whole update for server number row of the first zone; reports through the callbacks.
    void Run(uint32_t row);

    // The pack base name of the current version, "updatetool" for the updater's own pack, or
    // null when the current index names no entry.
    const VXChar* GetEntryName() const;
    // The unpacker's progress hands over the files written so far; saved at most once a minute.
    void SaveUnpackCheckpoint(uint32_t filesDone);
    // For the total percent: the part of the current version's ZipSize that its unpacking has
    // covered once filesPassed files (bytes: their byte figures) are passed; the whole ZipSize
    // at the last file. The bytes as they are while no version entry is current.
    uint64_t UnpackShare(uint32_t filesPassed, uint32_t fileCount, uint64_t bytes) const;
    // The whole update's percent over the newer versions' packs (VXUpdaterProgress::TotalPercent
    // at the current version), or -1 when there is nothing to count.
    int32_t TotalPercent(int32_t phase, uint64_t bytes) const;

    // What the status line says after a failed request that is asked again: what the server
    // answered and for which address ("404 Not Found for http://.../00.02.00.06.vxp.txt") when it
    // answered with an error, else that the connection failed for the current version (or the
    // version list). Ends with ", retrying...".
    VXString RetryText(const VXChar* url, int32_t result) const;

    // Steps of Run, open for the window and for tests.
    bool SaveVersion();
    // Installs the updater's own pack and records its number; true when it did (OnToolUpdated
    // has then been called).
    bool UpdateTool(const VXServerInfo& server);
    // Records the updater number in "version.ver" ([ToolVersion] SubVer); false when it could not.
    bool SaveToolNumber(int32_t number);
    // "Can not write <path>: <reason>" (error: errno; 0 "unknown error"), the path as the system
    // names it: the words of every local file the updater cannot write.
    static VXString WriteFailureText(const VXChar* path, int error);
    int32_t DownloadPatchNotes(const VXVersionEntry& entry, const VXServerInfo& server);
    // True when more than bytes are free in the program folder (also when the query fails).
    bool CheckDiskSpace(uint64_t bytes) const;
    int32_t DownloadVersionList(const VXChar* url, const VXChar* localPath);
    // Brings one pack into the "packs" folder, every block checked; see VXPackDownload.cpp.
    int32_t DownloadPack(const VXChar* localBase, const VXChar* remoteBase, const VXChar* expectedCrc);

    VXServerList servers;
    VXVersionList versions;
    VXHttpDownloader http;
    CPackCompress unpacker;
    VXVersionEntry local;      // the installed version and the base name of its pack
    int32_t currentIndex = 0;  // -1 while the updater's own pack is handled
    int32_t blockListPhase = 0; // 1 while a pack's block list is fetched
    int32_t notesPhase = 0;     // 1 while a version's patch notes are fetched
    VXUnpackCheckpoint record;
    // The updater number last installed from the updater's pack; the pack is installed only when
    // the server names a higher one. 1 (the updater as shipped) when none is recorded.
    int32_t toolNumber = kShippedToolNumber;
    static constexpr int32_t kShippedToolNumber = 1;
    // After the updater's own pack: false, OnToolUpdated ends the run (the window starts the new
    // updater); true, the run goes on with the versions (the console front end).
    bool continueAfterToolUpdate = false;

private:
    // After a failed request: waits the current back-off (asking IsClosing and pumping the
    // downloader's pump meanwhile), then doubles it up to the limit. True when told to stop.
    bool BackOff(uint32_t* delayMs);
    bool Closing() const { return IsClosing && IsClosing() != 0; }
    void Info(const VXChar* text) const {
        if (OnInfo)
            OnInfo(text);
    }
    void Error(const VXChar* text) const {
        if (OnError)
            OnError(text);
    }
    // Keeps "Can not write <path>: <reason>" for the error that ends the run (error: errno).
    void NoteWriteFailure(const VXChar* path, int error);
    // The same for the downloader's last local file.
    void NoteLocalFailure() { NoteWriteFailure(http.LocalFailurePath().c_str(), http.LocalFailureError()); }
    // Reads the pack's index and unpacks it from the checkpoint; false (reported) on failure.
    bool Unpack(const VXString& packPath, const VXChar* baseName, const VXChar* crc, bool useCheckpoint);
    VXString Path(const VXChar* relative) const;

    VXString programFolder_;
    int32_t notesVersion_[3] = {-1, -1, -1};
    uint64_t packFigureTotal_ = 0; // the byte figures of the pack being unpacked
    VXString writeFailure_;        // the local file that could not be written, and why
    uint32_t lastCheckpointTick_ = 0;
    bool checkpointClockStarted_ = false;
};
