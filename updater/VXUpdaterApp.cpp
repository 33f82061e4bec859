/*
 * Puts the updater's window together, runs the update from it and shows its progress. BuildPage
 * creates the page and the driver and ties them by static callbacks, which find the one instance
 * through Get. "Enter" starts a timer whose handler calls the driver's Run; the window stays alive
 * meanwhile because the callbacks pump its events from inside the run, so handlers and timers can
 * fire while Run is still on the stack. Closing only sets the shared quit flag, which IsClosing
 * hands to the driver, the downloader and the unpacker until they return. Shutdown then releases
 * the parts in order of dependence, while the window still exists.
 */
#include "updater/VXUpdaterApp.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxSurface.h"
#include "platform/Clock.h"
#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIManager.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXLabelControl.h"
#include "updater/VXUpdateLog.h"
#include "updater/VXUpdater.h"
#include "updater/VXUpdaterStartup.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kInputKeyUp = VX_INPUT_KEY_UP;
constexpr uint32_t kInputPointerUp = VX_INPUT_POINTER_UP;
constexpr uint32_t kKeyEnter = 0x0D;
constexpr uint32_t kKeyStart = 0x7015;

// A null object gives null as well, so the result of Control can be passed in without a test.
template <class T> T* As(VXUIObject* object) { return dynamic_cast<T*>(object); }

// Length of the UTF-8 sequence a lead byte opens; 0 for a byte that opens none.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only open overlong forms, and the last range ends
    // at F4 because nothing above it is within Unicode.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

// Drops a last character that the size limit cut in two. With the bytes E2 82 at the end, back 1
// sees a continuation byte and back 2 the lead E2, which needs 3 bytes but has 2, so both are
// dropped. With E2 82 AC the lead is met at back 3, needs exactly 3, and nothing is dropped.
std::u16string VXWidenPatchNotes(const char* bytes, size_t length, bool cutAtLimit) {
    if (!bytes)
        return {};
    if (cutAtLimit) {
        // Only the last three bytes can start a sequence that the limit cut short.
        for (size_t back = 1; back <= 3 && back <= length; ++back) {
            unsigned char c = static_cast<unsigned char>(bytes[length - back]);
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for its lead
            // A byte that can open no sequence needs 0, which is never more than back; it stays in
            // the text and is left to the conversion.
            size_t need = SequenceLength(c);
            if (need > back)
                length -= back;
            break;
        }
    }
    return platform::FromUtf8(std::string_view(bytes, length));
}

// Looks for the folder first, so that a missing folder is named as the cause and not the page
// inside it. An empty result means only that the file can be read; BuildPage then supplies its own
// words for contents that would not load.
std::string VXUpdaterPageProblem(const std::u16string& programFolder) {
    std::u16string folder = programFolder;
    // An empty folder stays empty: a separator added to it would turn the relative path into one
    // from the root.
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\')
        folder += u'/';
    const std::string tool = platform::HostPath(folder + u"UpdateTool");
    if (!platform::IsDirectory(tool))
        return platform::CannotRead("The updater's folder", tool, "not a folder");
    const std::string page = platform::HostPath(folder + u"UpdateTool\\resource\\ui\\00009.s02");
    return platform::WhyUnreadable(page).empty() ? std::string() : platform::CannotRead("The updater's page", page, "");
}

VXUpdaterApp& VXUpdaterApp::Get() {
    // Nothing is freed at exit: Shutdown has released it all while the window still existed.
    static VXUpdaterApp* instance = new VXUpdaterApp();
    return *instance;
}

void VXUpdaterApp::SetProgramFolder(const VXChar* folder) { programFolder_ = folder ? folder : u""; }

// Null before the page is built, after Shutdown and for an id the page does not have. Callers must
// test for it, which lets a page with fewer controls still work.
VXUIObject* VXUpdaterApp::Control(uint32_t id) const { return ui_ ? ui_->FindControl(id) : nullptr; }

