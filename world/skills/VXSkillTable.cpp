/*
 * Reads skill records and their level records out of record tables and answers lookups by skill id
 * and level. Load opens the main file and hands LoadTables a callback that opens one level file
 * per skill. LoadTables empties the table, turns each accepted record into a skill, appends its
 * levels and finally builds the page index that FindSkill reads. Pointers handed out by the
 * lookups point into storage the table owns, so they last only until the next Clear, Load or
 * LoadTables. Number parsing, the level key lookup and the override behind GetSkillTable support
 * this path.
 */
#include "world/skills/VXSkillTable.h"

#include "core/RecordTable.h"
#include "core/VXText.h"
#include "platform/Utf.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string_view>

namespace {

// Keys of the level records, lower-cased and sorted, for a binary search per field.
struct LevelKey {
    // Views a string held in LevelKeyTable::names, so it is valid only while that vector is left
    // unchanged.
    std::string_view lower;
    VXSkillLevelField field;
};

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct LevelKeyTable {
    std::vector<std::string> names;
    std::vector<LevelKey> keys;

    LevelKeyTable() {
        const char* all[] = {
#define VX_SKILL_LEVEL_NAME(name) #name,
            VX_SKILL_LEVEL_FIELDS(VX_SKILL_LEVEL_NAME)
#undef VX_SKILL_LEVEL_NAME
        };
        names.reserve(std::size(all));
        for (uint32_t i = 0; i < std::size(all); ++i) {
            std::string lower(all[i]);
            for (char& c : lower)
                c = ToLowerAscii(c);
            names.push_back(std::move(lower));
        }
        // A second pass, because the views must be taken once the strings have reached their final
        // place. The index i equals the enumerator value, since the name list and the enum expand
        // from the same macro; sorting then loses that order, which is why each key carries its
        // field.
        for (uint32_t i = 0; i < names.size(); ++i) {
            auto field = static_cast<VXSkillLevelField>(i);
            // The effect keys are matched by their own rule before this table is consulted.
            if (names[i].find("effect") != std::string::npos)
                continue;
            keys.push_back({names[i], field});
        }
        std::sort(keys.begin(), keys.end(), [](const LevelKey& a, const LevelKey& b) { return a.lower < b.lower; });
    }
};

const LevelKeyTable& LevelKeys() {
    static const LevelKeyTable table;
    return table;
}

// The key folded to lower-case ASCII; false when it holds a character outside ASCII (no key
// of the table does).
bool FoldKey(const VXChar* key, char (&out)[kRecordTableNameSize], size_t* length) {
    // Keys are cut at kRecordTableNameSize - 1 characters to leave room for the terminator.
    // Folding maps one character to one character, so an offset in the folded key is also valid in
    // the original.
    size_t n = 0;
    for (; key[n] && n < kRecordTableNameSize - 1; ++n) {
        if (key[n] > 0x7F)
            return false;
        out[n] = ToLowerAscii(static_cast<char>(key[n]));
    }
    out[n] = 0;
    *length = n;
    return true;
}

constexpr uint32_t Index(VXSkillLevelField field) { return static_cast<uint32_t>(field); }
constexpr uint32_t Index(VXSkillField field) { return static_cast<uint32_t>(field); }

// Not owned; null means the process's own table is in use.
SkillTable* g_override = nullptr;

} // namespace

// Hexadecimal text is all or nothing: one bad digit makes the result 0. Decimal text stops at the
// first non-digit, so "12abc" gives 12, and "-0x10" gives 0 because the prefix is looked for only
// before the sign.
int32_t ParseSkillNumber(const VXChar* text) {
    if (!text)
        return 0;
    while (*text == u' ' || *text == u'\t')
        ++text;
    if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        uint64_t value = 0;
        for (const VXChar* p = text + 2; *p; ++p) {
            int digit = HexDigitValue(*p);
            if (digit < 0)
                return 0;
            value = std::min<uint64_t>(value * 16 + digit, UINT32_MAX);
        }
        // The bits are kept rather than the magnitude, so "0xFFFFFFFF" gives -1.
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    bool negative = false;
    if (*text == u'-') {
        negative = true;
        ++text;
    }
    // Held just past the 32-bit range, so the clamp below sees an overflow of any length.
    int64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - u'0'), int64_t(1) << 32);
    if (negative)
        value = -value;
    // For "9999999999" the loop holds 4294967296 and the clamp gives 2147483647; with a minus sign
    // it gives INT32_MIN.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t VXSkillLevel::MagicAttributeValue(uint32_t slot) const {
    if (slot < 1 || slot > 4)
        return 0;
    // Relies on the four slots being adjacent and in order in VX_SKILL_LEVEL_FIELDS: slot 3 reads
    // two places after MagicAttributeValue01.
    return m_values[Index(VXSkillLevelField::MagicAttributeValue01) + slot - 1];
}

