// Everything the user sees of the updater: page 9 on the UI engine built over the updater's own
// "UpdateTool" folder, its buttons, list, labels and bars, the two options, the update driver
// started from a window timer, and the driver's, downloader's and unpacker's progress turned into
// the status line, the rate and time-left line and the two bars. The whole update runs inside one
// timer callback on the only thread, so the nested message pumps that keep the window alive
// during it live here too.
#pragma once

#include "core/VXString.h"
#include "core/VXTypes.h"
#include "platform/Window.h"
#include "updater/VXUpdaterOptions.h"
#include "updater/VXUpdaterProgress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CGfxDisplay;
class CGfxSurface;
class VXFontManager;
class VXResourceObjectManager;
class VXResourceRegistryScope;
class VXSurfaceHolder;
class VXUIManager;
class VXUIObject;
class VXUIObjectMananger;
class VXUpdater;
class VXUserEvent;
class VXUpdaterLocks;

// Page 9's controls.
enum : uint32_t {
    VXUPD_MAIN_PANEL = 90000,
    VXUPD_ENTER = 90001,
    VXUPD_OPTIONS = 90002,
    VXUPD_SERVER_LIST = 90003,
    VXUPD_NOTES = 90004,
    VXUPD_EXIT = 90006,
    VXUPD_WEB_SITE = 90007,
    VXUPD_EXIT2 = 90008,
    VXUPD_FILE_BAR = 90011,
    VXUPD_TOTAL_BAR = 90012,
    VXUPD_STATUS = 90013,
    VXUPD_DETAIL = 90014,
    VXUPD_VERSION = 90015,
    VXUPD_SERVER_UP = 90016,
    VXUPD_SERVER_DOWN = 90017,
    VXUPD_NOTES_UP = 90018,
    VXUPD_NOTES_DOWN = 90019,
    VXUPD_OPTIONS_PANEL = 90100,
    VXUPD_CLEAR_TEMP = 90101,
    VXUPD_START_CLIENT = 90102,
    VXUPD_OPTIONS_OK = 90105,
    VXUPD_OPTIONS_CANCEL = 90106,
};

// Window timers: the update's start, the close after an error, the progress tick.
enum : uint32_t { VXUPD_TIMER_UPDATE = 800, VXUPD_TIMER_CLOSE = 801, VXUPD_TIMER_PROGRESS = 802 };
inline constexpr uint32_t kVXUpdateDelayMs = 300, kVXCloseDelayMs = 10000, kVXProgressTickMs = 1000;

// The project's site, opened by the web-site button.
inline constexpr const char* kVXUpdaterWebSite = "https://vexmoor.example.org/";

// Patch notes as the label shows them: at most 2047 bytes of UTF-8; a sequence cut by that limit
// is dropped, a byte that is no UTF-8 shows as U+FFFD.
std::u16string VXWidenPatchNotes(const char* bytes, size_t length, bool cutAtLimit);

// Why the updater's page cannot be had from the installation in programFolder (a trailing
// separator or none): its "UpdateTool" folder or the page file "resource\ui\00009.s02" in it
// missing, unreadable or empty, with the path (UTF-8); "" when the file is there to be read.
std::string VXUpdaterPageProblem(const std::u16string& programFolder);

class VXUpdaterApp {
public:
    static constexpr size_t kNotesLimit = 2047;
    static constexpr uint32_t kRedrawPauseMs = 50;
    static constexpr uint32_t kPeekPassMs = 32;

    static VXUpdaterApp& Get();

    // Builds the UI engine on "<program folder>UpdateTool\", opens page 9 and wires it; called once
    // by the application's InitInstance. The window procedure is what the pumps hand events to.
    void BuildPage(CGfxSurface* backBuffer, CGfxDisplay* display, platform::Window* window, uint32_t* quitFlag);
    // Why the last BuildPage found no page 9 to show (the folder or the page, its path and the
    // reason, UTF-8); "" when the page opened.
    const std::string& StartProblem() const { return startProblem_; }
    // Releases everything BuildPage made, the driver's connection and files included.
    void Shutdown();
    // Sets the quit flag and asks the window to close.
    void CloseWindow();

    // Where the program's files are (a trailing separator); the running program's folder unless a
    // test or the program sets it first.
    void SetProgramFolder(const VXChar* folder);
    const VXString& GetProgramFolder() const { return programFolder_; }
    void SetWindowProc(std::function<void(const platform::Event&)> proc) { windowProc_ = std::move(proc); }
    // The running updater's locks (not owned; null: none), let go just before the new updater
    // starts, which takes them.
    void SetLocks(VXUpdaterLocks* locks) { locks_ = locks; }

    // Draws the page into the window's back buffer (the frame hook and the pumps).
    void DrawPage();

    // Display routines; each does nothing without the UI manager or its control.
    void SetStatusText(const VXChar* text);
    void SetDetailText(const VXChar* text);
    void SetProgressRange(int32_t position, int32_t maximum);
    void SetProgress(int32_t position);
    void SetTotalProgress(int32_t percent);