// The steps build on each other: fonts and surface before the page that draws with them, the page
// before its handlers, the driver before the server list it fills, and the list before the options
// that select a row in it. A page that fails to load leaves its reason in startProblem_ but does
// not stop the remaining steps.
void VXUpdaterApp::BuildPage(CGfxSurface* backBuffer, CGfxDisplay* display, platform::Window* window,
                             uint32_t* quitFlag) {
    // 1. Program folder, window, display, quit flag.
    if (programFolder_.GetLength() == 0)
        programFolder_ = VXString(platform::FromUtf8(platform::FolderOf(platform::ProgramPath())).c_str());
    window_ = window;
    display_ = display;
    backBuffer_ = backBuffer;
    quitFlag_ = quitFlag;
    options_ = VXUpdaterOptions{};
    progress_ = VXUpdaterProgress{};
    redrawClockStarted_ = false;
    redraws_ = 0;

    // 2. The drawing target, the object map, the resource registry and the fonts; then the UI manager.
    CGfxContext* context = VXClientGetGfxContext();
    // Allocation failure gives null here instead of an exception, so later uses of holder_ test
    // it.
    holder_.reset(new (std::nothrow) VXSurfaceHolder(context));
    // The page draws into a surface of the window's size that the back buffer takes whole at
    // each redraw; cleared, so that what the page leaves undrawn is black, not old memory.
    if (holder_ && backBuffer)
        holder_->CreateSurface(GFX_SURF_CLEAR, backBuffer->GetWidth(), backBuffer->GetHeight());
    objectMap_ = std::make_unique<VXUIObjectMananger>();
    objectMap_->Init();
    registry_ = std::make_unique<VXResourceObjectManager>();
    registry_->Init();
    // Refers to the registry made just above, and so is released before it in Shutdown.
    registryScope_ = std::make_unique<VXResourceRegistryScope>(registry_.get());
    baseFolder_ = programFolder_;
    baseFolder_ += u"UpdateTool\\";
    fonts_ = std::make_unique<VXFontManager>();
    fonts_->Init();
    fonts_->LoadFonts(baseFolder_.GetBuffer());
    // Makes the fonts known outside this class; Shutdown has to withdraw the pointer before it
    // frees them.
    VXClientSetFontManager(fonts_.get());
    ui_ = std::make_unique<VXUIManager>();
    if (ui_->Init() != VX_OK) {
        // Without a manager, Control returns null for any id, and the wiring and texts below have
        // no effect.
        ui_.reset();
    } else {
        ui_->fonts = fonts_.get();
        ui_->surface = holder_.get();
    }

    startProblem_.clear();
    if (ui_) {
        // 3. The root folder and word list.
        ui_->LoadWordFilter(baseFolder_.GetBuffer());
        // 4. Page 9. Without it the window would show nothing to press: the start fails.
        if (ui_->LoadPage(9) != VX_OK) {
            startProblem_ = VXUpdaterPageProblem(programFolder_.GetBuffer());
            // Empty means that the file was there and readable, so the fault must lie in its
            // contents.
            if (startProblem_.empty())
                startProblem_ = platform::CannotRead(
                    "The updater's page",
                    platform::HostPath(std::u16string(baseFolder_.GetBuffer()) + u"resource\\ui\\00009.s02"),
                    "not a page file");
        }
    }
    // The redraw clock was reset above, so this pass handles an event and starts the clock but
    // does not draw yet.
    PumpMessages();

    // 5. The controls' handlers and texts.
    auto wire = [&](uint32_t id, VXUIUserCallback callback) {
        if (VXUIObject* c = Control(id))
            c->userCallback = callback;
    };
    if (auto* enter = As<VXAniButtonControl>(Control(VXUPD_ENTER)))
        enter->SetCaption(u"Enter");
    wire(VXUPD_ENTER, OnEnter);
    wire(VXUPD_OPTIONS, OnOptions);
    wire(VXUPD_WEB_SITE, OnWebSite);
    wire(VXUPD_EXIT, OnExit);
    wire(VXUPD_EXIT2, OnExit);
    wire(VXUPD_OPTIONS_OK, OnOptionsOk);
    wire(VXUPD_OPTIONS_CANCEL, OnOptionsCancel);
    if (VXUIObject* notes = Control(VXUPD_NOTES))
        notes->SetText(u"Vexmoor Patch Notes");
    if (VXUIObject* version = Control(VXUPD_VERSION))
        version->SetText(u"v0.2.0.5");
    wire(VXUPD_SERVER_UP, OnServerPageUp);
    wire(VXUPD_SERVER_DOWN, OnServerPageDown);
    wire(VXUPD_NOTES_UP, OnNotesScrollUp);
    wire(VXUPD_NOTES_DOWN, OnNotesScrollDown);

    // 6. The driver and its callbacks.
    updater_ = std::make_unique<VXUpdater>();
    VXUpdater& u = *updater_;
    u.SetProgramFolder(programFolder_.GetBuffer());
    u.Init();
    u.OnDownloadStart = OnDownloadStart;
    u.OnDownloadFinished = OnDownloadFinished;
    u.OnInfo = OnInfo;
    u.OnError = OnError;
    u.OnUnpackStart = OnUnpackStart;
    u.OnUnpackDone = OnUnpackDone;
    u.OnConnectionFailed = OnConnectionFailed;
    u.IsClosing = IsClosing;
    u.OnAllDone = OnAllDone;
    u.OnToolUpdated = OnToolUpdated;
    u.OnPatchNotes = OnPatchNotes;
    u.http.onStart = OnDownloadBegin;
    u.http.onProgress = OnDownloadProgress;
    u.http.onPump = OnDownloadPump;
    // The downloader and the unpacker ask the same question as the driver, so a close also takes
    // effect in the middle of a pack and not only between two.
    u.http.isAborting = IsClosing;
    u.unpacker.onStart = OnUnpackBegin;
    u.unpacker.onProgress = OnUnpackProgress;
    u.unpacker.isAborting = IsClosing;

    // 7. The servers of the first zone.
    if (auto* list = As<VXAniListControl>(Control(VXUPD_SERVER_LIST))) {
        if (const VXServerZone* zone = u.servers.GetZone(0)) {
            for (uint32_t i = 0; i < zone->servers.GetCount(); ++i) {
                const VXServerInfo* server = zone->servers.GetAt(i);
                // The count before the insertion is the index of the row about to be added at the
                // end; the name is set only when the row was really added.
                int32_t row = list->GetRowCount();
                if (list->AddRow(row, i) == VX_OK)
                    list->SetCell(row, 0, 0, server->serverName.GetBuffer(), nullptr);
            }
        }
    }
    // 8. Both bars at 0 of 100.
    for (uint32_t id : {VXUPD_FILE_BAR, VXUPD_TOTAL_BAR})
        if (auto* bar = As<VXAniProgressControl>(Control(id))) {
            bar->minimum = 0;
            bar->value = 0;
            bar->maximum = 100;
        }
    // 9. Options and the prompt.
    LoadConfig();
    SetStatusText(u"Please select a sever then press 'Enter' button.");
    PumpMessages();
}

