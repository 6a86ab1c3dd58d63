#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "app/startup.h"
#include "app/unzip_folder.h"
#include "base/state.h"
#include "base/text.h"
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

const ParseCase kParseCases[] = {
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

TEST(ParseCommandLine, ReadsAutoAndNoAutoWithTheirFolder) {
  PrepareCore();
  for (const ParseCase& c : kParseCases) {
    std::string arguments = c.arguments;
    Process.autoUnzip = c.autoBefore;
    SetUnzipFolder(&TestRun, "Header");
    ParseCommandLine(&TestRun, arguments.data());
    EXPECT_EQ(Process.autoUnzip, c.autoAfter) << "arguments: " << c.arguments;
    EXPECT_STREQ(TestRun.folder, c.folderAfter) << "arguments: " << c.arguments;
    if (c.argumentsAfter != nullptr) {
      EXPECT_EQ(arguments, c.argumentsAfter);
    }
  }
}

// Start-up decides before the image is read whether the run is unattended, with the image's
// flag standing in until the command line is read; ParseCommandLine must agree.
TEST(AsksAutoUnzip, MakesParseCommandLinesChoiceWithoutChangingTheText) {
  PrepareCore();
  const uint32_t flags = Config.flags;
  for (const ParseCase& c : kParseCases) {
    std::string arguments = c.arguments;
    Config.flags = c.autoBefore ? uint32_t(SFX_AUTO_UNZIP) : 0u;
    EXPECT_EQ(AsksAutoUnzip(arguments.data()), c.autoAfter) << "arguments: " << c.arguments;
    EXPECT_EQ(arguments, c.arguments);
  }
  Config.flags = flags;
}

TEST(ParseCommandLine, CutsAFolderLongerThanItsBuffer) {
  PrepareCore();
  std::string arguments = "-AUTO " + std::string(300, 'f');
  ParseCommandLine(&TestRun, arguments.data());
  EXPECT_EQ(std::string(TestRun.folder), std::string(kFolderChars, 'f'));
}

// A folder text may name environment variables, as the default folder and the AUTO folder do;
// one that cannot be expanded is kept as given and reported, for the Unzip check to refuse.
TEST(SetUnzipFolder, ExpandsEnvironmentVariables) {
  PrepareCore();
  setenv("SFX_TEST_BASE", "C:\\Base", 1);
  unsetenv("SFX_TEST_UNSET");
  struct Case {
    const char* text;
    bool expanded;
    const char* folder;
  };
  const Case cases[] = {
      {"%SFX_TEST_BASE%\\App", true, "C:\\Base\\App"},
      {"%SFX_TEST_UNSET%\\App", false, "%SFX_TEST_UNSET%\\App"},
      {"C:\\100% sure", true, "C:\\100% sure"},
      {"C:\\Plain", true, "C:\\Plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetUnzipFolder(&TestRun, c.text), c.expanded) << c.text;
    EXPECT_STREQ(TestRun.folder, c.folder) << c.text;
  }
  std::string arguments = "-AUTO \"%SFX_TEST_BASE%\\Target\" more";
  ParseCommandLine(&TestRun, arguments.data());
  EXPECT_STREQ(TestRun.folder, "C:\\Base\\Target");
  unsetenv("SFX_TEST_BASE");
}

}  // namespace
