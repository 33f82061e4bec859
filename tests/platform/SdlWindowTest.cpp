// Smoke test of the SDL back end under SDL's dummy video driver.
#include "platform/Clock.h"
#include "platform/SdlWindow.h"
#include "tests/support/X11Leaks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

class SdlDummy : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

void PushKey(uint32_t type, SDL_Keycode key, uint16_t mod = 0, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

std::vector<Event> Drain(Window& window) {
    std::vector<Event> events;
    Event e;
    while (window.PollEvent(e)) events.push_back(e);
    return events;
}

} // namespace

TEST_F(SdlDummy, WindowPresenterAndEventTranslation) {
    SdlWindowSystem system;
    std::string error;
    WindowConfig config;
    config.title = u"Vexmoor";
    config.width = 64;
    config.height = 48;
    config.doubleClicks = true;
    auto window = system.CreateWindow(config, error);
    ASSERT_TRUE(window) << error;
    window->Show();
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    auto presenter = window->CreatePresenter(64, 48, PixelFormat::Rgb565, false);
    ASSERT_TRUE(presenter) << SDL_GetError();
    std::vector<uint16_t> frame(64 * 48, 0xF800);
    EXPECT_TRUE(presenter->Present(frame.data(), 64 * 2));
    Drain(*window);

    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, 0, 1); // held: repeats, and so does its character
    PushKey(SDL_KEYUP, SDLK_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xC3\xA9", sizeof text.text.text); // e acute
    SDL_PushEvent(&text);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.clicks = 2;
    click.button.x = 5;
    click.button.y = 6;
    SDL_PushEvent(&click);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    std::vector<Event> got = Drain(*window);
    std::vector<std::pair<EventKind, uint32_t>> kinds;
    for (const Event& e : got) kinds.emplace_back(e.kind, e.key);
    std::vector<std::pair<EventKind, uint32_t>> want = {
        {EventKind::KeyDown, vk::kBack}, {EventKind::Char, 8},      {EventKind::KeyDown, vk::kBack},
        {EventKind::Char, 8},            {EventKind::KeyUp, vk::kBack}, {EventKind::KeyDown, 'V'},
        {EventKind::Char, 22},           {EventKind::Char, 0xE9},   {EventKind::PointerDoubleClick, 0},
        {EventKind::CloseRequest, 0},
    };
    EXPECT_EQ(kinds, want);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_FALSE(got[0].repeat);
    EXPECT_TRUE(got[2].repeat);
    EXPECT_EQ(got[8].x, 5);
    EXPECT_EQ(got[8].y, 6);
}

TEST(SdlKeys, TranslationTable) {
    struct Case { SDL_Keycode key; uint32_t vk; };
    const Case cases[] = {
        {SDLK_a, 'A'}, {SDLK_z, 'Z'}, {SDLK_0, '0'}, {SDLK_F1, vk::kF1}, {SDLK_F11, vk::kF11},
        {SDLK_UP, vk::kUp}, {SDLK_DELETE, vk::kDelete}, {SDLK_CLEAR, vk::kClear},
        {SDLK_KP_ENTER, vk::kReturn}, {SDLK_KP_5, vk::kNumpad0 + 5}, {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.key), c.vk) << c.key;
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_c, KMOD_RCTRL), 3u);
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_c, KMOD_RCTRL | KMOD_LALT), 0u); // AltGr combinations type text
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_c, 0), 0u);
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_TAB, 0), 9u);
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_RETURN, 0), 13u);
    EXPECT_EQ(ControlCharacterFromSdl(SDLK_KP_ENTER, 0), 13u); // keypad Enter types Enter's character
}

TEST_F(SdlDummy, PointerMovesCarryTheButtonsHeldAndTimersRunFromPolling) {
    SdlWindowSystem system;
    std::string error;
    auto window = system.CreateWindow(WindowConfig{u"T", 32, 32}, error);
    ASSERT_TRUE(window) << error;
    Drain(*window);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 4;
    e.motion.y = 21;
    e.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    SDL_PushEvent(&e);
    FakeClock clock;
    ScopedClock useClock(clock);
    int fired = 0;
    window->SetTimer(1, 5, [&](uint32_t) { ++fired; });
    clock.Advance(5);
    auto events = Drain(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::PointerMove);
    EXPECT_EQ(events[0].y, 21);
    EXPECT_EQ(events[0].buttons, mk::kLeftButton | mk::kRightButton);
    EXPECT_GE(fired, 1);
    EXPECT_FALSE(system.OpenUrl("file:///etc/passwd")); // only web addresses are handed on
}

// A display that does not answer is tried again for about two seconds before the window fails
// with SDL's reason.
TEST(SdlX11, AnUnreachableDisplayIsRetriedThenReported) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":65001", 1); // no server there
    FakeClock clock;
    ScopedClock useClock(clock);
    SdlWindowSystem system;
    std::string error;
    WindowConfig config;
    VX_X11_LEAKS_IGNORED;
    auto window = system.CreateWindow(config, error);
    EXPECT_FALSE(window);
    EXPECT_NE(error.find("x11"), std::string::npos) << error;
    EXPECT_GE(TickCount(), 1900u);
    EXPECT_LE(TickCount(), 2100u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // nothing is left half open
}

