// Little-endian fields of ZIP records and PE headers, read byte by byte: no alignment is
// assumed, and the host's byte order does not matter.
#pragma once
#include <stdint.h>

inline uint16_t ReadLe16(const unsigned char* at) { return uint16_t(at[0] | (at[1] << 8)); }

inline uint32_t ReadLe32(const unsigned char* at) {
  return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}
