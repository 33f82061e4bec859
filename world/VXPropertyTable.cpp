/*
 * Turns a property identifier into the number of a word in an object's record, with one table for
 * actors and one for non-player objects. The rows are compact ranges; on first use Expand spreads
 * them into an array indexed by identifier, so a later lookup is a range check and one read. The
 * non-player table borrows words from the actor's, which is therefore built first. Zone fields are
 * worked out by plain arithmetic, and VXRecordText reads text out of record words.
 */
#include "world/VXPropertyTable.h"

#include <array>
#include <cstddef>
#include <string>

namespace {

constexpr uint16_t kSame = 0xFFFF; // a non-player row that names the actor's words

// clang-format off
constexpr VXPropertyRow kActorRows[] = {
    {1000, 1002, 1, 0}, {1003, 1003, 1, 34}, {1004, 1004, 1, 38}, {1005, 1005, 1, 42},
    {1006, 1006, 1, 36}, {1007, 1007, 1, 35}, {1008, 1008, 1, 50}, {1009, 1009, 1, 433},
    {1010, 1010, 1, 102}, {1011, 1011, 1, 55}, {1012, 1014, 1, 43}, {1015, 1015, 1, 434},
    {1016, 1017, 1, 418}, {1021, 1021, 1, 53}, {1022, 1023, 1, 56}, {1024, 1024, 1, 1259},
    {1030, 1030, 1, 432}, {1031, 1031, 1, 54}, {1032, 1032, 1, 41}, {1033, 1034, 1, 442},
    {1035, 1035, 1, 40}, {1036, 1036, 1, 46}, {1037, 1037, 1, 1257}, {1038, 1038, 1, 47},
    {1039, 1040, 1, 48}, {1041, 1041, 1, 37}, {1042, 1042, 1, 39}, {1052, 1055, 1, 435},
    {1063, 1063, 1, 51}, {1084, 1084, 1, 18},
    {2000, 2000, 1, 63}, {2003, 2008, 1, 64}, {2011, 2013, 1, 1260}, {2014, 2014, 1, 1390},
    {2015, 2015, 1, 461}, {2016, 2017, 1, 463}, {2018, 2018, 1, 201}, {2019, 2019, 1, 465},
    {2020, 2021, 1, 184}, {2023, 2023, 1, 462},
    {3000, 3000, 1, 52}, {3001, 3003, 1, 439}, {3004, 3006, 1, 454}, {3007, 3008, 1, 58},
    {3009, 3009, 1, 167}, {3010, 3011, 1, 60}, {3012, 3012, 1, 168}, {3013, 3013, 1, 157},
    {3015, 3015, 1, 158}, {3014, 3018, 2, 173}, {3017, 3017, 1, 62}, {3019, 3020, 1, 159},
    {3021, 3022, 1, 176}, {3023, 3024, 1, 161}, {3025, 3026, 1, 178}, {3027, 3031, 2, 163},
    {3028, 3028, 1, 180}, {3030, 3030, 1, 458}, {3032, 3032, 1, 459}, {3033, 3033, 1, 181},
    {3034, 3034, 1, 166}, {3035, 3035, 1, 460}, {3036, 3041, 1, 448}, {3042, 3043, 1, 182},
    {3049, 3049, 1, 457}, {3050, 3053, 1, 153}, {3054, 3057, 1, 169}, {3058, 3059, 1, 444},
    {4000, 4049, 1, 103}, {4050, 4128, 2, 302}, {4051, 4129, 2, 342}, {4130, 4133, 1, 683},
    {4134, 4174, 1, 642},
    {5000, 5000, 1, 407}, {5002, 5002, 1, 408}, {5001, 5001, 1, 687}, {5003, 5011, 1, 409},
    {5012, 5050, 2, 820}, {5013, 5051, 2, 840}, {5201, 5202, 1, 860},
    {5500, 5500, 1, 446}, {5501, 5511, 2, 382}, {5502, 5512, 2, 388}, {5513, 5523, 2, 394},
    {5514, 5524, 2, 400},
    {6000, 6098, 2, 202}, {6001, 6099, 2, 252}, {6120, 6218, 2, 466}, {6121, 6219, 2, 516},
    {6220, 6220, 1, 566},
    // 6221 to 6280 in threes.
    {6221, 6278, 3, 582}, {6222, 6279, 3, 602}, {6223, 6280, 3, 622},
    {7000, 7009, 1, 894}, {7010, 7041, 1, 1225}, {7042, 7042, 1, 904}, {8200, 8519, 1, 905},
    {11000, 11031, 1, 70}, {11500, 11510, 1, 688}, {12001, 12050, 1, 699}, {12501, 12550, 1, 749},
    {13001, 13020, 1, 799}, {13201, 13201, 1, 819},
    {14000, 14002, 1, 1518}, {14004, 14012, 2, 1521}, {14003, 14013, 2, 1540}, {14014, 14019, 1, 1560},
    {14020, 14030, 2, 420}, {14021, 14031, 2, 426},
    {17001, 17040, 1, 1580},
};

// The same word number can belong to different properties in the two classes: word 432 is property
// 1018 here and 1030 for an actor. A word number therefore means something only together with its
// class.
constexpr VXPropertyRow kNpcRows[] = {
    // The same words as the actor's.
    {1000, 1007, 1, kSame}, {1010, 1014, 1, kSame}, {1016, 1017, 1, kSame}, {1021, 1023, 1, kSame},
    {1038, 1039, 1, kSame}, {1041, 1042, 1, kSame}, {1063, 1063, 1, kSame}, {1084, 1084, 1, kSame},
    {2000, 2000, 1, kSame}, {2003, 2008, 1, kSame}, {2018, 2018, 1, kSame}, {2020, 2021, 1, kSame},
    {3000, 3000, 1, kSame}, {3007, 3015, 1, kSame}, {3017, 3017, 1, kSame}, {3019, 3028, 1, kSame},
    {3031, 3031, 1, kSame}, {3033, 3034, 1, kSame}, {3042, 3043, 1, kSame}, {3054, 3057, 1, kSame},
    {4000, 4004, 1, kSame}, {4050, 4051, 1, kSame}, {6000, 6099, 1, kSame}, {14020, 14031, 1, kSame},
    // Their own.
    {1018, 1018, 1, 432}, {1019, 1019, 1, 434}, {1020, 1020, 1, 450}, {1025, 1026, 1, 453},
    {1027, 1027, 1, 506}, {1028, 1028, 1, 455}, {1029, 1029, 1, 505}, {1062, 1062, 1, 433},
    {1064, 1083, 1, 456}, {2001, 2002, 1, 503}, {2009, 2010, 1, 451}, {2022, 2022, 1, 482},
    {3044, 3044, 1, 476}, {3046, 3046, 1, 477}, {3048, 3048, 1, 478}, {3045, 3045, 1, 480},
    {3047, 3047, 1, 481}, {6100, 6118, 2, 483}, {6101, 6119, 2, 493},
    {12001, 12020, 1, 507},
};
// clang-format on

constexpr uint32_t kSpan = VX_PROPERTY_LAST - VX_PROPERTY_FIRST + 1;

// One element for each identifier from 1000 to 17040, 16041 in all. The count is of mapped
// identifiers, not of rows or distinct words.
struct Lookup {
    std::array<int16_t, kSpan> word; // -1: not mapped
    uint32_t count = 0;
};

// Identifiers advance by the row's step while words advance by one: the row 3014 to 3018, step 2,
// word 173 gives 3014 -> 173, 3016 -> 174 and 3018 -> 175. The argument same may be null only when
// no row uses kSame, as with the actor's rows.
template <size_t N> void Expand(Lookup& out, const VXPropertyRow (&rows)[N], const Lookup* same) {
    out.word.fill(-1);
    for (const VXPropertyRow& row : rows) {
        uint32_t word = row.word;
        // The step must not be 0, or the loop would not end, and last must not pass
        // VX_PROPERTY_LAST, since the array index is not checked here.
        for (uint32_t id = row.first; id <= row.last; id += row.step) {
            uint32_t at = id - VX_PROPERTY_FIRST;
            // A shared row copies the actor's word for the same identifier, including -1 where the
            // actor has none.
            int16_t value = row.word == kSame ? same->word[at] : int16_t(word++);
            // Counts an identifier the first time it gets a word; if a later row names it again,
            // the word is replaced and the count stays.
            if (value >= 0 && out.word[at] < 0)
                ++out.count;
            out.word[at] = value;
        }
    }
}

// A local static is built once, on the first call, even when several threads call at the same
// time; later calls return the same table.
const Lookup& ActorLookup() {
    static const Lookup table = [] {
        Lookup l;
        Expand(l, kActorRows, nullptr);
        return l;
    }();
    return table;
}

const Lookup& NpcLookup() {
    static const Lookup table = [] {
        Lookup l;
        // Calling ActorLookup here makes sure the actor's table is complete, whichever class is
        // asked for first.
        Expand(l, kNpcRows, &ActorLookup());
        return l;
    }();
    return table;
}

const Lookup& LookupOf(VXPropertyClass cls) { return cls == VXPropertyClass::Actor ? ActorLookup() : NpcLookup(); }

} // namespace

