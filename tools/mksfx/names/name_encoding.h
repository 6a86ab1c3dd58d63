// The names of a ZIP input, converted to the ANSI code page the self-extractor creates files
// in. ZIP names come in several encodings, and most archives do not say which; each name's is
// decided the way careful extractors decide it (those made on DOS or Windows together, in one
// reading for the archive), unless the user names one for the archive.
#pragma once
#include <string>

#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

enum class NameEncoding {
  kGuess,  // the UTF-8 flag, a Unicode Path field, the host, the bytes themselves
  kUtf8,
  kOem,    // the DOS code page NameReading::oemCodePage
  kAnsi,   // already in the target ANSI code page: kept, checked
  kRaw,    // kept byte for byte, unchecked
};

// The DOS code page of North America and the first IBM PCs, which DOS-era archives hold most.
const unsigned kDefaultOemCodePage = 437;

struct NameReading {
  NameEncoding encoding = NameEncoding::kGuess;
  // For kOem, the page; for kGuess, the only DOS page tried, or 0: 437, then the DOS page
  // that goes with the target's ANSI page (850 for 1252, 866 for 1251, ...).
  unsigned oemCodePage = 0;
};

// Reads the value of --name-encoding: utf-8, ansi, raw, or cpNNN for a DOS code page; an
// empty value leaves the encoding to the guess. `oemCodePage` is --oem-codepage, 0 when not
// given. Throws Failure with the values it knows.
NameReading ParseNameEncoding(const std::string& value, unsigned oemCodePage);

// Converts every name to the ANSI code page `targetCodePage`, or, where that page cannot hold
// it or `unicodeNames` asks for every name beyond ASCII so, to UTF-8, and sets or clears each
// entry's UTF-8 flag to match; drops their Info-ZIP Unicode Path and Unicode Comment fields,
// which would give other tools another name, and a leading "./" (an entry "./" goes). Throws
// one Failure that lists every name that cannot be read as text and says which
// --name-encoding would read them all. With kRaw nothing changes.
void ConvertEntryNames(ZipArchive& archive, const NameReading& reading, unsigned targetCodePage,
                       bool unicodeNames);

}  // namespace mksfx
