// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104), for deriving encryption headers. Both
// wipe their state when they go out of scope, since the HMAC key is a password.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace mksfx {

using Digest = std::array<unsigned char, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const void* data, size_t size);
  Digest Finish();  // once; the object is spent afterwards

 private:
  void Compress(const unsigned char* block);

  uint32_t state_[8];
  unsigned char block_[64];
  size_t blockFill_ = 0;
  uint64_t totalBytes_ = 0;
};

class HmacSha256 {
 public:
  HmacSha256(const void* key, size_t keySize);
  ~HmacSha256();
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;
  void Add(const void* data, size_t size) { inner_.Add(data, size); }
  Digest Finish();

 private:
  static const size_t kBlockSize = 64;
  unsigned char outerPad_[kBlockSize];
  Sha256 inner_;
};

}  // namespace mksfx
