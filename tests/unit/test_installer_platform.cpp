// The host's side of what an installer does after extraction: folder texts with environment
// variables, a temporary folder of its own, and removing a tree without following links.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/host_machine/host_script.h"

namespace {

// lstat reports a symbolic link itself rather than its target, so a link left behind counts as
// existing even if what it points to is gone.
bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// mkdtemp overwrites the six X characters inside pattern with a unique suffix and creates that
// folder for the owner only; on failure the empty string is returned, which the fixture asserts
// against.
std::string MakeScratchFolder(const char* name) {
  std::string pattern = ::testing::TempDir() + name + "_XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TEST(ExpandFolderText, FollowsTheSystemsRulesAndRefusesVariablesLeft) {
  // The third argument 1 overwrites any value already in the environment. Unsetting SFX_TEST_UNSET
  // makes sure the refusal cases really meet a missing variable.
  setenv("SFX_TEST_DIR", "C:\\Temp", 1);
  setenv("SFX_TEST_EMPTY", "", 1);
  unsetenv("SFX_TEST_UNSET");
  // size is the byte count handed to the function, which may be less than the real 260-byte
  // buffer. expected is only read when the call is meant to succeed.
  const struct {
    const char* text;
    unsigned size;
    bool expands;
    const char* expected;
  } cases[] = {
      {"C:\\Program Files\\App", 260, true, "C:\\Program Files\\App"},
      {"%SFX_TEST_DIR%\\App", 260, true, "C:\\Temp\\App"},
      {"%SFX_TEST_DIR%%SFX_TEST_DIR%", 260, true, "C:\\TempC:\\Temp"},
      {"x%SFX_TEST_EMPTY%y", 260, true, "xy"},
      {"C:\\100%", 260, true, "C:\\100%"},                      // one '%' is a character
      {"%SFX_TEST_DIR%\\50%", 260, true, "C:\\Temp\\50%"},
      {"%SFX_TEST_UNSET%\\App", 260, false, nullptr},
      {"%SFX_TEST_DIR%\\%SFX_TEST_UNSET%", 260, false, nullptr},
      {"C:\\%%\\App", 260, false, nullptr},                    // "%%" names no variable
      {"%sfx_test_dir%", 260, false, nullptr},                 // the host's names have a case
      {"%SFX_TEST_DIR%", 8, true, "C:\\Temp"},                 // seven characters and the NUL
      {"%SFX_TEST_DIR%", 7, false, nullptr},
      {"C:\\Temp", 7, false, nullptr},
  };
  for (const auto& c : cases) {
    char to[260] = "unchanged";
    bool expands = SysExpandFolderText(c.text, to, c.size);
    EXPECT_EQ(expands, c.expands) << c.text << " in " << c.size << " bytes";
    // The output is only compared when both the call and the case agree on success, so a wrong
    // verdict is reported once rather than twice.
    if (expands && c.expands) {
      EXPECT_STREQ(to, c.expected) << c.text;
    }
  }
  // Restores the environment so later tests in the same process never see these names.
  unsetenv("SFX_TEST_DIR");
  unsetenv("SFX_TEST_EMPTY");
}

// Each test points TMPDIR at a fresh scratch folder, so every folder SysCreateTempFolder makes
// lands where it can be counted and removed. hadTemp_ separates an unset TMPDIR from an empty one,
// so TearDown puts back exactly what was there.
class TemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    oldTemp_ = old != nullptr ? old : "";
    hadTemp_ = old != nullptr;
    base_ = MakeScratchFolder("temporary_folder");
    ASSERT_FALSE(base_.empty());
    setenv("TMPDIR", base_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTemp_) setenv("TMPDIR", oldTemp_.c_str(), 1);
    else unsetenv("TMPDIR");
    char folder[260];
    snprintf(folder, sizeof folder, "%s", base_.c_str());
    // Removes the whole scratch folder, including anything a test created in it.
    SysRemoveTree(folder);
  }
  std::string base_, oldTemp_;
  bool hadTemp_ = false;
};

