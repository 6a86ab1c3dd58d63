// The \\?\ form the stub gives a path past 259 characters on Windows NT.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/extended_path.h"

namespace {

std::u16string Formed(const std::u16string& full, unsigned capacity = 64) {
  std::u16string to(capacity, u'#');
  int length = FormExtendedPath(reinterpret_cast<const uint16_t*>(full.c_str()),
                                reinterpret_cast<uint16_t*>(&to[0]), capacity);
  if (length < 0) return u"refused";
  EXPECT_EQ(to[length], 0);
  return to.substr(0, length);
}

TEST(ExtendedPath, DrivesAndSharesTakeTheirPrefixes) {
  struct Case {
    std::u16string full, formed;
  } cases[] = {
      {u"C:\\a\\b.txt", u"\\\\?\\C:\\a\\b.txt"},
      {u"C:\\a\\\u8aac.txt", u"\\\\?\\C:\\a\\\u8aac.txt"},
      {u"\\\\server\\share\\a", u"\\\\?\\UNC\\server\\share\\a"},
      // Components stay as they are: the system has resolved the path already.
      {u"C:\\a..b\\...x\\.y", u"\\\\?\\C:\\a..b\\...x\\.y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formed(c.full), c.formed) << std::string(c.full.begin(), c.full.end());
  }
}

TEST(ExtendedPath, AResultThatDoesNotFitIsRefused) {
  EXPECT_EQ(Formed(u"C:\\ab", 10), u"\\\\?\\C:\\ab");   // nine units and the terminator
  EXPECT_EQ(Formed(u"C:\\abc", 10), u"refused");
  EXPECT_EQ(Formed(u"\\\\s\\t", 12), u"\\\\?\\UNC\\s\\t");
  EXPECT_EQ(Formed(u"\\\\s\\tu", 12), u"refused");
}

}  // namespace
