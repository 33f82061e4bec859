#include "updater/VXUpdaterOptions.h"

#include "updater/VXIniFile.h"

namespace {

constexpr const VXChar* kSection = u"Main";

// The stored text read as a number; the default only when there is no text at all (GetInt
// would also give it for a stored 0, which would turn "StartClient=0" back on).
int32_t Stored(const VXIniFile& ini, const VXChar* key, int32_t def) {
    VXIniString text = ini.GetString(kSection, key);
    return text.View().empty() ? def : IniTextToInt(text.View());
}

} // namespace

void VXUpdaterOptions::Load(const VXChar* path) {
    *this = VXUpdaterOptions{};
    if (!path)
        return;
    VXIniFile ini(path);
    clearTempFiles = Stored(ini, u"ClearTempFiles", 0);
    startClient = Stored(ini, u"StartClient", 1);
    selectedServer = Stored(ini, u"SelectedServer", 0);
}

bool VXUpdaterOptions::Save(const VXChar* path) const {
    if (!path)
        return false;
    VXIniFile ini(path);
    ini.SetInt(kSection, u"ClearTempFiles", clearTempFiles);
    ini.SetInt(kSection, u"StartClient", startClient);
    ini.SetInt(kSection, u"SelectedServer", selectedServer);
    return ini.Save();
}
