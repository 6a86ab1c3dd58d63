#include <gtest/gtest.h>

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

// A folder longer than the buffer cannot be the one named: the dialog shows it cut, and Unzip
// refuses it rather than unzip into a folder of another name.
TEST(ParseCommandLine, CutsAFolderLongerThanItsBufferAndRefusesIt) {
  PrepareCore();
  std::string arguments = "-AUTO " + std::string(kFolderTextSize + 40, 'f');
  ParseCommandLine(&TestRun, arguments.data());
  const std::string shown = TestRun.folder;
  EXPECT_EQ(shown, std::string(kFolderTextSize - 1, 'f'));
  EXPECT_FALSE(TakeTypedFolder(&TestRun, shown.c_str()));
}

}  // namespace
