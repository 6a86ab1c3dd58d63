// Whole-file input and output, and the few facts about files that differ between Linux and
// Windows. The system-specific code of mksfx lives in file_io.cpp only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/mksfx/binary.h"

namespace mksfx {

Bytes ReadWholeFile(const std::filesystem::path& path);

// Writes to a temporary file beside `path` and renames it into place, so that a failure
// never leaves a half-written file under the final name.
void WriteFileAtomically(const std::filesystem::path& path, const Bytes& bytes);

struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
// The file's last modification time as a local DOS date and time (2-second steps,
// clamped to the years 1980 to 2107).
DosStamp FileDosStamp(const std::filesystem::path& path);

// A relative path's bytes as an entry name: '/' separators, and on Windows the ANSI code
// page, which is what the stub reads names as. Throws Failure when a character has no
// ANSI form.
std::string EntryNameOf(const std::filesystem::path& relative);

// The folder that holds the running mksfx; `argv0` is the fallback where the system
// cannot say.
std::filesystem::path ProgramFolder(const char* argv0);

}  // namespace mksfx