// Unless the person chooses a video driver, a window needs a real display: where none opens the
// window fails after the same two seconds with the display named, and SDL takes no driver that
// draws nowhere. A chosen driver (the tests' dummy one) still works without any display.
TEST(SdlNoDisplay, WithoutAChosenDriverOnlyARealDisplayWillDo) {
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER; null: unset
        const char* display; // DISPLAY; null: unset
        bool opens;
        const char* named; // in the reason when it does not open
    } cases[] = {
        {nullptr, nullptr, false, "cannot open a display: DISPLAY is not set"},
        {nullptr, ":65001", false, "cannot open the display \":65001\" (DISPLAY)"},
        {"", ":65001", false, "cannot open the display \":65001\" (DISPLAY)"}, // empty is no choice
        {"dummy", nullptr, true, ""},
    };
    const std::string keptDriver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "dummy";
    const bool hadDisplay = getenv("DISPLAY") != nullptr;
    const std::string keptDisplay = hadDisplay ? getenv("DISPLAY") : "";
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
        c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        VX_X11_LEAKS_IGNORED;
        FakeClock clock;
        ScopedClock useClock(clock);
        SdlWindowSystem system;
        std::string checkError, windowError;
        EXPECT_EQ(system.CheckDisplay(checkError), c.opens) << checkError;
        const uint32_t checked = TickCount();
        auto window = system.CreateWindow(WindowConfig{}, windowError);
        EXPECT_EQ(window != nullptr, c.opens) << windowError;
        if (!c.opens) {
            EXPECT_EQ(checkError, c.named);
            EXPECT_EQ(windowError, c.named);
            EXPECT_GE(checked, 1900u); // tried as long as the window is
            EXPECT_LE(checked, 2100u);
            EXPECT_GE(TickCount() - checked, 1900u);
        }
        window.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // nothing is left open
    }
    setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);
    hadDisplay ? setenv("DISPLAY", keptDisplay.c_str(), 1) : unsetenv("DISPLAY");
}

// Where no renderer runs on a graphics card (SDL's dummy driver has none) frames go to the
// window's surface. In full screen the frame keeps its proportions, centred between black bars,
// and pointer positions arrive in frame pixels as the renderer's logical size gave them.
TEST_F(SdlDummy, AFullScreenSurfaceFrameKeepsItsProportionsAndMapsThePointer) {
    SdlWindowSystem system;
    std::string error;
    WindowConfig config;
    config.width = 512;
    config.height = 256;
    config.fullScreen = true;
    auto window = system.CreateWindow(config, error);
    ASSERT_TRUE(window) << error;
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    ASSERT_EQ(w, 1024); // the dummy driver's screen
    ASSERT_EQ(h, 768);
    auto presenter = window->CreatePresenter(512, 256, PixelFormat::Rgb565, false);
    ASSERT_TRUE(presenter);
    std::vector<uint16_t> frame(512 * 256, 0xF800);
    for (int x = 0; x < 512; ++x) frame[size_t(255) * 512 + x] = 0x001F; // a blue last row
    ASSERT_TRUE(presenter->Present(frame.data(), 512 * 2));

    SDL_Window* sdlWindow = nullptr;
    for (uint32_t id = 1; id < 100 && !sdlWindow; ++id) sdlWindow = SDL_GetWindowFromID(id);
    ASSERT_TRUE(sdlWindow);
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    auto at = [&](int x, int y) {
        uint8_t r, g, b;
        SDL_GetRGB(static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x], surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | g << 8 | b;
    };
    // 512x256 doubled is 1024x512, from row 128 to row 639.
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    for (const Probe& p : {Probe{0, 0, 0}, Probe{1023, 127, 0}, Probe{0, 128, 0xF80000}, Probe{1023, 637, 0xF80000},
                           Probe{0, 638, 0x0000F8}, Probe{1023, 639, 0x0000F8}, Probe{512, 640, 0},
                           Probe{1023, 767, 0}})
        EXPECT_EQ(at(p.x, p.y), p.rgb) << p.x << "," << p.y;

    Drain(*window);
    struct Move {
        int x, y, frameX, frameY;
    };
    for (const Move& m : {Move{0, 128, 0, 0}, Move{512, 384, 256, 128}, Move{1023, 639, 511, 255}}) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = m.x;
        e.motion.y = m.y;
        SDL_PushEvent(&e);
        auto events = Drain(*window);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].x, m.frameX);
        EXPECT_EQ(events[0].y, m.frameY);
    }
}

// Mesa's rasterisers that run on the processor, against the names of real graphics cards
// (the last two also mention LLVM, the shader compiler, and must not count as software).
TEST(SdlPresenter, SoftwareOpenGlIsKnownByItsRendererName) {
    struct Case {
        const char* name;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.name), c.software) << c.name;
}
