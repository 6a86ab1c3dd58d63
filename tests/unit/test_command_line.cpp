#include <gtest/gtest.h>

#include <string>

#include "app/sfx.h"
#include "app/text.h"
#include "tests/unit/core_fixture.h"

namespace {

struct SplitCase {
  const char* commandLine;
  const char* arguments;
};

TEST(SplitCommandLine, TakesTheTextAfterTheProgramName) {
  const SplitCase cases[] = {
      {"\"C:\\Program Files\\setup.exe\" -info", " -info"},  // the blank after the quote stays
      {"setup.exe -AUTO C:\\x", "-AUTO C:\\x"},
      {"setup.exe", ""},
      {"\"setup.exe\"", ""},
      {"\"unterminated -AUTO", ""},
      {"", ""},
      {"\"\" x", " x"},
  };
  for (const SplitCase& c : cases) {
    std::string line = c.commandLine;
    EXPECT_STREQ(SplitCommandLine(line.data()), c.arguments) << "command line: " << c.commandLine;
  }
}

struct ParseCase {
  const char* arguments;
  bool autoBefore;
  bool autoAfter;
  const char* folderAfter;     // the folder from the settings block is "Header"
  const char* argumentsAfter;  // the option word is upper-cased in place
};

TEST(ParseCommandLine, ReadsAutoAndNoAutoWithTheirFolder) {
  const ParseCase cases[] = {
      {"/auto", false, true, "Header", "/AUTO"},
      {"-Auto", false, true, "Header", "-AUTO"},
      {"-noauto", true, false, "Header", "-NOAUTO"},
      {"-AUTO C:\\My Files", false, true, "C:\\My Files", "-AUTO C:\\My Files"},
      {"-AUTO \"C:\\folder with blanks\" more", false, true, "C:\\folder with blanks", nullptr},
      {"-AUTO \"C:\\unclosed", false, true, "C:\\unclosed", nullptr},
      {"-AUTOMATIC", false, true, "MATIC", "-AUTOMATIC"},
      {"-automatic", false, true, "MATIC", "-AUTOMATIC"},
      {"-x -AUTO", false, false, "Header", nullptr},
      {"-AUTO   ", false, true, "Header", nullptr},
      {" -AUTO", false, true, "Header", nullptr},
      {"-AUT", false, false, "Header", "-AUT"},
      {"-nOaUtO x", true, false, "Header", "-NOAUTO x"},
      {"no option at all", true, true, "Header", "no option at all"},
      {"-setup", true, true, "Header", "-SETUP"},
  };
  PrepareCore();
  for (const ParseCase& c : cases) {
    std::string arguments = c.arguments;
    AutoUnzip = c.autoBefore;
    TextCopy(UnzipToFolder, "Header", sizeof UnzipToFolder);
    ParseCommandLine(arguments.data());
    EXPECT_EQ(AutoUnzip, c.autoAfter) << "arguments: " << c.arguments;
    EXPECT_STREQ(UnzipToFolder, c.folderAfter) << "arguments: " << c.arguments;
    if (c.argumentsAfter != nullptr) {
      EXPECT_EQ(arguments, c.argumentsAfter);
    }
  }
}

TEST(ParseCommandLine, CutsAFolderLongerThanItsBuffer) {
  PrepareCore();
  std::string arguments = "-AUTO " + std::string(300, 'f');
  ParseCommandLine(arguments.data());
  EXPECT_EQ(std::string(UnzipToFolder), std::string(kFolderChars, 'f'));
}

}  // namespace
