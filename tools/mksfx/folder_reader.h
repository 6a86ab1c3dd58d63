// Makes a ZipArchive from a folder tree: files compressed with Deflate (stored when that
// does not shrink them), several at once, entries for empty folders, in a fixed order.
#pragma once
#include <filesystem>

#include "tools/mksfx/file_io.h"
#include "tools/mksfx/options.h"
#include "tools/mksfx/zip_entry.h"

namespace mksfx {

// How file names become entry names (see EntryNameOf).
struct NameRule {
  bool keepBytes = false;
  unsigned codePage = kWindows1252;
  std::string NameOf(const std::filesystem::path& relative) const {
    return EntryNameOf(relative, keepBytes, codePage);
  }
};

// Entry names are relative to `folder`, with '/' separators, made by `rule`, sorted byte by
// byte, so the same tree always gives the same archive, whatever the number of `threads`
// (0: one per processor). Symbolic links to files are followed; links to folders and special
// files are left out with a warning on stderr. A long compression shows its progress on
// stderr when that is a terminal.
ZipArchive ZipFolder(const std::filesystem::path& folder, Effort effort, unsigned threads,
                     const NameRule& rule);

}  // namespace mksfx
