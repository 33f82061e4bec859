#include "updater/VXUpdaterEntry.h"

#include "platform/Process.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "updater/CMyApplication.h"
#include "updater/VXUpdaterApp.h"
#include "updater/VXUpdaterStartup.h"

#include <cstdio>
#include <memory>
#include <new>

int RunUpdater(const void* instance, const std::string& lockPath) {
    CGfxApplicationConfig config = VXUpdaterApplicationConfig(instance);
    VXUpdaterLocks lock;
    std::string message;
    if (!lock.Take(lockPath, platform::FolderOf(platform::ProgramPath()), &message)) {
        platform::ShowMessageBox(nullptr, u"Info:", platform::FromUtf8(message));
        return 0;
    }
    std::unique_ptr<CMyApplication> app(new (std::nothrow) CMyApplication(config));
    if (!app)
        return 0;
    app->SetInstanceLock(&lock);
    const GfxResult result = app->Run();
    return result < 0 || app->StartFailed() ? 1 : 0;
}

int UpdaterWinMain(const std::vector<std::string>& arguments) {
    std::string message;
    // The copy is started only where its window can be shown: one that cannot would end at once,
    // after this instance had told the person nothing.
    if (!HasUpdaterCopyMarker(arguments) && !platform::GetWindowSystem().CheckDisplay(message)) {
        std::fprintf(stderr, "Vexmoor Updater: %s; no window can be shown (tools/vxupdate-console updates from a "
                             "terminal).\n", message.c_str());
        return 1;
    }
    if (!HasUpdaterCopyMarker(arguments)) {
        // Asked here as well as by the copy: this is the process the person started, so its
        // status is the one they see.
        const std::string problem =
            VXUpdaterPageProblem(platform::FromUtf8(platform::FolderOf(platform::ProgramPath())));
        if (!problem.empty()) {
            platform::ShowMessageBox(nullptr, u"Error", platform::FromUtf8(problem));
            return 1;
        }
    }
    if (!HasUpdaterCopyMarker(arguments)) {
        // Asked before the copy is written into the installation: a second updater there writes
        // nothing. Let go again at once, for the copy to take.
        VXUpdaterLocks probe;
        if (!probe.Take("", platform::FolderOf(platform::ProgramPath()), &message)) {
            platform::ShowMessageBox(nullptr, u"Info:", platform::FromUtf8(message));
            return 0;
        }
    }
    switch (UpdaterSelfCopy(arguments, &message)) {
    case VXSELFCOPY_STARTED:
        return 0;
    case VXSELFCOPY_RUN_IN_PLACE:
        std::fprintf(stderr, "%s\n", message.c_str());
        break;
    case VXSELFCOPY_IS_COPY:
        break;
    }
    static const int instance = 0;
    return RunUpdater(&instance);
}
