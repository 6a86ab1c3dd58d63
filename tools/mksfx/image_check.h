// mksfx --check: the start-up checks of the stub, made on a file, and a listing of the
// settings and entries.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "tools/mksfx/archive_walk.h"
#include "tools/mksfx/config_record.h"
#include "tools/mksfx/header_block.h"
#include "tools/mksfx/program_resources.h"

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

  std::vector<std::string> FailedChecks() const;
  // The code page the builder recorded for the names; null when mksfx has no table for it.
  const CodePage* NamePage() const;
};

ImageReport CheckImage(const Bytes& image);

void PrintReport(std::ostream& out, const ImageReport& report);

}  // namespace mksfx