// Takes down what BuildPage made, users before the things they use. The timers go first, since
// their callback would otherwise reach members already released. The parts are tested before use
// and set to null, so a second call finds nothing left to do.
void VXUpdaterApp::Shutdown() {
    if (window_) {
        for (uint32_t id : {VXUPD_TIMER_UPDATE, VXUPD_TIMER_CLOSE, VXUPD_TIMER_PROGRESS})
            window_->KillTimer(id);
    }
    // Withdraws the font manager only if it is still this one; another one set in the meantime
    // stays.
    if (VXClientGetFontManager() == fonts_.get())
        VXClientSetFontManager(nullptr);
    // The controls go before the fonts, pictures and surface they draw with.
    if (ui_) {
        // The page is closed while fonts and surface still exist, and only then are the manager's
        // pointers to them cleared.
        ui_->ClosePage();
        ui_->fonts = nullptr;
        ui_->surface = nullptr;
    }
    ui_.reset();
    fonts_.reset();
    if (objectMap_)
        objectMap_->Clear();
    objectMap_.reset();
    if (updater_) {
        // Entries and connection are given up before the driver that owns both is destroyed.
        updater_->unpacker.ClearEntries();
        updater_->http.Close();
    }
    updater_.reset();
    registryScope_.reset();
    registry_.reset();
    holder_.reset();
    window_ = nullptr;
    display_ = nullptr;
    backBuffer_ = nullptr;
    quitFlag_ = nullptr;
    windowProc_ = nullptr;
}

// Does not end a running update itself: the flag does, the next time the driver asks IsClosing. A
// second call is harmless in effect, as it sets the same flag and posts one more quit event.
void VXUpdaterApp::CloseWindow() {
    if (quitFlag_)
        *quitFlag_ = 1;
    if (window_) {
        // The loop leaves at once: no frame is drawn between the flag and the window's end.
        platform::Event quit;
        quit.kind = platform::EventKind::Quit;
        window_->PostEvent(quit);
    }
}

// Lets the page draw into its own surface and copies that whole into the back buffer; the flip to
// the screen is left to PumpMessages. Does nothing once the window is closing.
void VXUpdaterApp::DrawPage() {
    if (!ui_ || Quitting())
        return;
    ui_->Update();
    ++redraws_;
    CGfxSurface* page = holder_ ? holder_->GetSurface() : nullptr;
    if (page && backBuffer_ && page != backBuffer_)
        backBuffer_->BltFast(0, 0, page, nullptr, 0, nullptr);
}

// ---- display routines ----

void VXUpdaterApp::SetLabel(uint32_t id, const VXChar* text) {
    // Changes the text without a redraw, so several labels can change before one picture shows
    // them. The observer hears only of texts that found their control.
    VXUIObject* label = Control(id);
    if (!label)
        return;
    label->SetText(text);
    if (textObserver_)
        textObserver_(id, text);
}

// Unlike SetLabel, this pumps afterwards: it can deliver a click or a timer tick before it
// returns, and it redraws if a redraw is due. Callers therefore change the bars and other labels
// first.
void VXUpdaterApp::SetStatusText(const VXChar* text) {
    if (!Control(VXUPD_STATUS))
        return;
    SetLabel(VXUPD_STATUS, text);
    PumpMessages();
}

void VXUpdaterApp::SetDetailText(const VXChar* text) {
    if (!Control(VXUPD_DETAIL))
        return;
    SetLabel(VXUPD_DETAIL, text);
    PumpMessages();
}

