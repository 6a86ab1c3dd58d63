// CRC-32: the standard check values, and the eight-bytes-at-a-time path against zlib's sum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "decode/decode.h"
#include "tests/unit/core_fixture.h"

namespace {

uint32_t SumOf(const unsigned char* bytes, unsigned count) {
  return ~CrcUpdate(0xFFFFFFFF, bytes, count);
}

TEST(Crc32, GivesTheStandardCheckValues) {
  PrepareCore();
  const unsigned char digits[] = "123456789";
  EXPECT_EQ(SumOf(digits, 9), 0xCBF43926u) << "the check value of the nine digits";
  EXPECT_EQ(SumOf(digits, 0), 0u) << "no bytes sum to 0";
}

TEST(Crc32, TableIsTheStandardOne) {
  PrepareCore();
  // The decryption's key schedule reads the table directly, so it must be exactly this one.
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; bit++) v = (v >> 1) ^ (0xEDB88320u & (0u - (v & 1)));
    ASSERT_EQ(CrcTable[i], v) << "entry " << i;
  }
}

TEST(Crc32, AgreesWithZlibOverEveryLengthAlignmentAndSplit) {
  PrepareCore();
  std::mt19937 random(7);
  std::vector<unsigned char> data(300);
  for (auto& byte : data) byte = static_cast<unsigned char>(random());
  for (unsigned start = 0; start < 8; start++) {
    for (unsigned count = 0; start + count <= data.size(); count += 1 + count / 16) {
      const unsigned char* bytes = data.data() + start;
      uint32_t expected = crc32(0, bytes, count);
      ASSERT_EQ(SumOf(bytes, count), expected) << "start " << start << ", " << count << " bytes";
      // A sum folded in two runs equals the sum in one, wherever the split falls.
      unsigned split = count / 3;
      uint32_t folded = CrcUpdate(CrcUpdate(0xFFFFFFFF, bytes, split), bytes + split, count - split);
      ASSERT_EQ(~folded, expected) << "split at " << split << " of " << count;
    }
  }
}

}  // namespace
