/*
 * Checks how skill tables are read from text: a main file with a record per skill, and level files
 * named by the skill's four-digit identifier. The folder tests write files by hand or have the
 * resource builder make them, load them into a SkillTable and read the records back by identifier,
 * index and level. Others hand prepared RecordTables to LoadTables, which needs no files. The
 * fixture gives a test its own folder and gathers the table's log lines. Files must be in place
 * before a load, because a missing one just means fewer records. The last test covers the
 * process-wide table and the scopes that stand in for it.
 */
#include "world/skills/VXSkillTable.h"

#include "core/RecordTable.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const std::string& s) { return platform::FromUtf8(s); }

class SkillTableTest : public ::testing::Test {
protected:
    // The folder is emptied first, as a level file left from an earlier run would be loaded along
    // with the new ones.
    void SetUp() override {
        root = fs::path(VX_BINARY_DIR) / "test-output" /
               (std::string("vx-skills-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        table.SetLogSink([this](const std::string& line) { log.push_back(line); });
    }

    // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of the
    // statement, so the file is complete before a load or the builder reads it.
    void Put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the resource builder on a description written into the test's folder.
    void Build(const std::string& description) {
        // The block's own name decides where the result goes: a block headed "skills made plain"
        // leaves its files in root / "made".
        Put(root / "skills.txt", description);
        std::string command = "'" VXRES_EXE "' '" + (root / "skills.txt").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << description;
    }
    void LoadFolder(SkillTable& into, const fs::path& folder, const char* suffix = "\\") {
        into.Load(Wide(folder.string() + suffix).c_str());
    }

    fs::path root;
    SkillTable table;
    std::vector<std::string> log;
};

// Every value of two tables, skill by skill and level by level.
void ExpectSameTables(const SkillTable& a, const SkillTable& b) {
    // Equal counts are asserted before the loop, because GetSkillAt returns null past the end and
    // the records are used without a check.
    ASSERT_EQ(a.GetSkillCount(), b.GetSkillCount());
    for (uint32_t i = 0; i < a.GetSkillCount(); ++i) {
        const VXSkillRecord* x = a.GetSkillAt(i);
        const VXSkillRecord* y = b.GetSkillAt(i);
        SCOPED_TRACE("skill " + std::to_string(x->Id()));
        EXPECT_EQ(x->Id(), y->Id());
        EXPECT_TRUE(x->ScreenName() == y->ScreenName());
        EXPECT_TRUE(x->MagicShow() == y->MagicShow());
        for (uint32_t f = 0; f < uint32_t(VXSkillField::Count); ++f)
            EXPECT_EQ(x->Get(VXSkillField(f)), y->Get(VXSkillField(f))) << "field " << f;
        ASSERT_EQ(x->LevelCount(), y->LevelCount());
        for (uint32_t n = 1; n <= x->LevelCount(); ++n) {
            EXPECT_EQ(x->GetLevel(n)->SkillId(), y->GetLevel(n)->SkillId());
            EXPECT_EQ(x->GetLevel(n)->Level(), n);
            for (uint32_t f = 0; f < uint32_t(VXSkillLevelField::Count); ++f)
                EXPECT_EQ(x->GetLevel(n)->Get(VXSkillLevelField(f)), y->GetLevel(n)->Get(VXSkillLevelField(f)))
                    << "level " << n << " field " << f;
        }
    }
}

// Written by hand from the file format, apart from the builder.
const char kMain[] =
    "[5]\n"
    "Name = fire\n"
    "screenname = Fire Wall\n"
    "MagicShow = \"Burns all\"\n"
    "MAGICAIM = 0x3\n"
    "StateControl = 2\n"
    "StateControl = 3\n" // a record-table lookup takes the first
    "StateContent = 0x2000\n"
    "ItemIconId = 99999999999\n"
    "Unknown = 4\n"
    "[END]\n"
    "\n"
    "[6]\n"
    "Name = bare\n"
    "[END]\n"
    "\n"
    "[0]\n"
    "ScreenName = zero\n"
    "[END]\n"
    "\n"
    "[70000]\n"
    "ScreenName = too large\n"
    "[END]\n"
    "\n"
    "[7]\n"
    "ScreenName = first seven\n"
    "[END]\n"
    "\n"
    "[7]\n"
    "ScreenName = second seven\n"
    "MagicType = 1\n"
    "[END]\n";

// The numbers 10, 3 and 1 are out of step with the positions 1, 2 and 3, which decide the level.
// The keys vary in case, inner spaces and leading text to show which spellings still reach a
// field.
const char kLevels5[] =
    "[10]\n"
    "ConsumeMP = 0x10\n"
    "XEffect3 = 33\n"
    "Effect6 = 66\n"
    "EffectEight = 5\n"
    "effect1 = 11\n"
    "Effect 2 = 22\n"
    "Cooldown = 99999999999\n"
    "StateValue01 = -99999999999\n"
    "Assault = 1\n"
    "assault = 2\n" // a field walk: the later one stays
    "MagicAttributeValue04 = 44\n"
    "StateValue02 = 0xFFFFFFFF\n"
    "[END]\n"
    "\n"
    "[3]\n"
    "[END]\n"
    "\n"
    "[1]\n"
    "ForSceneSkill_TouchSkillId = 12\n"
    "LearnLevel = 40\n"
    "[END]\n";

const char kLevels7[] = "[1]\nCooldown = 700\n[END]\n";

} // namespace

// Decimal text stops at the first character that is no digit and is held at the 32-bit limits.
// Hexadecimal text keeps its low 32 bits instead, so 0x1FFFFFFFF becomes 0xFFFFFFFF, which is -1;
// the last case, wider than 64 bits, also gives -1 and not the 1 of its final digit. A stray
// letter makes 0x12g zero as a whole, while 12abc still gives 12.
TEST(SkillNumberTest, ReadsAsRecordTablesDoButHoldsAtTheLimits) {
    struct Case {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"12", 12},
        {u" \t-7", -7},
        {u"0x1F", 31},
        {u"0XfF", 255},
        {u"12abc", 12},
        {u"0x12g", 0},
        {u"abc", 0},
        {u"", 0},
        {u"2147483647", INT32_MAX},
        {u"2147483648", INT32_MAX},
        {u"99999999999999999999999", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"-2147483649", INT32_MIN},
        {u"-99999999999999999999999", INT32_MIN},
        {u"0xFFFFFFFF", -1},
        {u"0x80000000", INT32_MIN},
        {u"0x1FFFFFFFF", -1},
        {u"0x100000000000000000001", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSkillNumber(c.text), c.value) << platform::ToUtf8(c.text);
    EXPECT_EQ(ParseSkillNumber(nullptr), 0);
}

TEST_F(SkillTableTest, HandWrittenFilesLoadWithEveryRule) {
    Put(root / "skill" / "main.s07", kMain);
    Put(root / "skill" / "0005.s07", kLevels5);
    Put(root / "skill" / "0007.s07", kLevels7);
    // This file exists so that the empty level list of skill 0, checked below, can't come from a
    // missing file.
    Put(root / "skill" / "0000.s07", "[1]\nCooldown = 1\n[END]\n");
    LoadFolder(table, root / "skill");

    // 70000 is refused and logged; the rest stay in file order, duplicates included.
    ASSERT_EQ(table.GetSkillCount(), 5u);
    // Only the refused identifier is logged; skill 0, the repeated 7, the unknown key and the
    // missing 0006.s07 pass in silence.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("70000"), std::string::npos);
    EXPECT_EQ(table.FindSkill(70000), nullptr);

    const VXSkillRecord* fire = table.FindSkill(5);
    ASSERT_NE(fire, nullptr);
    // Keys match without regard to case, and the quotes around a value are dropped.
    EXPECT_TRUE(fire->ScreenName() == u"Fire Wall");
    EXPECT_TRUE(fire->MagicShow() == u"Burns all");
    EXPECT_EQ(fire->MagicAim(), 3);
    EXPECT_EQ(fire->StateControl(), 2);
    EXPECT_EQ(fire->StateContent(), 0x2000);
    EXPECT_EQ(fire->ItemIconId(), INT32_MAX);
    EXPECT_EQ(fire->StateType(), -1);

    // Levels count by position, whatever their "[n]" numbers; the empty record is level 2.
    ASSERT_EQ(fire->LevelCount(), 3u);
    const VXSkillLevel* one = table.GetLevel(5, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->SkillId(), 5u);
    EXPECT_EQ(one->Level(), 1u);
    EXPECT_EQ(one->ConsumeMP(), 16);
    EXPECT_EQ(one->Effect1(), 11);
    EXPECT_EQ(one->Effect2(), 22);
    EXPECT_EQ(one->Effect3(), 33); // "XEffect3"
    EXPECT_EQ(one->Effect(3), 33);
    EXPECT_EQ(one->Effect4(), 0);
    EXPECT_EQ(one->Effect5(), 0); // "Effect6" sets nothing
    EXPECT_EQ(one->EffectEight(), 5);
    EXPECT_EQ(one->Cooldown(), INT32_MAX);
    EXPECT_EQ(one->StateValue01(), INT32_MIN);
    EXPECT_EQ(one->StateValue02(), -1);
    EXPECT_EQ(one->Assault(), 2);
    EXPECT_EQ(one->MagicAttributeValue04(), 44);
    EXPECT_EQ(one->MagicAttributeValue(4), 44);
    EXPECT_EQ(one->MagicAttributeValue(5), 0);

    const VXSkillLevel* two = table.GetLevel(5, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->SkillId(), 5u);
    EXPECT_EQ(two->Level(), 2u);
    // A level without keys is all zeros, unlike a skill record, where several defaults are -1 and
    // that of StateControl is 4.
    for (uint32_t f = 0; f < uint32_t(VXSkillLevelField::Count); ++f)
        EXPECT_EQ(two->Get(VXSkillLevelField(f)), 0);
    EXPECT_EQ(table.GetLevel(5, 3)->ForSceneSkill_TouchSkillId(), 12);
    EXPECT_EQ(table.GetLevel(5, 3)->LearnLevel(), 40);
    // Levels 1 to 3 exist; a number on either side gives null, not the nearest level.
    EXPECT_EQ(table.GetLevel(5, 0), nullptr);
    EXPECT_EQ(table.GetLevel(5, 4), nullptr);

    // Every default of a record without keys, and no level file.
    const VXSkillRecord* bare = table.FindSkill(6);
    ASSERT_NE(bare, nullptr);
    // The record does carry "Name = bare", but Name does not stand in for a missing ScreenName.
    EXPECT_EQ(bare->ScreenName().GetLength(), 0u);
    EXPECT_EQ(bare->MagicType(), -1);
    EXPECT_FALSE(bare->IsPassive());
    EXPECT_EQ(bare->MagicAim(), -1);
    for (uint32_t slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(bare->MagicAttributeType(slot), -1);
    EXPECT_EQ(bare->StateReason(), -1);
    EXPECT_EQ(bare->StateType(), -1);
    EXPECT_EQ(bare->StateContent(), -1);
    EXPECT_EQ(bare->StateRemove(), 0);
    EXPECT_EQ(bare->StateControl(), 4);
    EXPECT_EQ(bare->GoodBad(), 0);
    EXPECT_EQ(bare->BufferEffectMode(), -1);
    EXPECT_EQ(bare->BufferEffectPostion(), 0);
    EXPECT_EQ(bare->WeaponType(), 0);
    EXPECT_EQ(bare->SpecialSkill(), 0);
    EXPECT_EQ(bare->ShowHpWithN(), 0);
    EXPECT_EQ(bare->LevelCount(), 0u);
    EXPECT_EQ(table.GetLevel(6, 1), nullptr);

    // Skill 0 is kept but never found; its level file joins nothing.
    EXPECT_EQ(table.FindSkill(0), nullptr);
    EXPECT_EQ(table.GetLevel(0, 1), nullptr);
    EXPECT_EQ(table.GetSkillAt(1)->Id(), 6u);
    EXPECT_EQ(table.GetSkillAt(2)->Id(), 0u);
    EXPECT_EQ(table.GetSkillAt(2)->LevelCount(), 0u);

    // Of two records with one identifier the later is found; each read the level file.
    const VXSkillRecord* seven = table.FindSkill(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->ScreenName() == u"second seven");
    EXPECT_TRUE(seven->IsPassive());
    EXPECT_EQ(seven, table.GetSkillAt(4));
    EXPECT_EQ(table.GetSkillAt(3)->LevelCount(), 1u);
    EXPECT_EQ(table.GetLevel(7, 1)->Cooldown(), 700);
    EXPECT_EQ(table.GetSkillAt(5), nullptr);
    EXPECT_EQ(table.FindSkill(8), nullptr);
    EXPECT_EQ(table.GetLevel(8, 1), nullptr);
}

TEST_F(SkillTableTest, FolderWithOrWithoutBackslashAndOfAnyLength) {
    // A folder far longer than any fixed path buffer, reached with Windows separators.
    fs::path deep = root;
    std::string windows = root.string();
    // Six parts of 60 characters with their separators add 366 characters, so the path passes 300
    // whatever the length of the root, while a single name stays within the usual limit of file
    // systems.
    for (int i = 0; i < 6; ++i) {
        std::string part(60, char('a' + i));
        deep /= part;
        windows += "\\" + part;
    }
    ASSERT_GT(windows.size(), 300u);
    Put(deep / "main.s07", "[3]\nMagicAim = 8\n[END]\n");
    Put(deep / "0003.s07", "[1]\nBound = 4\n[END]\n[2]\nBound = 5\n[END]\n");

    for (const char* suffix : {"", "\\"}) {
        SCOPED_TRACE(std::string("suffix '") + suffix + "'");
        SkillTable t;
        t.Load(Wide(windows + suffix).c_str());
        // The folder is stored with one closing backslash whether or not the caller gave it, so a
        // file name can be joined to it directly.
        EXPECT_TRUE(t.GetFolder() == Wide(windows + "\\").c_str());
        ASSERT_NE(t.FindSkill(3), nullptr);
        EXPECT_EQ(t.FindSkill(3)->MagicAim(), 8);
        ASSERT_NE(t.GetLevel(3, 2), nullptr);
        EXPECT_EQ(t.GetLevel(3, 2)->Bound(), 5);
    }
}

TEST_F(SkillTableTest, MissingFilesGiveFewerRecordsAndALoadReplacesTheTable) {
    Put(root / "a" / "main.s07", "[1]\n[END]\n[2]\n[END]\n");
    Put(root / "a" / "0002.s07", "[1]\nCooldown = 5\n[END]\n");
    LoadFolder(table, root / "a");
    ASSERT_EQ(table.GetSkillCount(), 2u);
    EXPECT_EQ(table.FindSkill(1)->LevelCount(), 0u); // no 0001.s07
    EXPECT_EQ(table.GetLevel(2, 1)->Cooldown(), 5);

    // Loading a folder that is not there still replaces the table, so skill 2 from the first load
    // must be gone. The missing files are not logged.
    LoadFolder(table, root / "missing");
    EXPECT_EQ(table.GetSkillCount(), 0u);
    EXPECT_EQ(table.FindSkill(2), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(SkillTableTest, LevelsPastSixteenBitsAreRefused) {
    RecordTable main, levels;
    main.AddRecord(9);
    // Two records more than the limit are prepared, and the one at index kSkillMaxLevels - 1
    // carries 77. Levels count from 1, so that value must turn up at level kSkillMaxLevels, the
    // last one kept; the two after it are dropped and reported in a single log line.
    for (uint32_t i = 0; i < kSkillMaxLevels + 2; ++i)
        levels.SetValue(levels.AddRecord(1), u"Cooldown", i == kSkillMaxLevels - 1 ? u"77" : u"1");
    // The function stands in for the level files: it is called with a skill's identifier, fills
    // the level table it is given and returns whether there was anything to load.
    table.LoadTables(main, [&](uint32_t id, RecordTable& into) {
        EXPECT_EQ(id, 9u);
        // Hand over the prepared table's records one by one.
        for (RecordTableRecord* r = levels.FirstRecord(); r; r = levels.NextRecord())
            into.SetValue(into.AddRecord(r->id), u"Cooldown", levels.GetValue(r, u"Cooldown"));
        return true;
    });
    EXPECT_EQ(table.FindSkill(9)->LevelCount(), kSkillMaxLevels);
    EXPECT_EQ(table.GetLevel(9, kSkillMaxLevels)->Cooldown(), 77);
    EXPECT_EQ(table.GetLevel(9, kSkillMaxLevels + 1), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("2 dropped"), std::string::npos) << log[0];
}

TEST_F(SkillTableTest, BuilderWritesTheFormatAsWrittenByHand) {
    Build("skills made plain\n"
          "  skill 5\n"
          "    ScreenName = Fire Wall\n"
          "    MagicAim = 0x3\n"
          "  level\n"
          "    XEffect3 = 33\n"
          "  level 9\n"
          "  skill 6\n"
          "end\n");
    // The builder writes a Name line even when the description has none. The level without a
    // number comes out as [1] and "level 9" keeps its 9; skill 6 has no levels and so gets no
    // level file.
    EXPECT_EQ(Get(root / "made" / "main.s07"),
              "[5]\nName = \nScreenName = Fire Wall\nMagicAim = 0x3\n[END]\n\n"
              "[6]\nName = \n[END]\n\n");
    EXPECT_EQ(Get(root / "made" / "0005.s07"), "[1]\nName = \nXEffect3 = 33\n[END]\n\n[9]\nName = \n[END]\n\n");
    EXPECT_FALSE(fs::exists(root / "made" / "0006.s07"));

    // The same table written by hand loads to the same records.
    Put(root / "hand" / "main.s07", "[5]\nScreenName = Fire Wall\nMagicAim = 3\n[END]\n[6]\n[END]\n");
    Put(root / "hand" / "0005.s07", "[1]\nXEffect3 = 33\n[END]\n[2]\n[END]\n");
    SkillTable hand;
    LoadFolder(hand, root / "hand");
    LoadFolder(table, root / "made");
    // The hand-written text has no Name lines, 3 in place of 0x3 and [2] in place of [9]. The
    // records still come out equal, since the spelling of a number and the header of a level leave
    // no trace in them.
    ExpectSameTables(table, hand);
    EXPECT_EQ(table.GetLevel(5, 1)->Effect3(), 33);
}

TEST_F(SkillTableTest, BuilderRefusesMalformedBlocks) {
    // The cases in order: a level before any skill, a key before any skill, a skill without a
    // number, a word other than plain after the block's name, a key without a name, and a block
    // without its end.
    for (const char* bad : {"skills x\n  level\nend\n", "skills x\n  Cooldown = 1\nend\n", "skills x\n  skill\nend\n",
                            "skills x odd\nend\n", "skills x\n  skill 1\n  = 3\nend\n", "skills x\n  skill 1\n"}) {
        Put(root / "bad.txt", bad);
        std::string command = "'" VXRES_EXE "' '" + (root / "bad.txt").string() + "' 2>/dev/null";
        EXPECT_NE(std::system(command.c_str()), 0) << bad;
    }
}

TEST_F(SkillTableTest, DefaultTablePlainAndEncipheredReadTheSame) {
    Build("skills plain plain\n  default\nend\nskills enciphered\n  default\nend\n");
    // Skill 1 heads the table, so the plain file opens with "[1]" and a newline; the enciphered
    // one must not show those four bytes.
    EXPECT_EQ(Get(root / "plain" / "main.s07").substr(0, 4), "[1]\n");
    EXPECT_NE(Get(root / "enciphered" / "main.s07").substr(0, 4), "[1]\n");
    SkillTable enciphered;
    LoadFolder(table, root / "plain");
    LoadFolder(enciphered, root / "enciphered", "");
    ExpectSameTables(table, enciphered);

    // What the skill code downstream counts on finding in it.
    std::vector<bool> aims(9), controls(4), positions(4);
    bool passive = false, charge = false, knockBack = false, above = false, below = false, effects = false,
         tenLevels = false, weapons = false;
    for (uint32_t i = 0; i < table.GetSkillCount(); ++i) {
        const VXSkillRecord* skill = table.GetSkillAt(i);
        // Asserted before the GetLevel(1) calls below, whose result is used without a null check.
        ASSERT_GE(skill->LevelCount(), 1u) << skill->Id();
        EXPECT_EQ(table.FindSkill(skill->Id()), skill);
        // The range test guards the index, since a skill without the key has -1.
        if (skill->MagicAim() >= 0 && skill->MagicAim() <= 8)
            aims[skill->MagicAim()] = true;
        // Index 0 is never set and the default 4 is left out, hence the leading false in the
        // vector expected below.
        if (skill->StateControl() >= 1 && skill->StateControl() <= 3)
            controls[skill->StateControl()] = true;
        if (skill->BufferEffectId() > 0 && skill->BufferEffectMode() == 0)
            positions[skill->BufferEffectPostion() & 3] = true;
        passive |= skill->IsPassive();
        charge |= (skill->SpecialSkill() & 1) != 0;
        // The flag alone is not enough here: the skill counts only if its first level also has a
        // positive parameter.
        knockBack |= (skill->SpecialSkill() & 2) != 0 && skill->GetLevel(1)->SpecialSkillParam() > 0;
        weapons |= skill->WeaponType() != 0;
        tenLevels |= skill->LevelCount() == 10;
        const VXSkillLevel* level = skill->GetLevel(1);
        above |= level->ConsumeMP() > 10000;
        below |= level->ConsumeMP() < -10000;
        effects |= level->Effect1() && level->Effect2() && level->Effect3() && level->Effect4() && level->Effect5() &&
                   level->EffectEight();
    }
    EXPECT_EQ(aims, std::vector<bool>(9, true));
    EXPECT_EQ(controls, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(positions, std::vector<bool>(4, true));
    EXPECT_TRUE(passive && charge && knockBack && above && below && effects && tenLevels && weapons);
    // Shield, absorb and reflect: the three protecting state bits, each a state on the target.
    for (int32_t bit : {0x400, 0x80, 0x800}) {
        // Starts again for each bit, so all three must be found. StateContent is compared whole,
        // and a skill that combines the bit with others does not count.
        bool found = false;
        for (uint32_t i = 0; i < table.GetSkillCount(); ++i)
            found |= table.GetSkillAt(i)->StateControl() == 1 && table.GetSkillAt(i)->StateContent() == bit;
        EXPECT_TRUE(found) << bit;
    }
}

TEST(SkillTableScopeTest, ScopesPointTheProcessTableElsewhereAndNest) {
    SkillTable* process = GetSkillTable();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(GetSkillTable(), process);
    // Left filled: the table is freed at exit, which the leak checker sees.
    RecordTable main;
    main.AddRecord(4);
    // The function adds one level record, so level 1 of skill 4 can be found in the process table.
    process->LoadTables(main, [](uint32_t, RecordTable& levels) { return levels.AddRecord(1) != nullptr; });
    ASSERT_NE(process->GetLevel(4, 1), nullptr);
    SkillTable outer, inner;
    {
        // A scope puts its table in front of the one current at that moment and brings that one
        // back when it ends, so nested scopes must end in reverse order, as the blocks here
        // ensure. After b it is outer that returns, not the process table.
        SkillTableScope a(&outer);
        EXPECT_EQ(GetSkillTable(), &outer);
        {
            SkillTableScope b(&inner);
            EXPECT_EQ(GetSkillTable(), &inner);
        }
        EXPECT_EQ(GetSkillTable(), &outer);
    }
    EXPECT_EQ(GetSkillTable(), process);
}
