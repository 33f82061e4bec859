#include "updater/VXServerList.h"

#include "platform/Utf.h"
#include "updater/VXIniFile.h"

namespace {

VXString Text(const VXIniFile& ini, const VXChar* section, const VXChar* key) {
    return VXString(ini.GetString(section, key).View());
}

// Names are shown to people in their own script, so they are kept as UTF-8, as the patch notes
// are; ASCII reads the same either way.
VXString Utf8Text(const VXIniFile& ini, const VXChar* section, const VXChar* key) {
    return VXString(platform::FromUtf8(IniTextBytes(ini.GetString(section, key).View())).c_str());
}

// Both addresses are joined with the names below them, so each ends in exactly one "/" however
// it was written.
VXString EndingInSlash(VXString address) {
    if (address.GetLength() == 0 || address.GetAt(address.GetLength() - 1) != u'/')
        address += u"/";
    return address;
}

} // namespace

void VXServerList::Free() {
    for (uint32_t i = 0; i < zones_.GetCount(); ++i)
        delete zones_[i];
    zones_.RemoveAll();
}

void VXServerList::Load(const VXChar* path) {
    Free();
    VXIniFile ini(path);
    int32_t zoneCount = ini.GetInt(u"Main", u"ZoneCount", 0);
    if (zoneCount > kMaxZones)
        zoneCount = kMaxZones;
    for (int32_t z = 1; z <= zoneCount; ++z) {
        VXString section;
        section.Format(u"Zone%d", z);
        int32_t count = ini.GetInt(section.GetBuffer(), u"serverCount", 0);
        if (count < 1)
            continue; // the zone's number is used up all the same
        if (count > kMaxServers)
            count = kMaxServers;
        auto* zone = new VXServerZone;
        zone->name = Text(ini, section.GetBuffer(), u"Name");
        for (int32_t j = 1; j <= count; ++j) {
            VXString key;
            VXServerInfo info;
            key.Format(u"serverName%d", j);
            info.serverName = Utf8Text(ini, section.GetBuffer(), key.GetBuffer());
            key.Format(u"serverAddr%d", j);
            info.serverAddr = EndingInSlash(Text(ini, section.GetBuffer(), key.GetBuffer()));
            key.Format(u"patchnotes%d", j);
            info.patchnotes = EndingInSlash(Text(ini, section.GetBuffer(), key.GetBuffer()));
            zone->servers.Append(info);
        }
        if (zones_.Append(zone) != VXGrowArray<VXServerZone*>::kAppended)
            delete zone;
    }
}

const VXServerInfo* VXServerList::GetServer(uint32_t index) const {
    const VXServerZone* zone = GetZone(0);
    return zone ? zone->servers.GetAt(index) : nullptr;
}
