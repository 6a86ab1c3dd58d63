#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text.h"

namespace {

TEST(FormatText, FormsTheMessagesArguments) {
  char out[128];
  FormatText(out, sizeof out, "Bad CRC %08lx (should be %08lx)", 0xABCul, 0xDEADBEEFul);
  EXPECT_STREQ(out, "Bad CRC 00000abc (should be deadbeef)");
  FormatText(out, sizeof out, "%d file(s) <%d> %u %s%%", 12, -3, 4000000000u, "x");
  EXPECT_STREQ(out, "12 file(s) <-3> 4000000000 x%");
  FormatText(out, sizeof out, "[%5d|%05d|%ld]", -42, -42, 7L);
  EXPECT_STREQ(out, "[  -42|-0042|7]");
}

TEST(FormatText, NeverWritesPastItsBuffer) {
  char out[12];
  memset(out, 'Z', sizeof out);
  unsigned length = FormatText(out, 8, "File %s already exists.", "C:\\a\\long\\path");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(std::string(out), "File C:");
  EXPECT_EQ(out[8], 'Z');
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
