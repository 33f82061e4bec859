// The client's skill table: every skill it knows, read once at start-up from the skill folder
// ("main.s07" and one "%04d.s07" level file per skill, plain or enciphered record tables), and
// read-only afterwards. One table per process (GetSkillTable); tests point it at their own.
#pragma once

#include "core/VXString.h"
#include "core/VXTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordTable;
struct RecordTableRecord;

// Skill and level identifiers share one 32-bit word as skill << 16 | level elsewhere, so the
// table holds none above this.
inline constexpr uint32_t kSkillMaxId = 0xFFFF;
inline constexpr uint32_t kSkillMaxLevels = 0xFFFF;

// The numeric keys of a skill record, in the order of the file's documentation. The key of
// each is its name, except where the comment says otherwise.
#define VX_SKILL_FIELDS(X)                                                                           \
    X(MagicType, -1)             /* 1: passive */                                                    \
    X(MagicAim, -1)              /* how targets are chosen, 0-8 */                                   \
    X(MagicAttributeType01, -1)                                                                      \
    X(MagicAttributeType02, -1)                                                                      \
    X(MagicAttributeType03, -1)                                                                      \
    X(MagicAttributeType04, -1)                                                                      \
    X(StateReason, -1)                                                                               \
    X(StateType, -1)                                                                                 \
    X(StateContent, -1)          /* state bits set on the target */                                  \
    X(StateRemove, 0)                                                                                \
    X(StateControl, 4)           /* 1 state on the target, 2 state operation, 3 blocking state */    \
    X(ItemIconId, 0)                                                                                 \
    X(BuffType, 0)                                                                                   \
    X(GoodBad, 0)                /* 1: benign; absent means hostile */                               \
    X(TriggerConditions, 0)                                                                          \
    X(TriggerProbability, 0)                                                                         \
    X(WeaponType, 0)                                                                                 \
    X(SpecialSkill, 0)           /* 0x1 charge, 0x2 knock-back */                                    \
    X(BufferEffectId, 0)                                                                             \
    X(BufferEffectMode, -1)                                                                          \
    X(BufferEffectPostion, 0)    /* the key is spelled so */                                         \
    X(ShowHpWithN, 0)

// The keys of a level record (all 0 when absent), in the same documented order. Effect1 to
// Effect5 are matched by any key holding "Effect" and a number (see SkillTable).
#define VX_SKILL_LEVEL_FIELDS(X)                                                                     \
    X(ConsumeMP)                 /* absolute, or relative above 10000 / below -10000 */              \
    X(Assault)                                                                                       \
    X(Odds)                                                                                          \
    X(Cooldown)                  /* milliseconds */                                                  \
    X(Continuance)                                                                                   \
    X(DamageMin)                                                                                     \
    X(DamageMax)                                                                                     \
    X(WeaponDamage)                                                                                  \
    X(Bound)                                                                                         \
    X(MagicAttributeValue01)                                                                         \
    X(MagicAttributeValue02)                                                                         \
    X(MagicAttributeValue03)                                                                         \
    X(MagicAttributeValue04)                                                                         \
    X(Alternation)                                                                                   \
    X(MagicAttackScale)                                                                              \
    X(AttackNub)                                                                                     \
    X(AnimalID)                                                                                      \
    X(ChangeVisualize)                                                                               \
    X(MagicAct)                                                                                      \
    X(Effect1)                                                                                       \
    X(Effect2)                                                                                       \
    X(Effect3)                                                                                       \
    X(Effect4)                                                                                       \
    X(Effect5)                                                                                       \
    X(EffectEight)               /* bits 0x1-0x8: Effect1-Effect4 take the caster's direction */     \
    X(Frequency)                                                                                     \
    X(BuffLevel)                                                                                     \
    X(StateValue01)                                                                                  \
    X(StateValue02)                                                                                  \
    X(SpecialSkillParam)         /* knock-back distance in cells */                                  \
    X(ForSceneSkill_LastTime)                                                                        \
    X(ForSceneSkill_Times)                                                                           \
    X(ForSceneSkill_SpaceTime)                                                                       \
    X(ForSceneSkill_TouchSkillId)                                                                    \
    X(Color)                                                                                         \
    X(ColorType)                                                                                     \
    X(LearnLevel)

enum class VXSkillField : uint32_t {
#define VX_SKILL_ENUM(name, value) name,
    VX_SKILL_FIELDS(VX_SKILL_ENUM)
#undef VX_SKILL_ENUM
    Count
};

enum class VXSkillLevelField : uint32_t {
#define VX_SKILL_LEVEL_ENUM(name) name,
    VX_SKILL_LEVEL_FIELDS(VX_SKILL_LEVEL_ENUM)
#undef VX_SKILL_LEVEL_ENUM
    Count
};

// One level of a skill: its skill, its 1-based position in the level file, and the values.
class VXSkillLevel {
public:
    uint32_t SkillId() const { return m_skillId; }
    uint32_t Level() const { return m_level; }
    int32_t Get(VXSkillLevelField field) const { return m_values[static_cast<uint32_t>(field)]; }
#define VX_SKILL_LEVEL_GETTER(name) \
    int32_t name() const { return Get(VXSkillLevelField::name); }
    VX_SKILL_LEVEL_FIELDS(VX_SKILL_LEVEL_GETTER)
#undef VX_SKILL_LEVEL_GETTER
    // Slots 1 to 4; 0 outside them.
    int32_t MagicAttributeValue(uint32_t slot) const;
    // Effect1 to Effect5; 0 outside them.
    int32_t Effect(uint32_t n) const;

