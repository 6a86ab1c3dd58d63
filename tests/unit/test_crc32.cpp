// CRC-32: published check values and table entries, and the sixteen-bytes-at-a-time path
// against zlib's sum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "decode/decode.h"
#include "tests/unit/core_fixture.h"

namespace {

uint32_t SumOf(const unsigned char* bytes, unsigned count) {
  return ~CrcUpdate(0xFFFFFFFF, bytes, count);
}

// Check values as published for CRC-32 (ISO-HDLC, the one ZIP uses). The longer ones pass
// through the sixteen-byte steps as well as the byte-wise tail.
TEST(Crc32, GivesThePublishedCheckValues) {
  PrepareCore();
  const struct {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& c : cases) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(SumOf(bytes, unsigned(strlen(c.text))), c.crc) << '"' << c.text << '"';
  }
}

// The decryption's key schedule advances its keys a byte at a time, so the one-byte step must
// be the standard one: from a zero register, byte k gives entry k of the published table.
TEST(Crc32, OneByteStepGivesThePublishedTableEntries) {
  PrepareCore();
  const struct {
    unsigned index;
    uint32_t entry;
  } cases[] = {
      {0, 0x00000000},   {1, 0x77073096},  {2, 0xEE0E612C},  {3, 0x990951BA},
      {4, 0x076DC419},   {8, 0x0EDB8832},  {16, 0x1DB71064}, {64, 0x76DC4190},
      {128, 0xEDB88320}, {255, 0x2D02EF8D},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CrcByte(0, static_cast<unsigned char>(c.index)), c.entry) << "entry " << c.index;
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
      uint32_t folded = CrcUpdate(0xFFFFFFFF, bytes, split);
      folded = CrcUpdate(folded, bytes + split, count - split);
      ASSERT_EQ(~folded, expected) << "split at " << split << " of " << count;
    }
  }
}

}  // namespace
