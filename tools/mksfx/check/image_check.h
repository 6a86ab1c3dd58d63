// mksfx --check: the start-up checks of the stub, made on a file, and a listing of the
// settings and entries.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "tools/mksfx/image/config_record.h"
#include "tools/mksfx/image/header_block.h"
#include "tools/mksfx/resources/program_resources.h"
#include "tools/mksfx/zip/archive_walk.h"

namespace mksfx {

struct CheckLine {
  std::string name;
  std::string failure;  // empty: passed
  std::string detail;   // what was found, for a passed check
};

struct ImageReport {
  bool hasConfig = false;
  SfxConfig config{};
  HeaderTexts texts;
  bool archiveWalked = false;
  ArchiveWalk walk;
  ResourceSummary resources;
  std::vector<CheckLine> checks;
  // Of a set: where each disk's part begins in the bytes walked, disk 1 first. Empty: one file.
  std::vector<uint64_t> diskStarts;

  std::vector<std::string> FailedChecks() const;
  // The code page the builder recorded for the names; null when mksfx has no table for it.
  const sfxtools::CodePage* NamePage() const;
};

ImageReport CheckImage(const Bytes& image);

// Where the image runs a program after extracting (--run) and its archive was walked: whether
// the stub could start it from the entries walked. Made after the archive check.
void CheckRunProgram(ImageReport& report);

void PrintReport(std::ostream& out, const ImageReport& report);

// The names of the SFX_* flags set in `flags`, and of a compression method, as --check shows
// them.
std::vector<std::string> FlagNames(uint32_t flags);
const char* MethodName(uint16_t method);

}  // namespace mksfx
