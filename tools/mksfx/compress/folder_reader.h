// Makes a ZipArchive from a folder tree: files compressed with Deflate (stored when that
// does not shrink them), several at once, entries for empty folders, in a fixed order.
#pragma once
#include <filesystem>

#include "tools/mksfx/compress/deflate_encoder.h"
#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// How file names become entry names (see EntryNameOf).
struct NameRule {
  bool keepBytes = false;
  unsigned codePage = sfxtools::kWindows1252;
  bool unicodeNames = false;  // every name beyond ASCII as UTF-8
  StoredName NameOf(const std::filesystem::path& relative) const {
    return EntryNameOf(relative, keepBytes, codePage, unicodeNames);
  }
};

// Hears how the compression of a folder goes, to show it: Begin once with the totals before
// any file, FileDone from any thread as each file is done, Wait on the waiting thread every
// so often, End once after the last, or when a file fails, before the failure is thrown on.
class CompressionProgress {
 public:
  virtual void Begin(size_t files, uint64_t bytes) = 0;
  virtual void FileDone(uint64_t bytes) = 0;
  virtual void Wait() = 0;
  virtual void End() = 0;

 protected:
  ~CompressionProgress() = default;
};

// Entry names are relative to `folder`, with '/' separators, made by `rule`, sorted byte by
// byte, so the same tree always gives the same archive, whatever the number of `threads`
// (0: one per processor). Symbolic links to files are followed; links to folders and special
// files are left out with a warning on stderr. `progress` hears how far compression has come.
ZipArchive ZipFolder(const std::filesystem::path& folder, Effort effort, unsigned threads,
                     const NameRule& rule, CompressionProgress& progress);

}  // namespace mksfx
