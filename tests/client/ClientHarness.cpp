/*
 * Builds a small installation on disk, runs the real client application over it and lets a test
 * drive it frame by frame. The constructor writes the files, Create wires a client manager to that
 * folder, and Start opens window, display and input before initialising the client. Each frame
 * then delivers window events, steps the application and advances the fake clock. Stop takes
 * everything down, and the destructor calls it if the test has not.
 */
#include "tests/client/ClientHarness.h"

#include "gfx/CGfxImageCodec.h"
#include "gfx/CGfxInput.h"
#include "tests/client/GameServer.h"
#include "tools/vxpage/VXPageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace vxtest {

std::string TinyLogonPage() {
    return "// logon\n"
           "Page:1;1024X768;\"Logon\"\n"
           ".PageInitScript:SendEvt(1,100)\n"
           "\tLabel:11;100,100,300,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t.TxtFont:1\n"
           "\t.Title:Vexmoor\n"
           "\tAniButton:12;100,200,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t.Title:Enter\n"
           "\t.EventOnClick:SendEvt(1,77)\n";
}

bool BuildInstallation(const std::string& folder, const InstallationSpec& spec, std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(folder) / "resource" / "ui", ec);
    fs::create_directories(fs::path(folder) / "resource" / "script", ec);
    fs::create_directories(fs::path(folder) / "resource" / "font", ec);
    // Page files are named by number padded to five digits, so page 1 becomes 00001.s02. The first
    // page that fails to build ends the work, with its message in error.
    for (const auto& [id, text] : spec.pages) {
        char name[32];
        std::snprintf(name, sizeof name, "%05u.s02", id);
        if (!VXPageBuild(text, VXPageForm::Enciphered, (fs::path(folder) / "resource" / "ui" / name).string(), error))
            return false;
    }
    if (!spec.script.empty())
        WriteFile((fs::path(folder) / "resource" / "script" / "VEXClient.s13").string(), spec.script);
    if (!spec.installConfig.empty())
        WriteFile((fs::path(folder) / "VEXClient.s04").string(), spec.installConfig);
    // Each face keeps its own number even when another is absent: DejaVuSansMono.ttf is always
    // 00003.fnt. Faces not found on the machine are skipped without failing the build.
    if (spec.fonts) {
        const char* faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"};
        for (int i = 0; i < 4; ++i) {
            fs::path from = fs::path("/usr/share/fonts/truetype/dejavu") / faces[i];
            char name[32];
            std::snprintf(name, sizeof name, "%05d.fnt", i + 1);
            if (fs::exists(from))
                fs::copy_file(from, fs::path(folder) / "resource" / "font" / name, fs::copy_options::overwrite_existing,
                              ec);
        }
    }
    return true;
}

// Must run inside a test, since the folder takes its name from the current suite and test. That
// keeps the files of differently named tests apart.
ClientHarness::ClientHarness(const InstallationSpec& spec) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = ScratchFolder(std::string("client-") + info->test_suite_name() + "-" + info->name());
    std::string error;
    EXPECT_TRUE(BuildInstallation(folder, spec, &error)) << error;
}

// Start sets started_ before its first step, so a start that failed halfway is stopped here too.
ClientHarness::~ClientHarness() {
    if (started_ && !stopped_)
        Stop();
    app.reset();
}

void ClientHarness::Create(VXSimulationClientManager* client) {
    if (!client)
        client = new VXSimulationClientManager;
    // The base path has to be set before ReadConfig below, so that the configuration is read from
    // the scratch folder.
    client->GetConfig().SetBasePath(std::u16string(folder.begin(), folder.end()));
    if (captureSound) {
        auto capture = std::make_unique<platform::CaptureAudioSink>();
        capture->SetFailOpen(failSoundOpen);
        capture->SetPlayImmediately(playImmediately);
        // The raw pointer is taken before ownership moves to the client, so tests can still
        // inspect the sink. It is valid only while its owner lives.
        sink = capture.get();
        client->SetSoundSink(std::move(capture));
    }
    client->ReadConfig();
    // Static, so the address handed to the application stays valid for as long as the application
    // exists.
    static const int instance = 0;
    app = std::make_unique<CMyApplication>(VXClientApplicationConfig(&instance), client);
}

GfxResult ClientHarness::Start() {
    if (!app)
        Create();
    started_ = true;
    if (GfxResult r = app->CreateMainWindow(); r != 0)
        return r;
    if (GfxResult r = app->OpenDisplay(); r != 0)
        return r;
    if (GfxResult r = app->GetInput()->OpenInput(); r != 0)
        return r;
    return app->InitInstance();
}

void ClientHarness::PumpInput() {
    platform::Event event;
    // The window is looked up again for every event, because handling one may have closed it.
    while (app->GetWindow() && app->GetWindow()->PollEvent(event))
        app->WindowProc(event);
}

// Events go first so that this frame already reacts to them. The clock moves last, so the step
// runs at the time the previous frame left.
void ClientHarness::Frame(uint32_t frameMs) {
    PumpInput();
    app->FrameStep();
    clock.Advance(frameMs);
}

bool ClientHarness::StepUntil(const std::function<bool()>& cond, int maxFrames, int realLimitMs) {
    // Real time is measured apart from the fake clock, which would not show that a test is
    // hanging.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < maxFrames; ++i) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(realLimitMs))
            return false;
        Frame();
    }
    // Checks once more after the last frame, whose effect the loop has not seen. With maxFrames 0
    // the condition is still tested once.
    return cond();
}

// stopped_ is set first so that the destructor does not repeat the shutdown. The steps undo Start
// in reverse order. The application must exist, so Create or Start has to come before.
void ClientHarness::Stop() {
    stopped_ = true;
    app->ExitInstance();
    app->CloseDisplay();
    app->GetInput()->CloseInput();
    app->DestroyMainWindow();
}

// n is not checked here and must be below VX_SCRIPT_GLOBAL_COUNT.
int32_t ClientHarness::Global(uint32_t n) {
    int32_t v = 0;
    Client().GetScriptGlobals()[n].GetInteger(&v);
    return v;
}

bool SaveFramePng(const platform::CapturedFrame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    CGfxImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    // Takes the smaller of the two sizes, so a short pixel buffer is not read past its end. Pixels
    // it lacks stay zero, which is transparent black.
    const size_t count = std::min(frame.pixels.size(), size_t(frame.width) * size_t(frame.height));
    for (size_t i = 0; i < count; ++i) {
        const uint16_t p = frame.pixels[i];
        // Scales each channel to 0-255 so that full intensity stays full: red 31 gives 255 and red
        // 16 gives 16 * 255 / 31 = 131. Green has six bits, hence 63.
        image.rgba[i * 4 + 0] = uint8_t((p >> 11 & 31) * 255 / 31);
        image.rgba[i * 4 + 1] = uint8_t((p >> 5 & 63) * 255 / 63);
        image.rgba[i * 4 + 2] = uint8_t((p & 31) * 255 / 31);
        image.rgba[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> png;
    if (EncodePngImage(image, png) != 0)
        return false;
    std::error_code ec;
    // An error here is not examined; if the folder is missing, the write below reports the
    // failure.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return WriteImageFile(path, png) == 0;
}

} // namespace vxtest
