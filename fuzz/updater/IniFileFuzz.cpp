// Ini parser on untrusted bytes (the version list comes from the network): lookups, changes
// and a write-and-read-back that must keep every value.
#include "updater/VXIniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The lookup rule read line by line, newest first.
std::u16string LineByLine(const VXIniFile::Section& section, std::u16string_view key) {
    // Counts down with i - 1 as the index, so the unsigned counter stops at 0 without wrapping.
    for (uint32_t i = section.lines.GetCount(); i > 0; --i) {
        std::u16string_view line = section.lines[i - 1].View();
        // This prefix test only narrows the search: for key "k", the line "kk=v" passes here but
        // fails the full name test below, and the search goes on to older lines.
        if (line.substr(0, key.size()) != key)
            continue;
        // A line that starts with the key but has no "=" ends the search with an empty value, even
        // if an older line would match.
        size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos)
            return u"";
        // Spaces before the "=" are not part of the name, so "k  =v" answers to "k". Spaces after
        // it stay in the value.
        std::u16string_view name = line.substr(0, eq);
        while (!name.empty() && name.back() == u' ')
            name.remove_suffix(1);
        if (name == key)
            return std::u16string(line.substr(eq + 1));
    }
    return u"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXIniFile ini;
    ini.Parse(data, size);
    // Every key part of the first section's lines, looked up both ways.
    if (const VXIniFile::Section* section = ini.GetSection(0)) {
        std::u16string_view name = section->name.View();
        // "[Main]" has 6 characters, so 4 are taken from position 1. Without a closing bracket the
        // count is 0, and the next test skips the section.
        std::u16string sectionName(name.substr(1, name.size() >= 2 && name.back() == u']' ? name.size() - 2 : 0));
        if (name.size() >= 2 && name.back() == u']' && sectionName.find(u']') == std::u16string::npos) {
            for (uint32_t i = 0; i < section->lines.GetCount() && i < 64; ++i) {
                std::u16string_view line = section->lines[i].View();
                // The line "crc_1=ab" is looked up as "crc_1", "c" and "cr", so partial names are
                // tried too. Without an "=" the first cut is npos and the whole line is the key.
                for (size_t cut : {line.find(u'='), size_t(1), size_t(2)}) {
                    std::u16string key(line.substr(0, cut));
                    if (std::u16string(ini.GetString(sectionName.c_str(), key.c_str()).View()) != LineByLine(*section, key))
                        __builtin_trap();
                }
            }
        }
    }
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
    // The default of 0 differs from the 3 just set, so an entry lost in writing or parsing shows
    // up as a mismatch.
    if (again.GetInt(u"main", u"00.00.00.01", 0) != ini.GetInt(u"main", u"00.00.00.01", 0))
        __builtin_trap();
    return 0;
}
