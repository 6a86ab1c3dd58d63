// The default unzip-to folder and the folder-name rules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/default_folder.h"
#include "base/state.h"
#include "tests/host_machine/host_script.h"
#include "tests/unit/core_fixture.h"

namespace {

TEST(TrimTrailingSeparator, DropsOneBackslashUnlessItEndsARoot) {
  const struct { const char* text; const char* trimmed; } cases[] = {
      {"C:\\TEMP\\", "C:\\TEMP"},
      {"C:\\", "C:\\"},
      {"D:", "D:"},
      {"C:\\TEMP\\\\", "C:\\TEMP\\\\"},
      {"C:\\TEMP/", "C:\\TEMP/"},
      {"x\\", "x\\"},            // two bytes are too short to trim
      {"ab\\", "ab"},
      {"\\\\", "\\\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TrimTrailingSeparator(text.data());
    EXPECT_EQ(std::string(text.c_str()), c.trimmed) << "from " << c.text;
  }
}

TEST(FolderNameUnusable, SingleByteSeparatorsAreUsable) {
  EXPECT_FALSE(FolderNameUnusable(nullptr));
  EXPECT_FALSE(FolderNameUnusable(""));
  EXPECT_FALSE(FolderNameUnusable("C:\\Temp/x\\"));
  // In a single-byte code page 0x95 is a character of its own, and 0x5C after it a separator.
  EXPECT_FALSE(FolderNameUnusable("C:\\\x95\x5C"));
}

// Only the ANSI route of Windows 9x has double-byte characters; on NT the texts are UTF-8.
TEST(FolderNameUnusable, DoubleByteCharactersWithSeparatorBytesAreRefused) {
  HostSetCodePage(932);
  Process.wideFiles = true;
  EXPECT_FALSE(FolderNameUnusable("C:\\\x95\x5C"));
  Process.wideFiles = false;
  const struct { const char* text; bool unusable; } cases[] = {
      {"C:\\\x95\x5C", true},              // a trail byte of 0x5C
      {"C:\\\x95\x5C\\x", true},
      {"C:\\\x81\x2F", true},              // a trail byte of 0x2F
      {"C:\\\x82\xA0\\x/y", false},        // the only separators are single-byte characters
      {"C:\\x\x95", false},                // a lead byte at the end has no trail byte
  };
  for (const auto& c : cases) EXPECT_EQ(FolderNameUnusable(c.text), c.unusable) << c.text;
  HostSetCodePage(1252);
  Process.wideFiles = true;
}

// Sets TMP and TEMP for one test and puts them back afterwards; null unsets.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    for (int i = 0; i < 2; ++i) {
      const char* value = getenv(kNames[i]);
      saved_[i] = value != nullptr ? value : "";
      wasSet_[i] = value != nullptr;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) Set(kNames[i], wasSet_[i] ? saved_[i].c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  static constexpr const char* kNames[2] = {"TMP", "TEMP"};
  std::string saved_[2];
  bool wasSet_[2];
};

TEST_F(Environment, DefaultFolderTakesTheFirstUsableVariable) {
  const std::string longest(kFolderTextSize - 1, 'x');
  const std::string tooLong(kFolderTextSize, 'x');
  const struct { const char* tmp; const char* temp; std::string expected; } cases[] = {
      {"C:\\TEMP\\", "D:\\other", "C:\\TEMP"},
      {"C:\\", nullptr, "C:\\"},
      {nullptr, "D:\\temp\\", "D:\\temp"},
      {"", "D:\\temp", "D:\\temp"},                       // empty: passed over
      {tooLong.c_str(), "D:\\temp", "D:\\temp"},          // does not fit: passed over
      {longest.c_str(), "D:\\temp", longest},
      {"Z:\\no\\such\\folder", nullptr, "Z:\\no\\such\\folder"},  // need not exist
  };
  for (const auto& c : cases) {
    Set("TMP", c.tmp);
    Set("TEMP", c.temp);
    char folder[kFolderTextSize] = "untouched";
    EXPECT_TRUE(DefaultFolder(folder)) << "TMP " << (c.tmp ? c.tmp : "unset");
    EXPECT_EQ(std::string(folder), c.expected) << "TMP " << (c.tmp ? c.tmp : "unset");
  }
}

TEST_F(Environment, DoubleByteNameInTmpPassesToTemp) {
  HostSetCodePage(932);
  Process.wideFiles = false;
  Set("TMP", "C:\\\x95\x5C");
  Set("TEMP", "D:\\temp");
  char folder[kFolderTextSize] = "";
  EXPECT_TRUE(DefaultFolder(folder));
  EXPECT_STREQ(folder, "D:\\temp");
  HostSetCodePage(1252);
  Process.wideFiles = true;
}

// A scratch folder standing in for a Windows folder.
class ScratchFolder : public Environment {
 protected:
  void SetUp() override {
    Environment::SetUp();
    char pattern[] = "/tmp/default_folder_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    Environment::TearDown();
    HostSetWindowsFolder(nullptr);
    std::string temp = root_ + "/TEMP";
    rmdir(temp.c_str());
    unlink(temp.c_str());
    rmdir(root_.c_str());
  }
  std::string root_;
};

TEST_F(ScratchFolder, TempSubfolderIsCreatedWhenMissing) {
  char folder[kCandidateSize];
  snprintf(folder, sizeof folder, "%s", root_.c_str());
  EXPECT_TRUE(EnsureTempSubfolder(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), root_ + "\\TEMP");
  struct stat status;
  ASSERT_EQ(stat((root_ + "/TEMP").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  // Once there, it is taken as it is.
  snprintf(folder, sizeof folder, "%s\\", root_.c_str());
  EXPECT_TRUE(EnsureTempSubfolder(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), root_ + "\\TEMP");
}

TEST_F(ScratchFolder, FileNamedTempIsNoFolder) {
  std::ofstream((root_ + "/TEMP").c_str()) << "a file";
  char folder[kCandidateSize];
  snprintf(folder, sizeof folder, "%s", root_.c_str());
  EXPECT_FALSE(EnsureTempSubfolder(folder, sizeof folder));
}

TEST_F(ScratchFolder, WindowsTempIsTheLastCandidate) {
  HostSetWindowsFolder(root_.c_str());
  Set("TMP", nullptr);
  Set("TEMP", "");
  char folder[kFolderChars + 1] = "";
  EXPECT_TRUE(DefaultFolder(folder));
  EXPECT_EQ(std::string(folder), root_ + "\\TEMP");
}

TEST_F(ScratchFolder, NoCandidateLeavesTheFolderUntouched) {
  HostSetWindowsFolder(root_.c_str());
  std::ofstream((root_ + "/TEMP").c_str()) << "a file";
  Set("TMP", nullptr);
  Set("TEMP", nullptr);
  char folder[kFolderChars + 1] = "untouched";
  EXPECT_FALSE(DefaultFolder(folder));
  EXPECT_STREQ(folder, "untouched");
}

}  // namespace