// Sets all three values of the upper bar without a redraw. A position of -1 is shown as an empty
// bar.
void VXUpdaterApp::SetProgressRange(int32_t position, int32_t maximum) {
    auto* bar = As<VXAniProgressControl>(Control(VXUPD_FILE_BAR));
    if (!bar)
        return;
    bar->minimum = 0;
    bar->value = position == -1 ? 0 : position;
    bar->maximum = maximum;
}

// Moves the bar within the range set earlier, then pumps, so events may be handled before it
// returns.
void VXUpdaterApp::SetProgress(int32_t position) {
    auto* bar = As<VXAniProgressControl>(Control(VXUPD_FILE_BAR));
    if (!bar)
        return;
    bar->value = position;
    PumpMessages();
    PeekMessagesOnce();
}

// Only changes the values; the new picture comes with the next redraw. -1 is shown as an empty
// bar.
void VXUpdaterApp::SetTotalProgress(int32_t percent) {
    auto* bar = As<VXAniProgressControl>(Control(VXUPD_TOTAL_BAR));
    if (!bar)
        return;
    bar->minimum = 0;
    bar->maximum = 100;
    bar->value = percent == -1 ? 0 : percent;
}

// ---- pumps ----

void VXUpdaterApp::Dispatch(const platform::Event& event) {
    // Without a window procedure the events are taken from the queue and dropped.
    if (windowProc_)
        windowProc_(event);
}

// One turn for the window: a pass over its events, then a redraw if the last one began at least
// kRedrawPauseMs ago. Calling it often is therefore cheap in drawing, but a single call does not
// promise a new picture.
void VXUpdaterApp::PumpMessages() {
    if (Quitting())
        return;
    if (window_)
        platform::PumpOne(*window_, [this](const platform::Event& e) { Dispatch(e); });
    if (Quitting())
        return; // the pass above may have closed the window
    const uint32_t now = platform::TickCount();
    // The first call has no earlier redraw to measure from, so it only notes the time.
    if (!redrawClockStarted_) {
        redrawClockStarted_ = true;
        lastRedraw_ = now;
        return;
    }
    if (now - lastRedraw_ < kRedrawPauseMs)
        return;
    // Noted before the drawing, so the pause runs from the start of one redraw to the start of the
    // next, however long drawing takes.
    lastRedraw_ = now;
    DrawPage();
    if (display_)
        display_->Flip();
}

void VXUpdaterApp::PeekMessages() {
    // The pass stops short once the download has bytes to read (watching the socket for up to
    // 2 ms between the window's waits): the window has had its turn, and a full pass, or the
    // pause after it, would hold the download to one receive per pass. The pause is for a pass
    // that found nothing to do.
    bool dataWaiting = false;
    // The event callback may close the window or change the page; the second callback tests
    // updater_ because the driver need not exist yet.
    if (window_)
        dataWaiting = platform::PumpFor(*window_, kPeekPassMs, [this](const platform::Event& e) { Dispatch(e); },
                                        [this] { return updater_ && updater_->http.DataWaiting(2); });
    // Also reached without a window, where the short sleep keeps a waiting loop from running at
    // full speed.
    if (!dataWaiting)
        platform::Sleep(1);
}

// Handles events but never redraws, which suits callers that ask very often, such as IsClosing.
void VXUpdaterApp::PeekMessagesOnce() {
    if (window_)
        platform::PumpOne(*window_, [this](const platform::Event& e) { Dispatch(e); });
}

// ---- options ----

void VXUpdaterApp::LoadConfig() {
    VXString path = programFolder_;
    path += u"UpdatetoolConfig.ini";
    options_.Load(path.GetBuffer());
    // Needs the rows to be there already, which is why BuildPage loads the options after it has
    // filled the server list.
    if (auto* list = As<VXAniListControl>(Control(VXUPD_SERVER_LIST)))
        list->SelectRow(options_.selectedServer);
    if (auto* box = As<VXCheckControl>(Control(VXUPD_CLEAR_TEMP)))
        box->SetState(options_.clearTempFiles != 0);
    if (auto* box = As<VXCheckControl>(Control(VXUPD_START_CLIENT)))
        box->SetState(options_.startClient != 0);
}

// Reads the controls into options_ first and then writes the file. A control the page lacks leaves
// its option at the present value, so nothing is reset by a missing box.
void VXUpdaterApp::SaveConfig() {
    if (auto* box = As<VXCheckControl>(Control(VXUPD_CLEAR_TEMP)))
        options_.clearTempFiles = int32_t(box->IsChecked());
    if (auto* box = As<VXCheckControl>(Control(VXUPD_START_CLIENT)))
        options_.startClient = int32_t(box->IsChecked());
    // The list gives its choice as text, which is read as a number here just as OnUpdateTimer does
    // for Run, so the saved server and the one updated from agree.
    if (VXUIObject* list = Control(VXUPD_SERVER_LIST))
        options_.selectedServer = ParseNumber(list->GetText());
    VXString path = programFolder_;
    path += u"UpdatetoolConfig.ini";
    // Cleared so that the message below does not name the cause of some earlier failure.
    errno = 0;
    if (options_.Save(path.GetBuffer()))
        return;
    // The choice holds for this run all the same; the person learns it will not be kept.
    platform::ShowMessageBox(window_, u"Options", VXUpdater::WriteFailureText(path.GetBuffer(), errno).View());
}

