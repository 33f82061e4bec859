// Property tables: the rows as they were designed, pasted as text and expanded by this test's own
// reader, against GetFieldOffset of both performer classes for every identifier 0 to 17100.
#include "world/VXRecordPerformer.h"

// GCC 12 warns that std::regex's own states may be used uninitialized (inside std::function);
// they are not, and the warning points into these headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#pragma GCC diagnostic pop

namespace {

// Left of a colon stands a property identifier, right of it the word of the actor's record where
// the property begins. In "4050-4128 every second: 302-341", 4050 is word 302, 4052 is 303 and so
// on up to 4128 at 341. A row's two ranges must have the same length, and no identifier or word
// may be named twice.
const char* kActorRows = R"(
1000-1002: 0-2; 1003: 34; 1004: 38; 1005: 42; 1006: 36; 1007: 35; 1008: 50; 1009: 433; 1010: 102; 1011: 55; 1012-1014: 43-45; 1015: 434; 1016-1017: 418-419; 1021: 53; 1022-1023: 56-57; 1024: 1259; 1030: 432; 1031: 54; 1032: 41; 1033-1034: 442-443; 1035: 40; 1036: 46; 1037: 1257; 1038: 47; 1039-1040: 48-49; 1041: 37; 1042: 39; 1052-1055: 435-438; 1063: 51; 1084: 18; 2000: 63; 2003-2008: 64-69; 2011-2013: 1260-1262; 2014: 1390; 2015: 461; 2016-2017: 463-464; 2018: 201; 2019: 465; 2020-2021: 184-185; 2023: 462; 3000: 52; 3001-3003: 439-441; 3004-3006: 454-456; 3007-3008: 58-59; 3009: 167; 3010-3011: 60-61; 3012: 168; 3013: 157; 3015: 158; 3014-3018 every second: 173-175; 3017: 62; 3019-3020: 159-160; 3021-3022: 176-177; 3023-3024: 161-162; 3025-3026: 178-179; 3027-3031 every second: 163-165; 3028: 180; 3030: 458; 3032: 459; 3033: 181; 3034: 166; 3035: 460; 3036-3041: 448-453; 3042-3043: 182-183; 3049: 457; 3050-3053: 153-156; 3054-3057: 169-172; 3058-3059: 444-445; 4000-4049: 103-152; 4050-4128 every second: 302-341; 4051-4129 every second: 342-381; 4130-4133: 683-686; 4134-4174: 642-682; 5000: 407; 5002: 408; 5001: 687; 5003-5011: 409-417; 5012-5050 every second: 820-839; 5013-5051 every second: 840-859; 5201-5202: 860-861; 5500: 446; 5501-5511 every second: 382-387; 5502-5512 every second: 388-393; 5513-5523 every second: 394-399; 5514-5524 every second: 400-405; 6000-6098 every second: 202-251; 6001-6099 every second: 252-301; 6120-6218 every second: 466-515; 6121-6219 every second: 516-565; 6220: 566; 6221 to 6280 in threes: for k from 0 to 19, 6221 + 3k: 582 + k, 6222 + 3k: 602 + k, 6223 + 3k: 622 + k; 7000-7009: 894-903; 7010-7041: 1225-1256; 7042: 904; 8200-8519: 905-1224; 11000-11031: 70-101; 11500-11510: 688-698; 12001-12050: 699-748; 12501-12550: 749-798; 13001-13020: 799-818; 13201: 819; 14000-14002: 1518-1520; 14004-14012 every second: 1521-1525; 14003-14013 every second: 1540-1545; 14014-14019: 1560-1565; 14020-14030 every second: 420-425; 14021-14031 every second: 426-431; 17001-17040: 1580-1619.
)";

