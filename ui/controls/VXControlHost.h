// What the chat, edit, grid, list and map controls need of the game around them beyond the
// common control services: the clipboard, grid and item services, skill icons and errors,
// small-map data and effect animations. The client implements it and installs it at start-up;
// the default keeps a clipboard inside the program and answers "none" to everything else, so
// the updater's build runs without a client.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <string>

class VXControlHost {
public:
    virtual ~VXControlHost() = default;

    // Unicode text on the clipboard; false when it cannot be opened or holds no text.
    virtual bool GetClipboardText(std::u16string* text);
    virtual bool SetClipboardText(const std::u16string& text);

protected:
    std::u16string clipboard_;
    bool clipboardFull_ = false;
};

VXControlHost& VXGetControlHost();
// Installs a host (not owned); null restores the default.
void VXSetControlHost(VXControlHost* host);

class VXScopedControlHost {
public:
    explicit VXScopedControlHost(VXControlHost& host);
    ~VXScopedControlHost();
    VXScopedControlHost(const VXScopedControlHost&) = delete;
    VXScopedControlHost& operator=(const VXScopedControlHost&) = delete;

private:
    VXControlHost* previous_;
};
