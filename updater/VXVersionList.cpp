/*
 * Turns a version list in ini form into the packs still to be installed. Load reads the tool
 * values, then walks the numbered keys from 1 to LastVer, sends each version text through
 * ParseVersionText and filters with IsNewerThan. Entries are not sorted, and the size totals grow
 * together with them.
 */
#include "updater/VXVersionList.h"

#include "updater/VXIniFile.h"
#include "updater/VXUpdateLog.h"

#include <algorithm>

void VXVersionEntry::SetVersion(int32_t na, int32_t nb, int32_t nc, int32_t nd) {
    a = na, b = nb, c = nc, d = nd;
    baseName.Format(u"%02d.%02d.%02d.%02d", a, b, c, d);
}

bool VXVersionEntry::IsNewerThan(const VXVersionEntry& o) const {
    if (a != o.a)
        return a > o.a;
    if (b != o.b)
        return b > o.b;
    if (c != o.c)
        return c > o.c;
    return d > o.d;
}

bool ParseVersionText(const VXString& source, VXVersionEntry* entry) {
    VXString text(source);
    text.TrimLeft(u" \r\n\t");
    text.TrimRight(u" \r\n\t");
    int32_t parts[4] = {};
    for (int i = 0; i < 3; ++i) {
        int32_t dot = text.Find(u'.');
        if (dot < 0)
            return false;
        parts[i] = IniTextToInt(text.View().substr(0, std::min<size_t>(uint32_t(dot), 32)));
        // Removing the part with its dot lets the next search start at the front again. The entry
        // is written only after all three dots are found.
        text.Delete(0, uint32_t(dot) + 1);
    }
    parts[3] = IniTextToInt(text.View().substr(0, 32));
    entry->SetVersion(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

uint32_t VXVersionList::Load(const VXChar* path, const VXVersionEntry* installed) {
    entries_.RemoveAll();
    zipTotal = unzipTotal = 0;
    VXIniFile ini(path);
    int32_t last = ini.GetInt(u"Main", u"LastVer", 0);
    toolMainVer = ini.GetInt(u"ToolVersion", u"MainVer", 0);
    toolSubVer = ini.GetInt(u"ToolVersion", u"SubVer", 0);
    toolZipSize = ini.GetInt(u"ToolVersion", u"ZipSize", 0);
    toolUnzipSize = ini.GetInt(u"ToolVersion", u"UnzipSize", 0);
    toolCrc = VXString(ini.GetString(u"ToolVersion", u"CRC").View());
    for (int32_t i = 1; i <= last; ++i) {
        VXString key;
        key.Format(u"%d", i);
        VXString text(ini.GetString(u"Main", key.GetBuffer()).View());
        key.Format(u"crc_%d", i);
        VXString crc(ini.GetString(u"Main", key.GetBuffer()).View());
        // Checked before the version is compared, so even an old version without a crc ends the
        // list; entries kept before it remain.
        if (crc.GetLength() == 0) {
            UpdaterLog(u"update list is wrong, missing crc32 value");
            break;
        }
        key.Format(u"ZipSize_%d", i);
        int32_t zip = ini.GetInt(u"Main", key.GetBuffer(), 0);
        key.Format(u"UnzipSize_%d", i);
        int32_t unzip = ini.GetInt(u"Main", key.GetBuffer(), 0);
        VXVersionEntry entry;
        if (!ParseVersionText(text, &entry))
            continue;
        if (installed && !entry.IsNewerThan(*installed))
            continue;
        entry.crc = crc;
        entry.zipSize = zip;
        entry.unzipSize = unzip;
        // The cast keeps a negative size from being sign-extended into the 64-bit sum: -1 adds
        // 4294967295.
        zipTotal += uint32_t(zip);
        unzipTotal += uint32_t(unzip);
        entries_.Append(entry);
    }
    return entries_.GetCount();
}
