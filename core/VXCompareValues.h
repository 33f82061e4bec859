// Comparing and testing tagged values: the script's comparison operators and the lists that
// sort their cells use the same rules, so a list sorts exactly as a script compares.
#pragma once

#include "core/VXMsgParam.h"

// Results of CompareValues.
inline constexpr int VX_COMPARE_INCOMPARABLE = 0;
inline constexpr int VX_COMPARE_EQUAL = 1;
inline constexpr int VX_COMPARE_GREATER = 2; // a greater than b
inline constexpr int VX_COMPARE_SMALLER = 3; // a smaller than b

// 1 equal, 2 a greater, 3 a smaller, 0 incomparable. A null pointer counts as a null value; a
// null value is smaller than any other and equal to another null. Type 0 reads as the integer
// 0; a flag on either side compares truth; a string against an integer compares its number.
int CompareValues(const VXMsgParam* a, const VXMsgParam* b);

// A null value is false; flags and integers by their word; a string by its first character.
bool IsTrue(const VXMsgParam& value);