VXResult VXPropertyWord(VXPropertyClass cls, uint32_t propertyId, uint32_t* word) {
    // Keeps the index below inside the array, and tells an impossible identifier from one this
    // class merely lacks.
    if (propertyId < VX_PROPERTY_FIRST || propertyId > VX_PROPERTY_LAST)
        return VX_E_BAD_ARG;
    int16_t at = LookupOf(cls).word[propertyId - VX_PROPERTY_FIRST];
    if (at < 0)
        return VX_E_NOT_FOUND;
    // The output may be null when a caller only wants to know whether the property exists. On
    // failure it is left unwritten.
    if (word)
        *word = uint32_t(at);
    return VX_OK;
}

uint32_t VXPropertyCount(VXPropertyClass cls) { return LookupOf(cls).count; }

// Needs no class: identifiers 8000 to 8007 follow the two single ones, so 8002, the view top, is 2
// + 2 = field 4 and 8007 is field 9.
VXResult VXZonePropertyField(uint32_t propertyId, uint32_t* field) {
    uint32_t index;
    if (propertyId == 1000)
        index = 0;
    else if (propertyId == 2000)
        index = 1;
    else if (propertyId >= 8000 && propertyId <= 8007)
        index = 2 + (propertyId - 8000);
    else
        return VX_E_NOT_FOUND;
    if (field)
        *field = index;
    return VX_OK;
}

// The words must cover the given number of units, rounded up to whole words, unless a NUL comes
// sooner. Unit 3 is the high half of word 1.
VXString VXRecordText(const uint32_t* words, uint32_t units) {
    std::u16string text;
    for (uint32_t i = 0; i < units; ++i) {
        const uint32_t word = words[i / 2];
        const VXChar c = VXChar(i % 2 ? word >> 16 : word & 0xFFFF);
        if (!c)
            break;
        text.push_back(c);
    }
    return VXString(std::u16string_view(text));
}
