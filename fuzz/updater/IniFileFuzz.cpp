// Ini parser on untrusted bytes (the version list comes from the network): lookups, changes
// and a write-and-read-back that must keep every value.
#include "updater/VXIniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXIniFile ini;
    ini.Parse(data, size);
    static const VXChar* const keys[] = {u"LastVer", u"1", u"crc_1", u"ZipSize_1", u"MainVer", u"k"};
    for (const VXChar* section : {u"Main", u"ToolVersion", u"main"})
        for (const VXChar* key : keys) {
            ini.GetString(section, key);
            ini.GetInt(section, key, 7);
        }
    ini.SetString(u"Main", u"k", u"value");
    ini.SetInt(u"main", u"00.00.00.01", 3);
    std::string saved = ini.Serialize();
    VXIniFile again;
    again.Parse(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    if (again.GetInt(u"main", u"00.00.00.01", 0) != ini.GetInt(u"main", u"00.00.00.01", 0))
        __builtin_trap();
    return 0;
}
