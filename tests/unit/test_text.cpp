#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text.h"

// The stub's FormatText (platform/win32/format.cpp), built into the tests under this name with
// the system's formatter standing in (tests/unit/win32_stand_in); FormatText is the host's.
// Both must give every caller the same text.
unsigned StubFormatText(char* to, unsigned size, const char* format, ...);

namespace {

using Formatter = unsigned (*)(char* to, unsigned size, const char* format, ...);
const struct {
  const char* name;
  Formatter format;
} kFormatters[] = {{"the stub's", StubFormatText}, {"the host's", FormatText}};

TEST(FormatText, FormsTheMessagesArguments) {
  for (const auto& f : kFormatters) {
    char out[128];
    f.format(out, sizeof out, "Bad CRC %08lx (should be %08lx)", 0xABCul, 0xDEADBEEFul);
    EXPECT_STREQ(out, "Bad CRC 00000abc (should be deadbeef)") << f.name;
    f.format(out, sizeof out, "%d file(s) <%d> %u %s%%", 12, -3, 4000000000u, "x");
    EXPECT_STREQ(out, "12 file(s) <-3> 4000000000 x%") << f.name;
    f.format(out, sizeof out, "[%5d|%05d|%ld]", -42, -42, 7L);
    EXPECT_STREQ(out, "[  -42|-0042|7]") << f.name;
  }
}

// A text longer than the buffer is cut to one character less than its size and terminated;
// nothing past the buffer changes, and the length returned is the one written.
TEST(FormatText, CutsToItsBufferAndNeverWritesPast) {
  const std::string whole = "File C:\\a\\long\\path already exists.";
  for (const auto& f : kFormatters) {
    for (unsigned size : {0u, 1u, 8u, 35u, 36u, 100u}) {
      char out[128];
      memset(out, 'Z', sizeof out);
      unsigned length = f.format(out, size, "File %s already exists.", "C:\\a\\long\\path");
      std::string expected = whole.substr(0, size == 0 ? 0 : size - 1);
      EXPECT_EQ(length, expected.size()) << f.name << ", size " << size;
      EXPECT_EQ(std::string(out, length), expected) << f.name << ", size " << size;
      if (size > 0) {
        EXPECT_EQ(out[length], 0) << f.name << ", size " << size;
      }
      for (unsigned i = size; i < sizeof out; i++)
        ASSERT_EQ(out[i], 'Z') << f.name << " wrote byte " << i << " of " << size;
    }
  }
}

TEST(TextCopy, CutsAndTerminates) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(TextCopy(out, "abcdef", sizeof out), 3u);
  EXPECT_STREQ(out, "abc");
  char joined[8] = "ab";
  EXPECT_EQ(TextAppend(joined, "cdefghij", sizeof joined), 7u);
  EXPECT_STREQ(joined, "abcdefg");
  EXPECT_TRUE(TextEqualNoCase("Auto", "aUTO"));
  EXPECT_FALSE(TextEqualNoCase("Auto", "Autos"));
}

}  // namespace
