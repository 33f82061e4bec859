/*
 * Hosts the simulation client in the graphics application framework. `RunClient` creates the
 * client, reads its configuration, hands it to the application and runs that; `InitInstance` then
 * starts the client, `ProcessNextFrame` updates it once per frame and `ExitInstance` shuts it
 * down. Window input is not acted on here: it is wrapped in events and posted to the client. The
 * drawing context and the large font are globals, which the destructor releases.
 */
#include "client/CMyApplication.h"

#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "core/VXEvent.h"
#include "gfx/CGfxDisplay.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "world/skills/VXSkillTable.h"

#include <new>

namespace {
// Null until the first frame makes it from the display's large system font, and null again once
// the application is destroyed, so `VXClientGetLargeFont` can return null at both ends.
std::unique_ptr<VXBitmapFont> g_largeFont;
} // namespace

VXBitmapFont* VXClientGetLargeFont() { return g_largeFont.get(); }

CGfxApplicationConfig VXClientApplicationConfig(const void* instance) {
    CGfxApplicationConfig config;
    config.hInstance = instance;
    config.title = VX_CLIENT_TITLE;
    config.frameRate = 60;
    config.flags = 0x1020;
    config.displayMode = 1;
    config.runWhenInactive = 1;
    config.width = VX_CLIENT_WIDTH;
    config.height = VX_CLIENT_HEIGHT;
    config.iconId = 102;
    return config;
}

// Takes over the client, which the destructor destroys; the caller must not delete it afterwards.
CMyApplication::CMyApplication(const CGfxApplicationConfig& config, VXSimulationClientManager* client)
    : CGfxApplication(config), client_(client) {
    // New surfaces bind to this application's drawing object.
    VXClientSetGfxContext(GetGfxContext());
}

// The client goes first because it was given a pointer to the back buffer holder. The global
// context is cleared only if it is still this application's, so a context set since by someone
// else stays in place.
CMyApplication::~CMyApplication() {
    client_.reset();
    backBuffer_.reset();
    g_largeFont.reset();
    if (VXClientGetGfxContext() == GetGfxContext())
        VXClientSetGfxContext(nullptr);
}

GfxResult CMyApplication::InitInstance() {
    backBuffer_.reset(new (std::nothrow) VXSurfaceHolder(GetGfxContext()));
    frameCounter_ = 0;
    if (!client_ || !backBuffer_) {
        SetErrorText(u"Out of memory.", 0);
        return GFX_E_FAIL;
    }
    if (VXResult r = client_->Init(); r != VX_OK) {
        // Running on with half the managers missing would fail later and less clearly.
        SetErrorText(u"The client could not be initialised.", r);
        return GFX_E_FAIL;
    }
    // The client gets the holder before it is resized and started. The holder stays the same for
    // the whole run; only the surface inside it is replaced, so this pointer need not be set
    // again.
    client_->SetBackBuffer(backBuffer_.get());
    client_->Resize(VX_CLIENT_WIDTH, VX_CLIENT_HEIGHT);
    client_->Start(GetWindow());
    if (GfxResult r = FailOnStartProblems(); r != 0)
        return r;
    // Read once, before a page or a message can name a skill.
    GetSkillTable()->Load((client_->GetBasePath() + u"resource\\skill\\").c_str());
    return 0;
}

// Applies a pending window mode, finishes the start on the first frame, follows the back buffer
// and then updates the client. The first-frame work waits until here because the display's back
// buffer arrives only as an argument of this method.
GfxResult CMyApplication::ProcessNextFrame(CGfxSurface* backBuffer, uint32_t frameFlags) {
    if (!client_->IsRunning())
        Shutdown(); // this frame still runs to its end
    VXClientConfig& config = client_->GetConfig();
    // The test client plays itself: random clicks and characters every 30th frame in game.
    if (client_->IsInGame() && config.clientType == VX_CLIENT_TYPE_TEST && frameCounter_ % 30 == 0)
        VXRandomClickDriver();
    // The first frame applies the configured wish even when no change is pending, which is how the
    // setting read before the window existed takes effect.
    if (config.fullScreenChangePending || frameCounter_ == 0) {
        ApplyWindowMode(config.fullScreenWish != 0);
        config.fullScreenChangePending = 0;
        if (frameCounter_ == 0) {
            // The surface has to be wrapped and the font made before the user interface starts, so
            // that its pages find both.
            backBuffer_->WrapSurface(backBuffer);
            if (CGfxDisplay* display = GetDisplay())
                g_largeFont = std::make_unique<VXBitmapFont>(display->GetSystemFontLarge());
            client_->StartUserInterface(0);
            // Ends before the frame is shown: a window without its page shows nothing useful.
            if (GfxResult r = FailOnStartProblems(); r != 0)
                return r;
            LoadCursorAni(0);
        }
    }
    // A display that made its back buffer anew is followed, so nothing draws into a freed one.
    if (backBuffer && backBuffer_->GetSurface() != backBuffer)
        backBuffer_->WrapSurface(backBuffer);
    ++frameCounter_;
    client_->Update();
    platform::UpdateCursor(platform::TickCount()); // an animated cursor steps at its own rates
    platform::Sleep(5);
    return 0;
}