// ---- handlers ----

bool VXUpdaterApp::HandlerActs(VXUserEvent* event, VXUIObject* control) {
    // The common gate of the button handlers: a pointer release counts only if the control takes
    // it as a click, a key release only for two keys. Acting on the release means that a key held
    // down acts once. Other events, and a null event or control, do nothing.
    if (!event || !control)
        return false;
    if (event->code == kInputPointerUp)
        return control->IsClickRelease(event);
    if (event->code == kInputKeyUp)
        return event->Key() == kKeyEnter || event->Key() == kKeyStart;
    return false;
}

int VXUpdaterApp::OnEnter(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    // Disabled before the update starts, so that it cannot start twice.
    control->flags &= uint16_t(~VX_UI_ENABLED);
    // The run starts from the timer and not from here, so this handler has returned before the
    // long call begins.
    Get().StartTimer(VXUPD_TIMER_UPDATE, kVXUpdateDelayMs);
    return 0;
}

// Swaps the two panels and sets the boxes from options_. This also wipes out ticks left over from
// an earlier Cancel, which is why OnOptionsCancel need not restore them.
int VXUpdaterApp::OnOptions(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    VXUpdaterApp& app = Get();
    if (VXUIObject* panel = app.Control(VXUPD_OPTIONS_PANEL))
        panel->flags |= VX_UI_ENABLED | VX_UI_VISIBLE;
    if (VXUIObject* panel = app.Control(VXUPD_MAIN_PANEL))
        panel->flags &= uint16_t(~(VX_UI_ENABLED | VX_UI_VISIBLE));
    if (auto* box = As<VXCheckControl>(app.Control(VXUPD_CLEAR_TEMP)))
        box->SetState(app.options_.clearTempFiles != 0);
    if (auto* box = As<VXCheckControl>(app.Control(VXUPD_START_CLIENT)))
        box->SetState(app.options_.startClient != 0);
    return 0;
}

namespace {
// The reverse of the swap in OnOptions. Both flags change together, so the panel that is hidden
// takes no input either.
void CloseOptionsPanel(VXUpdaterApp& app) {
    if (VXUIObject* panel = app.GetUIManager() ? app.GetUIManager()->FindControl(VXUPD_OPTIONS_PANEL) : nullptr)
        panel->flags &= uint16_t(~(VX_UI_ENABLED | VX_UI_VISIBLE));
    if (VXUIObject* panel = app.GetUIManager() ? app.GetUIManager()->FindControl(VXUPD_MAIN_PANEL) : nullptr)
        panel->flags |= VX_UI_ENABLED | VX_UI_VISIBLE;
}
} // namespace

int VXUpdaterApp::OnOptionsOk(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    VXUpdaterApp& app = Get();
    CloseOptionsPanel(app);
    app.SaveConfig(); // takes the check boxes into the options first
    return 0;
}

// Leaves options_ and the file untouched; what the boxes still show is overwritten when the panel
// is next opened.
int VXUpdaterApp::OnOptionsCancel(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    CloseOptionsPanel(Get());
    return 0;
}

int VXUpdaterApp::OnWebSite(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    platform::OpenUrl(kVXUpdaterWebSite);
    return 0;
}

// A close already scheduled by OnError is cancelled first, since this one takes effect at once.
// During an update the driver sees the flag at its next question and returns.
int VXUpdaterApp::OnExit(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    VXUpdaterApp& app = Get();
    app.KillTimer(VXUPD_TIMER_CLOSE);
    app.CloseWindow();
    return 0;
}

int VXUpdaterApp::OnServerPageUp(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    // If the page has no such control, or one of another class under this id, the click has no
    // effect.
    if (auto* list = As<VXAniListControl>(Get().Control(VXUPD_SERVER_LIST)))
        list->PageUp();
    return 0;
}

int VXUpdaterApp::OnServerPageDown(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    if (auto* list = As<VXAniListControl>(Get().Control(VXUPD_SERVER_LIST)))
        list->PageDown();
    return 0;
}

int VXUpdaterApp::OnNotesScrollUp(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    // The text being scrolled is the one OnPatchNotes put there, or the heading set by BuildPage
    // until then.
    if (auto* notes = As<VXLabelControl>(Get().Control(VXUPD_NOTES)))
        notes->ScrollUp();
    return 0;
}

