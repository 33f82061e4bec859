// Reads the lines of the client script file.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <string>
#include <vector>

// The file's lines, each with its line end. VX_E_FILE when it does not open.
VXResult ReadScriptLines(const VXChar* path, std::vector<std::u16string>* lines);
