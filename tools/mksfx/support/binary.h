// Byte buffers and the little-endian field access that every ZIP and PE record needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mksfx {

using Bytes = std::vector<unsigned char>;

// Every failure a user can meet is one of these, with a message in plain words.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline uint16_t Get16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }
inline uint32_t Get32(const unsigned char* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
}
inline uint64_t Get64(const unsigned char* at) { return Get32(at) | uint64_t(Get32(at + 4)) << 32; }

inline void Set16(unsigned char* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
inline void Set32(unsigned char* at, uint32_t value) {
  Set16(at, uint16_t(value));
  Set16(at + 2, uint16_t(value >> 16));
}

inline void Put16(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}
inline void Put32(Bytes& out, uint32_t value) {
  Put16(out, uint16_t(value));
  Put16(out, uint16_t(value >> 16));
}
inline void PutBytes(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void PutBytes(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// The standard CRC-32 (reflected polynomial 0xEDB88320), as ZIP and the stub use it.
uint32_t Crc32(const unsigned char* data, size_t size);

}  // namespace mksfx