TEST_F(TemporaryFolder, IsNewEmptyAndPrivateEachTime) {
  char first[260], second[260];
  ASSERT_TRUE(SysCreateTempFolder(first, sizeof first));
  ASSERT_TRUE(SysCreateTempFolder(second, sizeof second));
  EXPECT_NE(std::string(first), std::string(second));
  for (const char* folder : {first, second}) {
    // rfind with start position 0 can only match at the beginning, so comparing to 0 is a
    // starts-with test.
    EXPECT_EQ(std::string(folder).rfind(base_ + "/", 0), 0u) << folder << " is not under $TMPDIR";
    struct stat status;
    ASSERT_EQ(stat(folder, &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // Masking with 0777 keeps just the permission bits; 0700 leaves others and the group with
    // nothing.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << folder << " is open to others";
    // A folder's link count is its entry in the parent plus its own "."; each subfolder adds one
    // through its "..".
    EXPECT_EQ(status.st_nlink, 2u) << folder << " is not empty";
  }
}

// Eight bytes cannot hold the scratch path plus any name, so the call must fail.
TEST_F(TemporaryFolder, RefusesWhenThePathDoesNotFit) {
  char path[8];
  EXPECT_FALSE(SysCreateTempFolder(path, sizeof path));
  // and leaves nothing behind under $TMPDIR
  struct stat status;
  ASSERT_EQ(stat(base_.c_str(), &status), 0);
  // A count of 2 on the scratch folder shows no folder was created inside it before the refusal.
  EXPECT_EQ(status.st_nlink, 2u);
}

TEST_F(TemporaryFolder, RemovingATreeDeletesLinksButNotWhatTheyPointTo) {
  std::string outside = base_ + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  // The temporary stream writes and closes at the end of the statement, so the file is complete
  // before the tree is built.
  std::ofstream(outside + "/keep.txt") << "kept";
  char tree[260];
  ASSERT_TRUE(SysCreateTempFolder(tree, sizeof tree));
  std::string root = tree;
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/sub/deeper").c_str(), 0700), 0);
  std::ofstream(root + "/setup.exe") << "program";
  std::ofstream(root + "/sub/deeper/data.bin") << "data";
  // One link points at a folder and one at a file, both outside the tree, covering both kinds a
  // removal might follow.
  ASSERT_EQ(symlink(outside.c_str(), (root + "/sub/folder_link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (root + "/file_link").c_str()), 0);

  SysRemoveTree(tree);

  EXPECT_FALSE(Exists(root)) << "the tree is still there";
  EXPECT_TRUE(Exists(outside + "/keep.txt")) << "a link was followed out of the tree";
}

TEST(ProgramRuns, TheHostStartsNothingAndRecordsWhatWasAsked) {
  HostResetMachine();
  unsigned exitCode = 99;
  // With no scripted program after a reset, the run fails, yet it is still recorded, as the count
  // of two below shows.
  EXPECT_FALSE(SysRunProgram("setup.exe /quiet", "/tmp/x", true, &exitCode));
  EXPECT_EQ(exitCode, 2u);   // the reason, as the system gives it for a file not found
  // Scripts the next run to succeed with exit code 42.
  HostScriptProgram(true, 42);
  EXPECT_TRUE(SysRunProgram("bin\\install.cmd", "/tmp/y", false, &exitCode));
  EXPECT_EQ(exitCode, 42u);
  auto runs = HostTakeProgramRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].commandLine, "setup.exe /quiet");
  EXPECT_EQ(runs[0].folder, "/tmp/x");
  EXPECT_TRUE(runs[0].waitForAll);
  EXPECT_EQ(runs[1].commandLine, "bin\\install.cmd");
  EXPECT_FALSE(runs[1].waitForAll);
  // A reset also clears the recorded runs.
  HostResetMachine();
  EXPECT_TRUE(HostTakeProgramRuns().empty());
}

}  // namespace