int VXUpdaterApp::OnNotesScrollDown(VXUserEvent* event, VXUIObject* control) {
    if (!HandlerActs(event, control))
        return 0;
    if (auto* notes = As<VXLabelControl>(Get().Control(VXUPD_NOTES)))
        notes->ScrollDown();
    return 0;
}

// ---- timers ----

void VXUpdaterApp::StartTimer(uint32_t id, uint32_t ms) {
    if (!window_)
        return;
    // One function serves the three timers and sorts them by id. It captures nothing and finds the
    // object through Get when it fires. The timers repeat until killed, so those meant to act once
    // kill themselves first.
    window_->SetTimer(id, ms, [](uint32_t timer) {
        VXUpdaterApp& app = Get();
        switch (timer) {
        case VXUPD_TIMER_UPDATE: app.OnUpdateTimer(); break;
        case VXUPD_TIMER_CLOSE: app.OnCloseTimer(); break;
        case VXUPD_TIMER_PROGRESS: app.OnProgressTimer(); break;
        default: break;
        }
    });
}

void VXUpdaterApp::KillTimer(uint32_t id) {
    if (window_)
        window_->KillTimer(id);
}

// Stays in Run for the whole update. Its own timer must be killed first: Run pumps events, and
// another tick would start a second run inside the first. The progress timer is started before the
// run because its ticks are delivered by those same pumps.
void VXUpdaterApp::OnUpdateTimer() {
    KillTimer(VXUPD_TIMER_UPDATE);
    StartTimer(VXUPD_TIMER_PROGRESS, kVXProgressTickMs);
    // Row 0 is used when the page has no server list.
    uint32_t row = 0;
    if (VXUIObject* list = Control(VXUPD_SERVER_LIST))
        row = uint32_t(ParseNumber(list->GetText()));
    if (updater_)
        updater_->Run(row);
    // A close inside the run's pumps only set the flag; the outer loop must see it before it
    // draws another frame.
    if (Quitting())
        CloseWindow();
}

void VXUpdaterApp::OnProgressTimer() { ShowProgress(); }

// Comes kVXCloseDelayMs after OnError, which leaves time to read the message.
void VXUpdaterApp::OnCloseTimer() {
    KillTimer(VXUPD_TIMER_CLOSE);
    CloseWindow();
}

// ---- driver callbacks ----

VXString VXUpdaterApp::EntryName() const {
    const VXChar* name = updater_ ? updater_->GetEntryName() : nullptr;
    return VXString(name ? name : u"");
}

// The phase is set before the line is shown, because it decides whether the download or the
// unpacking rate is given.
void VXUpdaterApp::OnDownloadStart(const VXChar*) {
    VXUpdaterApp& app = Get();
    app.progress_.phase = VXPHASE_DOWNLOAD;
    app.progress_.estimate = 1;
    app.ShowProgress();
}

// Also called after a failed download, since the driver reports the end before it looks at the
// result; an error text then replaces this one.
void VXUpdaterApp::OnDownloadFinished() {
    VXUpdaterApp& app = Get();
    app.SetStatusText(u"Download finish");
    app.SetProgress(0);
    app.progress_.estimate = 1;
}

// Unlike OnError this starts no timer, so the window stays open with the message.
void VXUpdaterApp::OnInfo(const VXChar* text) { Get().SetStatusText(text); }

// The text remains for kVXCloseDelayMs and then the window closes by itself. The timer is started
// last, after the text had its chance to be drawn.
void VXUpdaterApp::OnError(const VXChar* text) {
    VXUpdaterApp& app = Get();
    app.SetStatusText(text);
    app.StartTimer(VXUPD_TIMER_CLOSE, kVXCloseDelayMs);
}

// Ignores the index, as the name comes from the driver's current one. The bar is set directly and
// not through SetProgress, which would pump and could draw the empty bar beside the old status
// line.
void VXUpdaterApp::OnUnpackStart(int32_t) {
    VXUpdaterApp& app = Get();
    app.progress_.phase = VXPHASE_UNPACK;
    app.progress_.estimate = 1;
    VXString name = app.EntryName();
    VXString status;
    if (name.GetLength())
        status.Format(u"Unpacking %s ( 0%%)...", name.GetBuffer());
    else
        status = u"Unpacking";
    // The upper bar shows what the line says: nothing of this version unpacked yet.
    if (auto* bar = As<VXAniProgressControl>(app.Control(VXUPD_FILE_BAR)))
        bar->value = 0;
    app.SetStatusText(status.GetBuffer());
    app.ShowProgress();
}

