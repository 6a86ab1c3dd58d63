// Raw Deflate with the strongest encoder this build has: zopfli, then libdeflate, then
// zlib at level 9.
#pragma once
#include <optional>

#include "tools/mksfx/binary.h"
#include "tools/mksfx/options.h"

namespace mksfx {

// The compressed stream, or nothing when it would not be smaller than the input.
std::optional<Bytes> Deflate(const Bytes& input, Effort effort);

// Names the encoder(s) used for the effort, for the summary line.
const char* EncoderName(Effort effort);

}  // namespace mksfx
