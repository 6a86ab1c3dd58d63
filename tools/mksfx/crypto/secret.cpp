/*
 * Zeroes bytes through a volatile pointer, and keeps the part of Secret's buffer past its length
 * wiped as the length changes.
 */
#include "tools/mksfx/crypto/secret.h"

namespace mksfx {

void WipeBytes(void* data, size_t size) {
  volatile unsigned char* at = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *at++ = 0;
}

void Secret::Resize(size_t size) {
  if (size > kCapacity) size = kCapacity;
  // Shrinking zeroes the dropped tail, so size_ 10 to 4 wipes bytes 4 to 9; growing leaves the
  // bytes as they are.
  if (size < size_) WipeBytes(bytes_ + size, size_ - size);
  size_ = size;
}

void Secret::Wipe() {
  WipeBytes(bytes_, kCapacity);
  size_ = 0;
}

}  // namespace mksfx