// The driver calls this after it has recorded the version, so the pack and its block list are no
// longer needed and go if the option says so. They are kept when the window is closing. The
// updater's own pack gets no such call and stays in the folder.
void VXUpdaterApp::OnUnpackDone(int32_t index) {
    VXUpdaterApp& app = Get();
    if (!app.updater_)
        return;
    VXString name = app.EntryName();
    if (app.options_.clearTempFiles && !IsClosing() && name.GetLength()) {
        for (const VXChar* ext : {u".vxp", u".vxs"}) {
            VXString path = app.programFolder_;
            path += u"packs\\";
            path += name;
            path += ext;
            platform::RemoveFile(platform::HostPath(std::u16string_view(path.GetBuffer())));
        }
    }
    // With three versions the indexes run from 0 to 2, and only 2 + 1 reaches the count, so the
    // text appears after the last one.
    if (uint32_t(index) + 1 >= app.updater_->versions.GetCount())
        app.SetStatusText(u"All finish");
    app.progress_.estimate = 1;
}

void VXUpdaterApp::OnConnectionFailed(const VXChar* url, int32_t code) {
    VXUpdaterApp& app = Get();
    app.PumpMessages();
    app.PeekMessages();
    if (app.updater_)
        app.SetStatusText(app.updater_->RetryText(url, code).GetBuffer());
    VXString line;
    line.Format(u"%d, %s", code, url ? url : u"");
    UpdaterLog(line.GetBuffer());
}

// Handles waiting events before it reads the flag, so a click on the exit button counts in this
// very answer. The question is thus also a pump: handlers may run inside it. Without a quit flag
// the answer is no.
int VXUpdaterApp::IsClosing() {
    VXUpdaterApp& app = Get();
    app.PeekMessagesOnce();
    return app.quitFlag_ ? int(*app.quitFlag_ != 0) : 0;
}

// The leading :: is needed, because the bare name would find this member and not the free
// function.
int VXUpdaterApp::LaunchProgram(const VXChar* fileName) {
    return ::LaunchProgram(platform::HostPath(std::u16string_view(programFolder_.GetBuffer())), fileName);
}

// Also reached when the client was already up to date, so the client is started in that case too
// if the option is set.
void VXUpdaterApp::OnAllDone() {
    VXUpdaterApp& app = Get();
    if (app.options_.startClient)
        app.LaunchProgram(u"VEXClient.exe");
    app.CloseWindow();
}

// The order matters: the lock is given up, then the new program starts, then this window closes.
// BuildPage leaves continueAfterToolUpdate at false, so Run returns after this call.
void VXUpdaterApp::OnToolUpdated() {
    VXUpdaterApp& app = Get();
    // This window writes nothing more; the new updater would otherwise find the installation
    // taken and end at once.
    if (app.locks_)
        app.locks_->Release();
    app.LaunchProgram(u"VEXUpdater.exe");
    app.CloseWindow();
}

void VXUpdaterApp::OnPatchNotes(const VXChar*, const VXChar* localPath) {
    VXUpdaterApp& app = Get();
    FILE* file = localPath ? platform::OpenFile(std::u16string_view(localPath), "rb") : nullptr;
    if (!file)
        return;
    char bytes[kNotesLimit];
    // A full buffer alone does not prove that the file was cut: one of exactly the limit's size
    // fills it too. Only a further byte from fgetc does, and only then may the last character be
    // incomplete.
    size_t n = std::fread(bytes, 1, sizeof bytes, file);
    // A file longer than the limit is cut there; a sequence the cut split is not shown.
    bool cut = n == sizeof bytes && std::fgetc(file) != EOF;
    std::fclose(file);
    std::u16string text = VXWidenPatchNotes(bytes, n, cut);
    if (VXUIObject* notes = app.Control(VXUPD_NOTES))
        notes->SetText(text.c_str());
    // Gives the notes a chance to be drawn before the pack's download begins.
    app.PumpMessages();
}

// ---- downloader and unpacker ----

// Every picture shows the texts and the bars of one moment: the bars, the total and the detail
// line change first, without a redraw, and the status line's setter then draws them all.

void VXUpdaterApp::OnDownloadBegin(int32_t size) {
    VXUpdaterApp& app = Get();
    // The bar counts in units of 1024 bytes: a size of 5242880 gives a maximum of 5120.
    // OnDownloadProgress sets the range anew as data arrives.
    app.SetProgressRange(0, size >> 10);
    VXString name = app.EntryName();
    VXString status;
    if (name.GetLength())
        status.Format(u"Downloading %s.    (  %%)...", name.GetBuffer());
    else
        status = u"Downloading";
    app.SetStatusText(status.GetBuffer());
    app.PeekMessagesOnce();
}