// Identifiers alone: a non-player keeps these at the same word as an actor, so the words are
// looked up in kActorRows and an entry missing there fails the test.
const char* kNpcShared = R"(
1000-1007, 1010-1014, 1016, 1017, 1021-1023, 1038, 1039, 1041, 1042, 1063, 1084, 2000, 2003-2008, 2018, 2020, 2021, 3000, 3007-3015, 3017, 3019-3028, 3031, 3033, 3034, 3042, 3043, 3054-3057, 4000-4004, 4050, 4051, 6000-6099, 14020-14031
)";

// Words of the non-player's own record. An identifier may also stand in kActorRows with another
// word, as 12001 does (507 here, 699 there), but must not be repeated in kNpcShared.
const char* kNpcOwn = R"(
1018: 432; 1019: 434; 1020: 450; 1025-1026: 453-454; 1027: 506; 1028: 455; 1029: 505; 1062: 433; 1064-1083: 456-475; 2001-2002: 503-504; 2009-2010: 451-452; 2022: 482; 3044: 476; 3046: 477; 3048: 478; 3045: 480; 3047: 481; 6100-6118 every second: 483-492; 6101-6119 every second: 493-502; 12001-12020: 507-526
)";

// Reads "a-b: c-d", "a-b every second: c-d", "a: c" and the one "in threes" row.
std::map<uint32_t, uint32_t> ReadRows(const std::string& text) {
    std::map<uint32_t, uint32_t> out;
    std::string rows = text;
    std::smatch threes;
    std::regex threesRow(R"(6221 to 6280 in threes:[^;]*;)");
    // The threes row fills 60 identifiers in three interleaved runs: k = 0 gives 6221: 582, 6222:
    // 602 and 6223: 622, and k = 19 ends with 6280: 641. A text without that row goes straight on.
    if (std::regex_search(rows, threes, threesRow)) {
        for (uint32_t k = 0; k <= 19; ++k) {
            out[6221 + 3 * k] = 582 + k;
            out[6222 + 3 * k] = 602 + k;
            out[6223 + 3 * k] = 622 + k;
        }
        // The match refers into rows, so the new text is joined in full before the assignment
        // replaces the old one; threes must not be read after this.
        rows = threes.prefix().str() + threes.suffix().str();
    }
    std::regex row(R"((\d+)(?:-(\d+))?( every second)?: (\d+)(?:-(\d+))?)");
    for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        uint32_t a = std::stoul(m[1]), b = m[2].matched ? std::stoul(m[2]) : a;
        uint32_t c = std::stoul(m[4]), d = m[5].matched ? std::stoul(m[5]) : c;
        uint32_t step = m[3].matched ? 2 : 1;
        uint32_t n = 0;
        for (uint32_t id = a; id <= b; id += step, ++n) {
            EXPECT_EQ(out.count(id), 0u) << "identifier named twice: " << id;
            out[id] = c + n;
        }
        // n is now the length of the identifier range, so the last word reached must be the one
        // written in the row. For 4050-4128 every second that is 40 identifiers and 302 + 40 - 1 =
        // 341.
        EXPECT_EQ(c + n - 1, d) << "row " << m.str();
    }
    return out;
}

// Expands a list of identifiers and ranges that has no words. The set hides a repeated identifier,
// so the caller compares its size with the expected count.
std::set<uint32_t> ReadList(const std::string& text) {
    std::set<uint32_t> out;
    std::regex item(R"((\d+)(?:-(\d+))?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
        uint32_t a = std::stoul((*it)[1]), b = (*it)[2].matched ? std::stoul((*it)[2]) : a;
        for (uint32_t id = a; id <= b; ++id)
            out.insert(id);
    }
    return out;
}

