/*
 * Feeds Utf8ToUtf16 a table of well-formed and malformed UTF-8. It checks either the exact UTF-16
 * units with a terminator after them, or a refusal of -1. A second test works through the capacity
 * rule, where the capacity given includes the terminator.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/utf8.h"

namespace {

struct Case {
  const char* what;
  const char* utf8;
  std::vector<uint16_t> utf16;   // empty: refused
};

const Case kCases[] = {
    {"ASCII", "a/b.txt", {'a', '/', 'b', '.', 't', 'x', 't'}},
    {"empty", "", {}},
    {"two bytes: Greek", "\xCE\xB1\xCF\x89", {0x03B1, 0x03C9}},
    {"three bytes: Japanese", "\xE8\xAA\xAC\xE6\x98\x8E", {0x8AAC, 0x660E}},
    {"four bytes: an emoji as a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    {"the edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}},
    {"the last value there is", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    {"a continuation byte with no lead", "a\x80", {}},
    {"a lead byte cut short by the end", "ab\xE6\x98", {}},
    {"a lead byte followed by ASCII", "\xC3" "A", {}},
    {"overlong slash (C0 AF)", "\xC0\xAF", {}},
    {"overlong NUL (C0 80)", "\xC0\x80", {}},
    {"overlong in three bytes", "\xE0\x80\xAF", {}},
    {"overlong in four bytes", "\xF0\x80\x80\xAF", {}},
    {"a high surrogate encoded", "\xED\xA0\x80", {}},
    {"a low surrogate encoded", "\xED\xBF\xBF", {}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {}},
    {"a five-byte lead", "\xF8\x88\x80\x80\x80", {}},
    {"a lead byte past F4 that would alias a valid value", "\xF8\x90\x80\x80", {}},
    {"a byte never in UTF-8", "\xFF", {}},
};

TEST(Utf8ToUtf16, ConvertsStrictUtf8AndRefusesTheRest) {
  for (const Case& c : kCases) {
    uint16_t out[16];
    const int units = Utf8ToUtf16(c.utf8, out, 16);
    // A case with no expected units is a refusal unless its input is itself empty; the empty case
    // must give 0 units and a terminator.
    const bool refused = c.utf16.empty() && c.utf8[0] != 0;
    if (refused) {
      EXPECT_EQ(units, -1) << c.what;
      continue;
    }
    ASSERT_EQ(units, int(c.utf16.size())) << c.what;
    EXPECT_EQ(std::vector<uint16_t>(out, out + units), c.utf16) << c.what;
    EXPECT_EQ(out[units], 0) << c.what << ": terminated";
  }
}

// The capacity counts the terminator, and a surrogate pair is never split at the edge.
TEST(Utf8ToUtf16, RefusesWhatDoesNotFitWithItsTerminator) {
  uint16_t out[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
  // Three units plus the terminator fill all 4 slots; "abcd" needs 5 and is refused.
  EXPECT_EQ(Utf8ToUtf16("abc", out, 4), 3);
  EXPECT_EQ(Utf8ToUtf16("abcd", out, 4), -1);
  // Two ASCII units and a surrogate pair need 4 plus the terminator, 5 in all, so the whole call
  // fails instead of keeping the first units; with one ASCII unit the same pair fits in 4.
  EXPECT_EQ(Utf8ToUtf16("ab\xF0\x9F\x98\x80", out, 4), -1);
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80", out, 4), 3);
  // Zero capacity cannot hold even the terminator of an empty string.
  EXPECT_EQ(Utf8ToUtf16("", out, 0), -1);
}

}  // namespace