int32_t VXSkillLevel::Effect(uint32_t n) const {
    if (n < 1 || n > 5)
        return 0;
    return m_values[Index(VXSkillLevelField::Effect1) + n - 1];
}

VXSkillRecord::VXSkillRecord() {
#define VX_SKILL_DEFAULT(name, value) m_values[Index(VXSkillField::name)] = value;
    VX_SKILL_FIELDS(VX_SKILL_DEFAULT)
#undef VX_SKILL_DEFAULT
}

int32_t VXSkillRecord::MagicAttributeType(uint32_t slot) const {
    if (slot < 1 || slot > 4)
        return -1;
    return m_values[Index(VXSkillField::MagicAttributeType01) + slot - 1];
}

VXSkillLevel* VXSkillRecord::GetLevel(uint32_t level) {
    if (level < 1 || level > m_levels.size())
        return nullptr;
    return &m_levels[level - 1];
}

const VXSkillLevel* VXSkillRecord::GetLevel(uint32_t level) const {
    return const_cast<VXSkillRecord*>(this)->GetLevel(level);
}

SkillTable::Page SkillTable::s_emptyPage{};

// Each slot needs a page from the start, because FindSkill dereferences it without a test.
SkillTable::SkillTable() { m_index.fill(&s_emptyPage); }
SkillTable::~SkillTable() = default;

void SkillTable::Clear() {
    // The index lets go of the pages and skills before they are freed. The folder and the log sink
    // are kept.
    m_index.fill(&s_emptyPage);
    m_pages.clear();
    m_skills.clear();
}

void SkillTable::Log(const std::string& line) const {
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "skills: %s\n", line.c_str());
}

void SkillTable::Load(const VXChar* folder) {
    m_folder = folder ? folder : u"";
    // An empty folder stays the current one rather than becoming the root.
    if (m_folder.GetLength() && m_folder.GetAt(m_folder.GetLength() - 1) != u'\\')
        m_folder += u"\\";
    std::u16string base(m_folder.View());

    RecordTable main;
    main.Load((base + u"main.s07").c_str());
    LoadTables(main, [&base](uint32_t id, RecordTable& levels) {
        VXChar number[16];
        // Id 7 gives "0007.s07"; a five-digit id is written in full.
        FormatWide(number, std::size(number), u"%04d", static_cast<int32_t>(id));
        return levels.Load((base + number + u".s07").c_str()) == VX_OK;
    });
}

void SkillTable::LoadTables(RecordTable& main, const LevelSource& levelsFor) {
    Clear();
    RecordTable levels;
    for (RecordTableRecord* source = main.FirstRecord(); source; source = main.NextRecord()) {
        // The index has 256 pages of 256 entries, so a larger id would fall outside it.
        if (source->id > kSkillMaxId) {
            Log("skill " + std::to_string(source->id) + " refused: identifiers above " +
                std::to_string(kSkillMaxId) + " do not fit a packed skill");
            continue;
        }
        // Held by pointer so that the skill's address, which the index stores, stays the same
        // while m_skills grows.
        auto skill = std::make_unique<VXSkillRecord>();
        skill->m_id = source->id;
        ReadSkill(main, source, skill.get());
        m_skills.push_back(std::move(skill));
        // Skill 0 is never found, so its levels have no skill to join.
        if (source->id == 0)
            continue;
        levels.Clear();
        if (levelsFor && levelsFor(source->id, levels))
            ReadLevels(levels, m_skills.back().get());
        levels.Clear();
    }
    // Built after the loop, so FindSkill answers null for every id while levelsFor is being
    // called.
    BuildIndex();
}

