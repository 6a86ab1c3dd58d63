// CRC-32 through zlib, fed in pieces because zlib counts lengths in 32 bits.
#include <zlib.h>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

uint32_t Crc32(const unsigned char* data, size_t size) {
  uLong crc = crc32(0, nullptr, 0);
  const size_t kPiece = size_t(1) << 30;
  while (size > 0) {
    const size_t piece = size < kPiece ? size : kPiece;
    crc = crc32(crc, data, static_cast<uInt>(piece));
    data += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace mksfx