// Returns 0 when a whole installation is not required or nothing went wrong. Otherwise the
// problems are joined into one error text, one per line, and `startFailed_` is set so that
// `RunClient` can return -1. It is called after `Start` and again after the user interface starts,
// as each may add problems.
GfxResult CMyApplication::FailOnStartProblems() {
    if (!requireWholeInstallation_ || client_->StartProblems().empty())
        return 0;
    std::string text;
    for (const std::string& problem : client_->StartProblems())
        text += (text.empty() ? "" : "\n") + problem;
    SetErrorText(platform::FromUtf8(text).c_str(), 0);
    startFailed_ = true;
    return GFX_E_FAIL;
}

// The message is sent ahead of `Shutdown`, while the client is still up to send it. The client may
// be null, a case `InitInstance` refuses to start with.
GfxResult CMyApplication::ExitInstance() {
    if (client_) {
        client_->SendLogonMessage(0x41003, 0, 0, 0); // leaving
        client_->Shutdown();
    }
    return 0;
}

// Wraps one input in an event and posts it. The event takes over `input` once it is made, so
// `input` is deleted by hand only when making the event fails. Without memory the input is dropped
// and 0 still returned, so a lost key press does not end the program.
GfxResult CMyApplication::PostInput(uint32_t code, int32_t x, int32_t y, uint32_t key, bool typed) {
    VXUserEvent* input = new (std::nothrow) VXUserEvent(code, x, y, key);
    if (!input)
        return 0;
    input->typed = typed;
    VXEvent* event = new (std::nothrow) VXEvent(VX_EVENT_INPUT, 0, input);
    if (!event) {
        delete input;
        return 0;
    }
    client_->PostEvent(event);
    return 0;
}

GfxResult CMyApplication::KeyDown(int32_t key, const int32_t*) {
    return PostInput(VX_INPUT_KEY_DOWN, 0, 0, static_cast<uint32_t>(key));
}
GfxResult CMyApplication::KeyUp(int32_t key, const int32_t*) {
    return PostInput(VX_INPUT_KEY_UP, 0, 0, static_cast<uint32_t>(key));
}
// A typed character travels under the key-up code with the character in the key field; the `typed`
// flag is what tells it from a released key.
GfxResult CMyApplication::CharTyped(int32_t character, const int32_t*) {
    return PostInput(VX_INPUT_KEY_UP, 0, 0, static_cast<uint32_t>(character), true);
}
GfxResult CMyApplication::PenDown(int32_t x, int32_t y) { return PostInput(VX_INPUT_POINTER_DOWN, x, y, 0); }
GfxResult CMyApplication::PenUp(int32_t x, int32_t y) { return PostInput(VX_INPUT_POINTER_UP, x, y, 0); }
GfxResult CMyApplication::PenDoubleClick(int32_t x, int32_t y) { return PostInput(VX_INPUT_DOUBLE_CLICK, x, y, 0); }
GfxResult CMyApplication::PenMove(int32_t x, int32_t y) { return PostInput(VX_INPUT_POINTER_MOVE, x, y, 0); }

GfxResult CMyApplication::WindowProc(const platform::Event& event) {
    // No release reaches the window once another window has the keys.
    if (event.kind == platform::EventKind::Deactivate && client_)
        PostInput(VX_INPUT_KEYS_LOST, 0, 0, 0);
    return CGfxApplication::WindowProc(event);
}

// The leading `::` picks the free function of the same name. Without it the method would call
// itself without end.
uint32_t CMyApplication::OnCloseRequest() { return ::OnCloseRequest(); }

void CMyApplication::PostMenuCommandEvent(uint32_t command) { ::PostMenuCommandEvent(command); }

// Returns the application's result, or -1 when something could not be allocated or the start
// failed. The client belongs to this function until the application exists, which is why it is
// deleted here only if that allocation fails.
int RunClient(const void* instance) {
    VXSimulationClientManager* client = new (std::nothrow) VXSimulationClientManager;
    if (!client)
        return -1;
    // Read before the window exists, so the full-screen wish is known.
    client->ReadConfig();
    CMyApplication* app = new (std::nothrow) CMyApplication(VXClientApplicationConfig(instance), client);
    if (!app) {
        delete client;
        return -1;
    }
    app->SetRequireWholeInstallation(true);
    int result = app->Run();
    // Asked before the application is deleted, since the flag lives in it. Deleting it then
    // destroys the client too.
    if (app->StartFailed())
        result = -1;
    delete app;
    return result;
}
