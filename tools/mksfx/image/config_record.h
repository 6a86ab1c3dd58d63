// SfxConfig in an image: found by the first occurrence of its magic, as the stub finds its
// own, and the stub CRC over the region the stub checks at start-up.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "base/sfx_config.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

extern const unsigned char kConfigMagic[8];

// The offset of the first magic that starts a whole record below `limit`.
std::optional<size_t> FindConfig(const Bytes& image, size_t limit);

SfxConfig LoadConfig(const Bytes& image, size_t record);
void StoreConfig(Bytes& image, size_t record, const SfxConfig& config);

// The CRC-32 from offset 0 (or from e_lfanew + 248 with SFX_CRC_AFTER_PE_HEADERS) up to
// zipStart, with the four bytes after the first magic below zipStart taken as zero.
// Returns nothing and sets `problem` when the stub could not compute it.
std::optional<uint32_t> ComputeStubCrc(const Bytes& image, uint32_t zipStart, uint32_t flags,
                                       std::string& problem);

// Stores `config` with the stub CRC of the image it then describes, the last step of making
// an image; throws Failure when the CRC cannot be computed.
void StoreConfigWithCrc(Bytes& image, size_t record, SfxConfig& config);

}  // namespace mksfx
