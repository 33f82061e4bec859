// The functions the client script calls back into the client with, registered with the script
// engine in a fixed order: scripts and pages name them, and the engine numbers them from 1 in
// that order. A function whose part of the client is not there yet does nothing and returns 0.
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>

class VXSEDEL;

inline constexpr size_t VX_CLIENT_FUNCTION_COUNT = 53;

struct VXClientFunction {
    const VXChar* name;
    uint32_t (*function)(int32_t count, VXMsgParam* values);
};

// The table in registration order (number i + 1 is entry i).
const VXClientFunction* VXClientFunctions();
// Appends every entry to the engine's table; the first failure, else 0.
VXResult VXRegisterClientFunctions(VXSEDEL& engine);
