// Small services of the updater: the append-only log "debug.txt" in the program folder, the
// creation of a folder path, and the CRC-32 of a whole file.
#pragma once

#include "core/VXTypes.h"

#include <cstdint>
#include <string>

// The folder that holds "debug.txt", with its trailing separator: the folder of the running
// program unless set; null sets it back to that.
void SetUpdaterLogFolder(const VXChar* folder);
// The host path of "debug.txt".
std::string UpdaterLogPath();

// Appends one line (at most 256 bytes of text, then a line feed). Failures are ignored.
void UpdaterLog(const VXChar* text);

// Creates every folder of path (separators "\" or "/"); the part before the first separator is
// taken as existing, and a path without a separator creates nothing. Failures are ignored.
void MakeDirectories(const VXChar* path);

// CRC-32 of a file's contents, read through one 1 MiB buffer; 0 for a missing file.
uint32_t FileCrc32(const VXChar* path);