// The walk crosses both edges of the accepted range: 999 and 17041 are bad arguments, while a gap
// between 1000 and 17040 is merely not found.
void CheckAgainst(VXRecordPerformer& performer, const std::map<uint32_t, uint32_t>& expected) {
    for (uint32_t id = 0; id <= 17100; ++id) {
        uint32_t* location = nullptr;
        uint32_t left = 0;
        VXResult result = performer.GetFieldOffset(id, &location, &left);
        if (id < 1000 || id > 17040) {
            EXPECT_EQ(result, VX_E_BAD_ARG) << id;
            continue;
        }
        auto it = expected.find(id);
        if (it == expected.end()) {
            EXPECT_EQ(result, VX_E_NOT_FOUND) << id;
            continue;
        }
        ASSERT_EQ(result, VX_OK) << id;
        EXPECT_EQ(location, performer.Words() + it->second) << id;
        // The remaining length runs from the field to the end of the record and includes the
        // field's own first word.
        EXPECT_EQ(left, performer.WordCount() - it->second) << id;
    }
}

TEST(PropertyTable, ActorMatchesItsRows) {
    auto rows = ReadRows(kActorRows);
    EXPECT_EQ(rows.size(), 1229u);
    EXPECT_EQ(VXPropertyCount(VXPropertyClass::Actor), 1229u);
    std::set<uint32_t> words;
    // Two identifiers on one word would let a write to one property change the other, so the words
    // must be as distinct as the identifiers.
    for (auto [id, word] : rows)
        EXPECT_TRUE(words.insert(word).second) << "word named twice: " << word;
    VXActor actor;
    CheckAgainst(actor, rows);
}

TEST(PropertyTable, NonPlayerMatchesItsRows) {
    auto actor = ReadRows(kActorRows);
    auto own = ReadRows(kNpcOwn);
    auto shared = ReadList(kNpcShared);
    EXPECT_EQ(shared.size(), 183u);
    EXPECT_EQ(own.size(), 79u);
    // Starts from the own rows and adds the shared ones at the actor's words. emplace refuses an
    // identifier already present, so one named in both lists shows up; 79 + 183 gives the 262
    // expected below.
    std::map<uint32_t, uint32_t> rows = own;
    for (uint32_t id : shared) {
        // Checked before the lookup, because actor[id] would insert a missing identifier with word
        // 0.
        ASSERT_EQ(actor.count(id), 1u) << id;
        EXPECT_TRUE(rows.emplace(id, actor[id]).second) << id;
    }
    EXPECT_EQ(rows.size(), 262u);
    EXPECT_EQ(VXPropertyCount(VXPropertyClass::Npc), 262u);
    std::set<uint32_t> words;
    for (auto [id, word] : rows) {
        // The highest word named is 526, for identifier 12020, so nothing may lie at 527 or
        // beyond.
        EXPECT_LT(word, 527u) << id;
        EXPECT_TRUE(words.insert(word).second) << "word named twice: " << word;
    }
    VXNPC npc;
    CheckAgainst(npc, rows);
}

TEST(PropertyTable, ClassesDifferWhereTheyShould) {
    VXActor actor;
    VXNPC npc;
    uint32_t* at = nullptr;
    // The third argument may be null when the caller has no use for the remaining length.
    EXPECT_EQ(actor.GetFieldOffset(1018, &at, nullptr), VX_E_NOT_FOUND);
    ASSERT_EQ(npc.GetFieldOffset(1018, &at, nullptr), VX_OK);
    EXPECT_EQ(at, npc.Words() + 432);
    ASSERT_EQ(actor.GetFieldOffset(12001, &at, nullptr), VX_OK);
    EXPECT_EQ(at, actor.Words() + 699);
    ASSERT_EQ(npc.GetFieldOffset(12001, &at, nullptr), VX_OK);
    EXPECT_EQ(at, npc.Words() + 507);
    EXPECT_EQ(npc.GetFieldOffset(8000, &at, nullptr), VX_E_NOT_FOUND);
    VXNonPerformer plain;
    EXPECT_EQ(plain.GetFieldOffset(1000, &at, nullptr), VX_E_NOT_FOUND);
    uint32_t field = 0;
    ASSERT_EQ(VXZonePropertyField(8000, &field), VX_OK);
    EXPECT_EQ(field, 2u);
    EXPECT_EQ(VXZonePropertyField(8008, &field), VX_E_NOT_FOUND);
}

} // namespace