    // Nested message pumps.
    void PumpMessages();
    void PeekMessages();
    void PeekMessagesOnce();

    void LoadConfig();
    void SaveConfig();

    // True when a handler acts on the event: a pointer release on the control, or a key release
    // of Enter (0x0D) or the start key (0x7015).
    static bool HandlerActs(VXUserEvent* event, VXUIObject* control);

    // Handlers of page 9 (user callbacks of its controls).
    static int OnEnter(VXUserEvent* event, VXUIObject* control);
    static int OnOptions(VXUserEvent* event, VXUIObject* control);
    static int OnWebSite(VXUserEvent* event, VXUIObject* control);
    static int OnExit(VXUserEvent* event, VXUIObject* control);
    static int OnOptionsOk(VXUserEvent* event, VXUIObject* control);
    static int OnOptionsCancel(VXUserEvent* event, VXUIObject* control);
    static int OnServerPageUp(VXUserEvent* event, VXUIObject* control);
    static int OnServerPageDown(VXUserEvent* event, VXUIObject* control);
    static int OnNotesScrollUp(VXUserEvent* event, VXUIObject* control);
    static int OnNotesScrollDown(VXUserEvent* event, VXUIObject* control);

    // Timers.
    void OnUpdateTimer();
    void OnProgressTimer();
    void OnCloseTimer();

    // The driver's eleven callbacks.
    static void OnDownloadStart(const VXChar* text);
    static void OnDownloadFinished();
    static void OnInfo(const VXChar* text);
    static void OnError(const VXChar* text);
    static void OnUnpackStart(int32_t index);
    static void OnUnpackDone(int32_t index);
    static void OnConnectionFailed(const VXChar* url, int32_t code);
    static int IsClosing();
    static void OnAllDone();
    static void OnToolUpdated();
    static void OnPatchNotes(const VXChar* url, const VXChar* localPath);
    // The downloader's and the unpacker's.
    static void OnDownloadBegin(int32_t size);
    static void OnDownloadProgress(int32_t position, int32_t total);
    static void OnDownloadPump();
    static void OnUnpackBegin(uint32_t fileCount);
    static void OnUnpackProgress(uint32_t filesDone, uint32_t startIndex, uint32_t fileCount, uint64_t bytes);

    // Progress texts and the total bar.
    void ShowTotalPercent(int32_t mode, uint64_t bytes);
    void FormatRate();
    void TimeLeft();
    void ShowProgress();

    // Starts folder + file name (the host's name of a program of the installation) up to five
    // times; the process id or -1.
    int LaunchProgram(const VXChar* fileName);

    VXUIManager* GetUIManager() const { return ui_.get(); }
    VXUpdater* GetUpdater() const { return updater_.get(); }
    const VXUpdaterOptions& GetOptions() const { return options_; }
    VXUpdaterProgress& GetProgress() { return progress_; }
    // Page redraws since BuildPage (the frame hook's and the pumps'); tests see that nothing is
    // drawn once the window is closing.
    uint64_t GetRedrawCount() const { return redraws_; }
    bool IsBuilt() const { return ui_ != nullptr; }
    // Told every status (90013) and detail (90014) text as it is set; for tests.
    void SetTextObserver(std::function<void(uint32_t id, const VXChar* text)> observer) {
        textObserver_ = std::move(observer);
    }

private:
    VXUpdaterApp() = default;
    bool Quitting() const { return quitFlag_ && *quitFlag_; }
    VXUIObject* Control(uint32_t id) const;
    // Sets a label's text without a redraw (the observer is told).
    void SetLabel(uint32_t id, const VXChar* text);
    void Dispatch(const platform::Event& event);
    void StartTimer(uint32_t id, uint32_t ms);
    void KillTimer(uint32_t id);
    VXProgressCounters Counters() const;
    VXString EntryName() const;

    // Owned, in the order BuildPage makes them and Shutdown releases them.
    std::unique_ptr<VXUIManager> ui_;
    std::unique_ptr<VXUIObjectMananger> objectMap_;
    std::unique_ptr<VXFontManager> fonts_;
    std::unique_ptr<VXSurfaceHolder> holder_;
    std::unique_ptr<VXResourceObjectManager> registry_;
    std::unique_ptr<VXResourceRegistryScope> registryScope_;
    std::unique_ptr<VXUpdater> updater_;

    platform::Window* window_ = nullptr;
    CGfxDisplay* display_ = nullptr;
    CGfxSurface* backBuffer_ = nullptr;
    uint32_t* quitFlag_ = nullptr;
    std::function<void(const platform::Event&)> windowProc_;
    std::function<void(uint32_t, const VXChar*)> textObserver_;

    VXUpdaterOptions options_;
    VXUpdaterProgress progress_;
    VXString programFolder_;
    VXString baseFolder_;
    std::string startProblem_;
    uint32_t lastRedraw_ = 0;
    bool redrawClockStarted_ = false;
    VXUpdaterLocks* locks_ = nullptr;
    uint64_t redraws_ = 0;
};
