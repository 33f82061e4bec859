#include "updater/VXIniFile.h"

#include "platform/Files.h"

#include <cstdio>
#include <vector>

namespace {

VXIniString SectionName(const VXChar* section) {
    VXIniString name(u"[");
    name.Append(section);
    name.Append(u']');
    return name;
}

// Bytes 0x80-0xFF were read as 0xFF80-0xFFFF; they go back to the same bytes. Any other
// character beyond 7 bits has no 8-bit form here.
char NarrowChar(VXChar c) {
    if (c < 0x80)
        return char(c);
    if (c >= 0xFF80)
        return char(c & 0xFF);
    return '?';
}

} // namespace

std::string IniTextBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (VXChar c : text)
        bytes.push_back(NarrowChar(c));
    return bytes;
}

int32_t IniTextToInt(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > (uint64_t(1) << 62))
            value = uint64_t(1) << 62; // saturate; only the low bits are kept below
    }
    uint32_t low = static_cast<uint32_t>(negative ? (0 - value) : value);
    return static_cast<int32_t>(low);
}

void VXIniFile::Clear() {
    for (uint32_t i = 0; i < sections_.GetCount(); ++i)
        delete sections_[i];
    sections_.RemoveAll();
}

void VXIniFile::Load(const VXChar* path) {
    Clear();
    path_.Assign(path);
    if (!path || !*path)
        return;
    FILE* file = platform::OpenFile(path_.View(), "rb");
    if (!file)
        return;
    std::vector<uint8_t> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && size <= kMaxFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(size_t(size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    std::fclose(file);
    Parse(bytes.data(), bytes.size());
}

void VXIniFile::EndLine(VXIniString& line, Section*& current) {
    // Blanks and CRs in any order at the start, so that a saved line reads back the same.
    size_t lead = 0;
    while (lead < line.GetLength() && (line.View()[lead] == u' ' || line.View()[lead] == u'\r'))
        ++lead;
    line.Delete(0, lead);
    line.TrimRight(u' ');
    line.TrimRight(u'\r');
    if (line.GetLength() >= 3) {
        if (line.View()[0] == u'[') {
            // A repeated header continues the section it names.
            Section* found = nullptr;
            for (uint32_t i = sections_.GetCount(); i > 0 && !found; --i)
                if (sections_[i - 1]->name.Equals(line.View()))
                    found = sections_[i - 1];
            if (!found) {
                found = new Section;
                found->name = line;
                if (sections_.Append(found) != VXGrowArray<Section*>::kAppended) {
                    delete found;
                    found = nullptr;
                }
            }
            current = found;
        } else if (current) {
            current->Add(line);
        }
    }
    line.Clear();
}

void VXIniFile::Parse(const uint8_t* bytes, size_t count) {
    Clear();
    // Editors that save UTF-8 may put a byte-order mark first; it would hide the first header.
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        count -= 3;
    }
    VXIniString line;
    line.Reserve(256);
    Section* current = nullptr;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b == '\n') {
            EndLine(line, current);
            continue;
        }
        if (b != 0)
            line.Append(static_cast<VXChar>(static_cast<int16_t>(static_cast<int8_t>(b))));
        if (i + 1 == count)
            EndLine(line, current);
    }
}

VXIniFile::Section* VXIniFile::FindSection(std::u16string_view name) const {
    for (uint32_t i = 0; i < sections_.GetCount(); ++i)
        if (sections_[i]->name.Equals(name))
            return sections_[i];
    return nullptr;
}

namespace {

// The key part of a line: the text before its first "=", less trailing blanks.
std::u16string_view KeyOf(std::u16string_view line, size_t eq) {
    std::u16string_view name = line.substr(0, eq);
    while (!name.empty() && name.back() == u' ')
        name.remove_suffix(1);
    return name;
}

} // namespace

