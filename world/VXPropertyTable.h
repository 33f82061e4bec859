// Property identifiers: the numbers (1000 to 17040) by which scripts, messages and effects name
// one field of a world object. The tables are kept as the rows they were designed in and expanded
// once into a direct lookup.
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"

#include <cstdint>

inline constexpr uint32_t VX_PROPERTY_FIRST = 1000;
inline constexpr uint32_t VX_PROPERTY_LAST = 17040;

// Named properties the world and the client read.
inline constexpr uint32_t VX_PROP_ID = 1000;
inline constexpr uint32_t VX_PROP_NAME = 1002;
inline constexpr uint32_t VX_PROP_STATE = 1006;
inline constexpr uint32_t VX_PROP_GATHER_KIND = 1018;
inline constexpr uint32_t VX_PROP_DRAW_X = 2005;
inline constexpr uint32_t VX_PROP_DRAW_Y = 2006;
inline constexpr uint32_t VX_PROP_ATTACHED_ANIMATION = 3050;
// The client zone's view top and left.
inline constexpr uint32_t VX_PROP_VIEW_TOP = 8002;
inline constexpr uint32_t VX_PROP_VIEW_LEFT = 8003;

enum class VXPropertyClass { Actor, Npc };

// One row of a table: identifiers first, first + step, ... up to last onto consecutive words
// from `word`.
struct VXPropertyRow {
    uint16_t first;
    uint16_t last;
    uint16_t step;
    uint16_t word;
};

// The record word a property names for the class: VX_E_BAD_ARG outside 1000..17040,
// VX_E_NOT_FOUND for an identifier the class does not map.
VXResult VXPropertyWord(VXPropertyClass cls, uint32_t propertyId, uint32_t* word);
// How many identifiers the class maps.
uint32_t VXPropertyCount(VXPropertyClass cls);

// The client zone's properties, as the index of the field among the zone's ten (object id,
// map id, map width and height, view top, left, width, height, centre x and y);
// VX_E_NOT_FOUND for any other identifier.
VXResult VXZonePropertyField(uint32_t propertyId, uint32_t* field);

// Text kept in record words two UTF-16 units a word, the low half first: at most `units` units,
// ending at the first NUL.
VXString VXRecordText(const uint32_t* words, uint32_t units);
