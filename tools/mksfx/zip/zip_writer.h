// Writes a ZipArchive as the stub reads it: local headers with true CRC and sizes, entries
// back to back, then the central directory and the end record, every offset counted from
// the start of the self-extractor.
#pragma once
#include <cstdint>

#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

struct WrittenZip {
  Bytes bytes;
  uint32_t endRecordOffset = 0;  // within `bytes`
};

// `base` is the file offset at which `bytes` will start. Throws Failure when an offset or
// count does not fit the 32- and 16-bit fields.
WrittenZip WriteZip(const ZipArchive& archive, uint64_t base);

}  // namespace mksfx