// Reading the lines from the last to the first, the first that begins with the key decides:
// without "=" it ends the lookup, with its key part equal to the key it is the line. So the
// answer is the last line of the key, unless a line without "=" that begins with the key
// comes after it.
ptrdiff_t VXIniFile::FindLine(const Section& section, std::u16string_view key) {
    if (!section.indexed) {
        section.lastOfKey.clear();
        section.withoutEquals.clear();
        for (uint32_t i = 0; i < section.lines.GetCount(); ++i) {
            std::u16string_view line = section.lines[i].View();
            size_t eq = line.find(u'=');
            if (eq == std::u16string_view::npos)
                section.withoutEquals.push_back(i);
            else
                section.lastOfKey[std::u16string(KeyOf(line, eq))] = i;
        }
        section.indexed = true;
    }
    ptrdiff_t found = -1;
    auto it = section.lastOfKey.find(std::u16string(key));
    // Key parts carry no trailing blanks, so a key ending in a blank is never found, as when
    // the lines are read one by one.
    if (it != section.lastOfKey.end())
        found = ptrdiff_t(it->second);
    for (size_t j = section.withoutEquals.size(); j > 0; --j) {
        uint32_t index = section.withoutEquals[j - 1];
        if (ptrdiff_t(index) <= found)
            break;
        if (section.lines[index].StartsWith(key))
            return -2;
    }
    return found;
}

VXIniString VXIniFile::GetString(const VXChar* section, const VXChar* key) const {
    if (!section || !key || sections_.GetCount() == 0)
        return VXIniString();
    const Section* found = FindSection(SectionName(section).View());
    if (!found)
        return VXIniString();
    ptrdiff_t index = FindLine(*found, key);
    if (index < 0)
        return VXIniString();
    const VXIniString& line = found->lines[uint32_t(index)];
    return VXIniString(line.View().substr(size_t(line.FindEquals()) + 1));
}

int32_t VXIniFile::GetInt(const VXChar* section, const VXChar* key, int32_t def) const {
    VXIniString value = GetString(section, key);
    int32_t number = IniTextToInt(value.View().substr(0, 63));
    return number == 0 ? def : number;
}

void VXIniFile::SetString(const VXChar* section, const VXChar* key, const VXChar* value) {
    if (!section || !key || !value)
        return;
    VXIniString name = SectionName(section);
    // The whole line is kept: a cut value would be a wrong value.
    VXIniString line(key);
    line.Append(u'=');
    line.Append(value);
    Section* found = FindSection(name.View());
    if (!found) {
        found = new Section;
        found->name = name;
        if (sections_.Append(found) != VXGrowArray<Section*>::kAppended) {
            delete found;
            return;
        }
        found->Add(line);
        return;
    }
    ptrdiff_t index = FindLine(*found, key);
    if (index == -2)
        return;
    if (index == -1) {
        found->Add(line);
        return;
    }
    VXIniString& existing = found->lines[uint32_t(index)];
    VXIniString changed = existing.Left(existing.FindEquals() + 1);
    changed.Append(value);
    existing = changed;
}

void VXIniFile::SetInt(const VXChar* section, const VXChar* key, int32_t value) {
    SetString(section, key, VXIniString::Format(u"%d", value).GetBuffer());
}

std::string VXIniFile::Serialize() const {
    std::string out;
    auto put = [&out](const VXIniString& text) {
        out += IniTextBytes(text.View());
        out += "\r\n";
    };
    for (uint32_t i = 0; i < sections_.GetCount(); ++i) {
        const Section& section = *sections_[i];
        put(section.name);
        for (uint32_t j = 0; j < section.lines.GetCount(); ++j)
            put(section.lines[j]);
    }
    return out;
}

bool VXIniFile::Save() const {
    if (sections_.GetCount() == 0 || path_.GetLength() == 0)
        return false;
    std::string bytes = Serialize();
    platform::AtomicFile file;
    if (!file.Open(platform::HostPath(path_.View())))
        return false;
    file.Write(bytes.data(), bytes.size());
    return file.Commit();
}
