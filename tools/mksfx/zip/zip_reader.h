// Reads a ZIP file written by any common producer into a ZipArchive. The central directory
// is the authority: it gives each entry's true CRC and sizes, which bit-3 entries leave out
// of their local headers.
#pragma once
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// Throws Failure when the file is no ZIP archive, is damaged, spans several disks, or needs
// ZIP64 records for the archive as a whole. Entries are returned in central-directory order
// with ZIP64 size fields folded into their sizes.
ZipArchive ReadZip(const Bytes& file);

}  // namespace mksfx