    // The one change made after loading: an area skill raises its AttackNub to at least 1.
    void SetAttackNub(int32_t value) { m_values[static_cast<uint32_t>(VXSkillLevelField::AttackNub)] = value; }

private:
    friend class SkillTable;
    uint32_t m_skillId = 0;
    uint32_t m_level = 0;
    std::array<int32_t, static_cast<uint32_t>(VXSkillLevelField::Count)> m_values{};
};

// One skill: its identifier, names, values and levels (the table owns all of them).
class VXSkillRecord {
public:
    VXSkillRecord();

    uint32_t Id() const { return m_id; }
    const VXString& ScreenName() const { return m_screenName; }
    const VXString& MagicShow() const { return m_magicShow; }
    int32_t Get(VXSkillField field) const { return m_values[static_cast<uint32_t>(field)]; }
#define VX_SKILL_GETTER(name, value) \
    int32_t name() const { return Get(VXSkillField::name); }
    VX_SKILL_FIELDS(VX_SKILL_GETTER)
#undef VX_SKILL_GETTER
    // Slots 1 to 4; -1 (the default) outside them.
    int32_t MagicAttributeType(uint32_t slot) const;
    bool IsPassive() const { return MagicType() == 1; }

    uint32_t LevelCount() const { return static_cast<uint32_t>(m_levels.size()); }
    // Level 1 to LevelCount(); null otherwise.
    VXSkillLevel* GetLevel(uint32_t level);
    const VXSkillLevel* GetLevel(uint32_t level) const;

private:
    friend class SkillTable;
    uint32_t m_id = 0;
    VXString m_screenName;
    VXString m_magicShow;
    std::array<int32_t, static_cast<uint32_t>(VXSkillField::Count)> m_values{};
    std::vector<VXSkillLevel> m_levels;
};

class SkillTable {
public:
    // Receives each line the loader reports (a refused skill or level); the default writes to
    // standard error.
    using LogSink = std::function<void(const std::string& line)>;
    // Fills `levels` with the level file of a skill; false when there is none.
    using LevelSource = std::function<bool(uint32_t skillId, RecordTable& levels)>;

    SkillTable();
    ~SkillTable();
    SkillTable(const SkillTable&) = delete;
    SkillTable& operator=(const SkillTable&) = delete;

    // Replaces the table with the skills of folder\main.s07 and their levels from
    // folder\%04d.s07. A backslash is added when the folder does not end in one. Missing or
    // unreadable files give fewer skills or levels.
    void Load(const VXChar* folder);
    // The same from tables already read: `main` holds the skill records and `levelsFor` gives
    // each skill's level table.
    void LoadTables(RecordTable& main, const LevelSource& levelsFor);
    void Clear();

    // The skill of that identifier (the later record when two share it); null for 0 or unknown.
    VXSkillRecord* FindSkill(uint32_t id) const {
        // Identifier 0 is never entered, so its slot answers null by itself.
        if (id > kSkillMaxId)
            return nullptr;
        return (*m_index[id >> kPageBits])[id & (kPageSize - 1)];
    }
    // Level `level` (1-based) of that skill; null for id 0, an unknown id, level 0 or past the
    // skill's level count.
    VXSkillLevel* GetLevel(uint32_t id, uint32_t level) const;

    uint32_t GetSkillCount() const { return static_cast<uint32_t>(m_skills.size()); }
    // Skills in file order (duplicates included); null past the end.
    VXSkillRecord* GetSkillAt(uint32_t index) const;
    // The folder of the last Load, ending in a backslash.
    const VXString& GetFolder() const { return m_folder; }

    void SetLogSink(LogSink sink) { m_log = std::move(sink); }

private:
    static constexpr uint32_t kPageBits = 8;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    using Page = std::array<VXSkillRecord*, kPageSize>;

    void ReadSkill(RecordTable& main, const RecordTableRecord* source, VXSkillRecord* skill);
    void ReadLevels(RecordTable& levels, VXSkillRecord* skill);
    void BuildIndex();
    void Log(const std::string& line) const;

    VXString m_folder;
    std::vector<std::unique_ptr<VXSkillRecord>> m_skills;
    // Identifiers are at most 16 bits: a page of pointers for each high byte, built after
    // loading so that a lookup is two loads rather than a scan. High bytes without skills
    // share one empty page (never written), so the lookup needs no test for a missing page.
    static Page s_emptyPage;
    std::array<Page*, (kSkillMaxId >> kPageBits) + 1> m_index;
    std::vector<std::unique_ptr<Page>> m_pages;
    LogSink m_log;
};

// The process's skill table: created on first use and destroyed at exit, unless a
// SkillTableScope has put another in its place.
SkillTable* GetSkillTable();

// Makes GetSkillTable answer `table` for the scope's life (tests); scopes nest.
class SkillTableScope {
public:
    explicit SkillTableScope(SkillTable* table);
    ~SkillTableScope();
    SkillTableScope(const SkillTableScope&) = delete;
    SkillTableScope& operator=(const SkillTableScope&) = delete;

private:
    SkillTable* m_previous;
};

// A number from a skill file: as ParseNumber reads it (blanks skipped, "0x" hexadecimal else
// decimal with an optional "-"), but a value beyond 32 bits is held at the nearest limit
// (decimal at INT32_MIN/INT32_MAX, hexadecimal at 0xFFFFFFFF) instead of wrapping.
int32_t ParseSkillNumber(const VXChar* text);
