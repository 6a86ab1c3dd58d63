// The stub reads names and passwords as ANSI bytes; on Western Windows systems that code page
// is Windows-1252. Linux gives text in UTF-8, so mksfx converts it.
#pragma once
#include <cstddef>

namespace mksfx {

enum class AnsiConversion { kDone, kNotUtf8, kUnmappable };

// Converts `size` bytes of UTF-8 at `text` to Windows-1252 in place (the result is never
// longer) and sets `size` to the new length. On failure the text is left partly converted.
AnsiConversion Windows1252FromUtf8(unsigned char* text, size_t& size);

}  // namespace mksfx
