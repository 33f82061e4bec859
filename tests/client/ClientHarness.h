// A headless client for tests: a tiny installation in a scratch folder (pages made with the page
// builder, a client script, the DejaVu fonts when present), the real application object on the
// headless window system with a fake clock, and frames stepped by the test.
#pragma once

#include "client/CMyApplication.h"
#include "client/VXSimulationClientManager.h"
#include "platform/AudioSink.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vxtest {

struct InstallationSpec {
    // Page number -> page text (UTF-8, as vxpage reads it).
    std::map<uint32_t, std::string> pages;
    // The client script (ASCII), written as "resource\script\VEXClient.s13"; empty: none.
    std::string script;
    // Plain text of "VEXClient.s04"; empty: none.
    std::string installConfig;
    bool fonts = true;
};

// A page 1 with a label and a button whose click posts (1, 77); its opening posts (1, 100).
std::string TinyLogonPage();

// Makes the installation; false with a message.
bool BuildInstallation(const std::string& folder, const InstallationSpec& spec, std::string* error);

class ClientHarness {
public:
    // Folder under the build tree, named after the running test.
    explicit ClientHarness(const InstallationSpec& spec);
    ~ClientHarness();

    // Builds the client over the installation: the manager may be a test's own subclass.
    // Installs the capture sink unless told otherwise.
    void Create(VXSimulationClientManager* client = nullptr);
    // What Run does before its loop: window, display, input, InitInstance. The init result.
    GfxResult Start();
    // Delivers waiting window events to the window procedure, then one frame step; the clock
    // moves on by frameMs (the frame's own 5 ms sleep comes on top).
    void Frame(uint32_t frameMs = 11);
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Delivers waiting window events only.
    void PumpInput();
    // Steps frames until cond holds, at most maxFrames and a real-time limit; whether it held.
    bool StepUntil(const std::function<bool()>& cond, int maxFrames = 1000000, int realLimitMs = 60000);
    // What Run does after its loop.
    void Stop();

    VXSimulationClientManager& Client() { return *app->GetClient(); }
    VXUIManager& UI() { return Client().GetUIManager(); }
    int32_t Global(uint32_t n);

    std::string folder;
    platform::FakeClock clock{50000};
    platform::ScopedClock useClock{clock};
    platform::HeadlessWindowSystem system{1280, 1024};
    platform::ScopedWindowSystem useSystem{system};
    std::unique_ptr<CMyApplication> app;
    // Owned by the sound device once the client is created.
    platform::CaptureAudioSink* sink = nullptr;
    bool captureSound = true;
    bool failSoundOpen = false;
    bool playImmediately = false;

private:
    bool started_ = false;
    bool stopped_ = false;
};

// Writes a captured 5-6-5 frame as an RGB PNG at path (its folder made first); false when the frame
// is empty or the file cannot be written.
bool SaveFramePng(const platform::CapturedFrame& frame, const std::string& path);

} // namespace vxtest
