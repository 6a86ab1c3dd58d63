// Raw Deflate for a folder's files: libdeflate (zlib where the build lacks it) at the level
// the effort asks for, and zopfli as well for the best effort.
#pragma once
#include <optional>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

// How hard a folder's files are compressed: libdeflate at a middle level, at the default one
// (about as costly as `zip -9`, and tighter), at its strongest, or also zopfli, many times
// slower, keeping the smaller stream.
enum class Effort { Fast, Default, Strong, Best };

// The compressed stream, or nothing when it would not be smaller than the input. Safe to call
// from several threads at once; the same input and effort always give the same bytes.
std::optional<Bytes> Deflate(const Bytes& input, Effort effort);

// Names the encoder(s) used for the effort, for the summary line.
const char* EncoderName(Effort effort);

}  // namespace mksfx
