// Makes a ZipArchive from a folder tree: files compressed with Deflate (stored when that
// does not shrink them), entries for empty folders, in a fixed order.
#pragma once
#include <filesystem>

#include "tools/mksfx/options.h"
#include "tools/mksfx/zip_entry.h"

namespace mksfx {

// Entry names are relative to `folder`, with '/' separators, in the stub's ANSI code page
// (or as they are, with `keepNameBytes`; see EntryNameOf), sorted byte by byte, so the same
// tree always gives the same archive. Symbolic links to files are followed; links to folders
// and special files are left out with a warning on stderr.
ZipArchive ZipFolder(const std::filesystem::path& folder, Effort effort, bool keepNameBytes);

}  // namespace mksfx
