/*
 * Implements the SHA-256 block function and builds HMAC on it. Add buffers input in block_ and
 * compresses each full 64-byte block. Finish pads the message and reads the state out big-endian.
 * HmacSha256 feeds a keyed pad into an inner Sha256 when it is constructed, then in Finish hashes
 * the outer pad with the inner digest. Working copies of the key, the pads and the message
 * schedule are wiped with WipeBytes.
 */
#include "tools/mksfx/crypto/sha256.h"

#include <algorithm>
#include <cstring>

#include "tools/mksfx/crypto/secret.h"

namespace mksfx {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
const uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Callers pass counts from 2 to 25; a count of 0 would shift by 32, which C++ leaves undefined.
uint32_t RotateRight(uint32_t value, int count) { return value >> count | value << (32 - count); }

// The first byte is the most significant, so 01 02 03 04 reads as 0x01020304.
uint32_t BigEndian32(const unsigned char* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

}  // namespace

Sha256::Sha256() { std::memcpy(state_, kInitialState, sizeof state_); }

// An HMAC's inner hash holds state derived from the password, so both buffers are zeroed.
Sha256::~Sha256() {
  WipeBytes(state_, sizeof state_);
  WipeBytes(block_, sizeof block_);
}

void Sha256::Compress(const unsigned char* block) {
  uint32_t schedule[64];
  // The first 16 words are the block itself; the other 48 are expanded from earlier words.
  for (int t = 0; t < 16; ++t) schedule[t] = BigEndian32(block + 4 * t);
  for (int t = 16; t < 64; ++t) {
    const uint32_t w15 = schedule[t - 15], w2 = schedule[t - 2];
    const uint32_t sigma0 = RotateRight(w15, 7) ^ RotateRight(w15, 18) ^ (w15 >> 3);
    const uint32_t sigma1 = RotateRight(w2, 17) ^ RotateRight(w2, 19) ^ (w2 >> 10);
    schedule[t] = schedule[t - 16] + sigma0 + schedule[t - 7] + sigma1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  // Each of the 64 rounds shifts the eight working words down one place and brings in two new
  // ones.
  for (int t = 0; t < 64; ++t) {
    const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choose = (e & f) ^ (~e & g);
    const uint32_t temp1 = h + sum1 + choose + kRoundConstants[t] + schedule[t];
    const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t temp2 = sum0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + temp1;
    d = c;
    c = b;
    b = a;
    a = temp1 + temp2;
  }
  // The round result is added to the chain value, wrapping modulo 2^32 as unsigned arithmetic
  // does.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
  // The schedule holds the block's words, which in HMAC include the key pad.
  WipeBytes(schedule, sizeof schedule);
}

void Sha256::Add(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // Padding bytes that Finish adds also raise this count, so Finish reads the length before it
  // pads.
  totalBytes_ += size;
  while (size > 0) {
    // With nothing buffered, whole blocks are compressed straight from the caller's memory without
    // copying.
    if (blockFill_ == 0 && size >= sizeof block_) {
      Compress(bytes);
      bytes += sizeof block_;
      size -= sizeof block_;
      continue;
    }
    // For example, with blockFill_ 60 and size 10, piece is 4, the block is compressed, and the 6
    // remaining bytes start a new block.
    const size_t piece = std::min(size, sizeof block_ - blockFill_);
    std::memcpy(block_ + blockFill_, bytes, piece);
    blockFill_ += piece;
    bytes += piece;
    size -= piece;
    if (blockFill_ == sizeof block_) {
      Compress(block_);
      blockFill_ = 0;
    }
  }
}

// Padding: one 1 bit, zeros up to 56 bytes into a block, then the length in bits, big-endian.
Digest Sha256::Finish() {
  const uint64_t bits = totalBytes_ * 8;
  const unsigned char one = 0x80, zero = 0;
  Add(&one, 1);
  while (blockFill_ != 56) Add(&zero, 1);
  unsigned char length[8];
  // The bit count goes in most significant byte first.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Add(length, sizeof length);
  Digest digest;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
  return digest;
}

// A key longer than a block is hashed first; the inner hash starts with key XOR 0x36, the
// outer with key XOR 0x5C.
HmacSha256::HmacSha256(const void* key, size_t keySize) {
  // The key is zero-padded to the block size, so a short or empty key leaves the rest zero.
  unsigned char block[kBlockSize] = {};
  // A key longer than the block is replaced by its 32-byte digest, followed by zeros.
  if (keySize > kBlockSize) {
    Sha256 keyHash;
    keyHash.Add(key, keySize);
    Digest hashed = keyHash.Finish();
    std::memcpy(block, hashed.data(), hashed.size());
    WipeBytes(hashed.data(), hashed.size());
  } else {
    std::memcpy(block, key, keySize);
  }
  unsigned char innerPad[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i) {
    innerPad[i] = block[i] ^ 0x36;
    outerPad_[i] = block[i] ^ 0x5C;
  }
  // The inner pad is absorbed here, so Add continues with the message.
  inner_.Add(innerPad, kBlockSize);
  WipeBytes(block, sizeof block);
  WipeBytes(innerPad, sizeof innerPad);
}

// Only the outer pad is kept as key material here; inner_ wipes its own state.
HmacSha256::~HmacSha256() { WipeBytes(outerPad_, sizeof outerPad_); }

Digest HmacSha256::Finish() {
  Digest innerDigest = inner_.Finish();
  Sha256 outer;
  outer.Add(outerPad_, kBlockSize);
  outer.Add(innerDigest.data(), innerDigest.size());
  WipeBytes(innerDigest.data(), innerDigest.size());
  // The result is H(outer pad, H(inner pad, message)); the inner digest is wiped once it has been
  // hashed.
  return outer.Finish();
}

}  // namespace mksfx
