// Result codes of the program's own code: 0 for success, one shared table of failures.
#pragma once

#include <cstdint>

using VXResult = uint32_t;

inline constexpr VXResult VX_OK = 0;
inline constexpr VXResult VX_E_NOTHING = 0x10000;          // nothing to act on, or not supported
inline constexpr VXResult VX_E_OUT_OF_MEMORY = 0x10001;
inline constexpr VXResult VX_E_RANGE = 0x10002;            // index out of range, table empty or full
inline constexpr VXResult VX_E_NOT_FOUND = 0x10003;
inline constexpr VXResult VX_E_BAD_ARG = 0x10004;          // null, empty key, bad range, unknown id, count mismatch
inline constexpr VXResult VX_E_FILE = 0x10005;             // file not opened or not loadable
inline constexpr VXResult VX_E_DATA = 0x10006;             // bad channel or index in data; decompression failed
inline constexpr VXResult VX_E_SOUND_NOT_OPEN = 0x10007;
inline constexpr VXResult VX_E_EFFECT_LOCAL = 0x10008;     // one world effect operation's own meaning
inline constexpr VXResult VX_E_SOUND_FILE_MISSING = 0x1000d;
inline constexpr VXResult VX_E_STEP_TIMEOUT = 0x1000f;     // a performer's step gave up after 50 ms
inline constexpr VXResult VX_E_STEP_PENDING = 0x10010;     // intermediate step state, treated as success
inline constexpr VXResult VX_E_NO_SOUND_BUFFER = 0x10011;
inline constexpr VXResult VX_E_RECORD_SIZE = 0x10012;      // a resource record stored shorter than its class

// The script compiler's own failures.
inline constexpr VXResult VX_E_SCRIPT_COMPILE = 1101;      // expression does not compile
inline constexpr VXResult VX_E_SCRIPT_EMPTY_OPERAND = 1102;
inline constexpr VXResult VX_E_SCRIPT_TYPE = 1103;         // type mismatch (reported as 1101)
inline constexpr VXResult VX_E_SCRIPT_VALUE_KIND = 2000;

// The network connection of the client reports every failure with this one code.
inline constexpr VXResult VX_E_NETWORK = 6;