void SkillTable::ReadSkill(RecordTable& main, const RecordTableRecord* source, VXSkillRecord* skill) {
    // The first field of a key counts, as in every record-table lookup.
    auto text = [&](const VXChar* key) -> const VXChar* {
        const VXChar* value = main.GetValue(source, key);
        return value ? value : u"";
    };
    skill->m_screenName = text(u"ScreenName");
    skill->m_magicShow = text(u"MagicShow");
// An absent key keeps the default set by the constructor, while a key with an empty value becomes
// 0: MagicType is -1 in the first case and 0 in the second.
#define VX_SKILL_READ(name, value)                                                                   \
    if (const VXChar* found = main.GetValue(source, u"" #name))                                      \
        skill->m_values[Index(VXSkillField::name)] = ParseSkillNumber(found);
    VX_SKILL_FIELDS(VX_SKILL_READ)
#undef VX_SKILL_READ
}

void SkillTable::ReadLevels(RecordTable& levels, VXSkillRecord* skill) {
    const LevelKeyTable& keys = LevelKeys();
    uint32_t position = 0;
    for (RecordTableRecord* source = levels.FirstRecord(); source; source = levels.NextRecord()) {
        if (position == kSkillMaxLevels) {
            Log("skill " + std::to_string(skill->m_id) + ": levels past " + std::to_string(kSkillMaxLevels) +
                " refused, " + std::to_string(levels.RecordCount() - kSkillMaxLevels) + " dropped");
            break;
        }
        // Levels are numbered by place in the file, so even a record with no recognised field
        // takes a number.
        ++position;
        VXSkillLevel& level = skill->m_levels.emplace_back();
        level.m_skillId = skill->m_id;
        level.m_level = position;
        // Fields in file order: a later field of one key replaces an earlier one.
        for (const auto& field : source->fields) {
            char lower[kRecordTableNameSize];
            size_t length = 0;
            if (!FoldKey(field->key, lower, &length))
                continue;
            std::string_view key(lower, length);
            int32_t value = ParseSkillNumber(field->Value());
            // A key holding "Effect" names Effect1-5 by the number after it, or EffectEight;
            // it is never taken for any other key.
            size_t effect = key.find("effect");
            if (effect != std::string_view::npos) {
                // Parses what follows the six letters of "effect": "Effect3" gives 3, whereas
                // "EffectEight" gives 0 and falls through to the name test.
                int32_t n = ParseSkillNumber(field->key + effect + 6);
                if (n >= 1 && n <= 5)
                    level.m_values[Index(VXSkillLevelField::Effect1) + uint32_t(n) - 1] = value;
                else if (key == "effecteight")
                    level.m_values[Index(VXSkillLevelField::EffectEight)] = value;
                continue;
            }
            // Needs the order set up by the LevelKeyTable constructor. A key that isn't found is
            // skipped without a log line.
            auto it = std::lower_bound(keys.keys.begin(), keys.keys.end(), key,
                                       [](const LevelKey& entry, std::string_view k) { return entry.lower < k; });
            if (it != keys.keys.end() && it->lower == key)
                level.m_values[Index(it->field)] = value;
        }
    }
}

void SkillTable::BuildIndex() {
    // File order, so the later of two records with one identifier is the one kept.
    for (const auto& skill : m_skills) {
        uint32_t id = skill->m_id;
        if (id == 0)
            continue;
        // Id 0x0123 goes to page 1, entry 0x23. The slot is taken by reference so that the first
        // skill of a page can replace the shared empty page, which other tables use too and which
        // must stay all null.
        Page*& slot = m_index[id >> kPageBits];
        if (slot == &s_emptyPage) {
            m_pages.push_back(std::make_unique<Page>());
            m_pages.back()->fill(nullptr);
            slot = m_pages.back().get();
        }
        (*slot)[id & (kPageSize - 1)] = skill.get();
    }
}

VXSkillLevel* SkillTable::GetLevel(uint32_t id, uint32_t level) const {
    VXSkillRecord* skill = FindSkill(id);
    return skill ? skill->GetLevel(level) : nullptr;
}

VXSkillRecord* SkillTable::GetSkillAt(uint32_t index) const {
    return index < m_skills.size() ? m_skills[index].get() : nullptr;
}

SkillTable* GetSkillTable() {
    // Tested first, so the process table isn't built by a call made under an override.
    if (g_override)
        return g_override;
    // Built on first use and destroyed with the other statics at exit.
    static SkillTable table;
    return &table;
}

// The previous override is saved before it is replaced, so nested scopes must end in reverse
// order. The table isn't owned and must outlive the scope; null brings back the process table for
// that time.
SkillTableScope::SkillTableScope(SkillTable* table) : m_previous(g_override) { g_override = table; }
SkillTableScope::~SkillTableScope() { g_override = m_previous; }