// Runs for the version list, block lists and packs alike, and picks the words by what the driver
// is doing. An empty name means the version list; blockListPhase tells the ".vxs" file from the
// ".vxp" file of the same pack.
void VXUpdaterApp::OnDownloadProgress(int32_t position, int32_t total) {
    VXUpdaterApp& app = Get();
    VXUpdaterProgress::Download d = VXUpdaterProgress::DownloadPercent(position, total);
    app.SetProgressRange(d.barPosition, d.barMaximum);
    // A negative position would become a huge number as an unsigned value, so it counts as 0.
    app.ShowTotalPercent(VXPHASE_DOWNLOAD, position > 0 ? uint64_t(position) : 0);
    VXString name = app.EntryName();
    VXString status;
    if (name.GetLength() == 0)
        status = u"Downloading Version List...";
    else if (app.updater_ && app.updater_->blockListPhase)
        status.Format(u"Downloading %s.vxs (%2d%%)...", name.GetBuffer(), d.percent);
    else
        status.Format(u"Downloading %s.vxp (%2d%%)...", name.GetBuffer(), d.percent);
    app.SetStatusText(status.GetBuffer());
}

// Lets the window work while a transfer goes on; PeekMessages returns early when data is waiting,
// so this does not hold the download up.
void VXUpdaterApp::OnDownloadPump() { Get().PeekMessages(); }

void VXUpdaterApp::OnUnpackBegin(uint32_t fileCount) {
    VXUpdaterApp& app = Get();
    // The upper bar counts files during unpacking, not bytes, and the progress calls then set its
    // value to the number of files passed.
    app.SetProgressRange(0, int32_t(fileCount));
    app.PeekMessages();
}

void VXUpdaterApp::OnUnpackProgress(uint32_t filesDone, uint32_t startIndex, uint32_t fileCount, uint64_t bytes) {
    VXUpdaterApp& app = Get();
    // Every file passed moves the total, written or skipped by the checkpoint, so the lower bar is
    // full when the last file of the last version is unpacked.
    if (app.updater_)
        app.ShowTotalPercent(VXPHASE_UNPACK, app.updater_->UnpackShare(filesDone, fileCount, bytes));
    // With a start at file 120, calls for fewer than 120 files only move the total. Going on would
    // hand SaveUnpackCheckpoint a count lower than the one already saved.
    if (filesDone < startIndex)
        return; // files the checkpoint skips
    if (app.updater_)
        app.updater_->SaveUnpackCheckpoint(filesDone);
    VXString name = app.EntryName();
    VXString status;
    if (name.GetLength())
        status.Format(u"Unpacking %s (%2d%%)...", name.GetBuffer(),
                      VXUpdaterProgress::UnpackPercent(filesDone, fileCount));
    else
        status = u"Unpacking ...";
    // Set without a redraw, so that the bar and the status line below appear in the same picture.
    if (auto* bar = As<VXAniProgressControl>(app.Control(VXUPD_FILE_BAR)))
        bar->value = int32_t(filesDone);
    app.SetStatusText(status.GetBuffer());
    app.PeekMessagesOnce();
}

// ---- progress texts ----

void VXUpdaterApp::ShowTotalPercent(int32_t mode, uint64_t bytes) {
    if (!updater_)
        return;
    const int32_t percent = updater_->TotalPercent(mode, bytes);
    // The bar and the text keep what they showed before.
    if (percent < 0)
        return; // nothing to count
    SetTotalProgress(percent);
    // Kept to see whether the wording changes at all; most small steps leave the whole percent as
    // it is, and the label is then not set again.
    const VXString before = progress_.totalText;
    progress_.SetTotalPercent(percent);
    // The detail line's "% of total" moves with the bar, not a second later at the next tick;
    // drawn with whatever redraw comes next.
    if (!(progress_.totalText == before))
        SetLabel(VXUPD_DETAIL, progress_.Line().GetBuffer());
}

// Takes one reading of rates and byte counts for the calculations in VXUpdaterProgress. totalZip
// is summed over the listed versions at each call, the finished ones included. Without a driver
// the counters stay as they were created.
VXProgressCounters VXUpdaterApp::Counters() const {
    VXProgressCounters c;
    if (!updater_)
        return c;
    c.downloadRate = updater_->http.Rate();
    c.unpackRate = updater_->unpacker.Rate();
    for (uint32_t i = 0; i < updater_->versions.GetCount(); ++i)
        c.totalZip += uint32_t(updater_->versions.GetEntry(i)->zipSize);
    c.downloaded = updater_->http.ByteCount();
    c.unpacked = updater_->unpacker.UnpackedBytes();
    return c;
}

// The phase picks the rate: the unpacker's while unpacking, the downloader's otherwise.
void VXUpdaterApp::FormatRate() {
    VXProgressCounters c = Counters();
    progress_.rateText =
        VXUpdaterProgress::FormatRate(progress_.phase, progress_.phase == VXPHASE_UNPACK ? c.unpackRate : c.downloadRate);
}

void VXUpdaterApp::TimeLeft() { progress_.time = VXUpdaterProgress::TimeLeft(Counters()); }

// Called at each change of phase and at each progress tick. SetDetailText pumps, so this too may
// handle events and redraw before it returns.
void VXUpdaterApp::ShowProgress() {
    VXString line = progress_.ShowProgress(Counters());
    SetDetailText(line.GetBuffer());
}
