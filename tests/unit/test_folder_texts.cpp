// Which folder texts name environment variables. Only the image's default folder and the AUTO
// folder are expanded; a folder the user typed, the current folder, the system's temporary
// folder and one the self-extractor made are taken as they stand, since a real folder's name
// may hold two '%'. A text that cannot be expanded is refused at Unzip, as an unusable folder,
// until the user changes it.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/installer.h"
#include "app/startup.h"
#include "app/unzip_folder.h"
#include "base/messages.h"
#include "base/state.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

// What proposes the folder after start-up has read the image's text.
enum Way {
  kImageText,   // nothing more: the image's text stands
  kAutoFolder,  // the command line, `input` being its argument text
  kTyped,       // the user types `input` in the field and presses Unzip
  kCurrent,     // the image says "." and `input` is the current folder
  kSystemTemp,  // the image names none and TMP is `input`
  kMadeTemp,    // temporary mode: a folder made under `input`
};

struct FolderCase {
  const char* what;
  const char* image;    // the image's default folder text
  Way way;
  const char* input;    // "@" stands for the test's own scratch folder
  const char* folder;   // the folder proposed; with a final '*', its start
  bool unzips;          // whether Unzip takes the folder the dialog shows (or the typed one)
};

const FolderCase kCases[] = {
    {"image text with a set variable", "%SFX_TEST_BASE%\\App", kImageText, "", "C:\\Base\\App",
     true},
    {"image text with an unset variable", "%SFX_TEST_UNSET%\\App", kImageText, "",
     "%SFX_TEST_UNSET%\\App", false},
    {"image text with one set and one unset variable, kept whole",
     "%SFX_TEST_BASE%\\%SFX_TEST_UNSET%", kImageText, "", "%SFX_TEST_BASE%\\%SFX_TEST_UNSET%",
     false},
    {"image text with one '%'", "C:\\100% sure", kImageText, "", "C:\\100% sure", true},
    {"AUTO folder with a set variable, quoted", "C:\\Image", kAutoFolder,
     "-AUTO \"%SFX_TEST_BASE%\\Target\" more", "C:\\Base\\Target", true},
    {"AUTO folder with an unset variable", "C:\\Image", kAutoFolder, "-AUTO %SFX_TEST_UNSET%\\T",
     "%SFX_TEST_UNSET%\\T", false},
    {"AUTO folder in place of an image text that failed", "%SFX_TEST_UNSET%", kAutoFolder,
     "-AUTO C:\\Target", "C:\\Target", true},
    {"AUTO without a folder keeps the image text that failed", "%SFX_TEST_UNSET%", kAutoFolder,
     "-AUTO", "%SFX_TEST_UNSET%", false},
    {"typed text with a set variable's name", "C:\\Image", kTyped, "C:\\Work\\%SFX_TEST_BASE%",
     "C:\\Work\\%SFX_TEST_BASE%", true},
    {"typed text with an unset variable's name", "C:\\Image", kTyped, "C:\\Work\\%SFX_TEST_UNSET%",
     "C:\\Work\\%SFX_TEST_UNSET%", true},
    {"typed text over an image text that failed", "%SFX_TEST_UNSET%", kTyped, "C:\\Other",
     "C:\\Other", true},
    {"the current folder for '.'", ".", kCurrent, "@/in%SFX_TEST_BASE%", "@/in%SFX_TEST_BASE%",
     true},
    {"the system's temporary folder", "", kSystemTemp, "@/tmp%SFX_TEST_BASE%",
     "@/tmp%SFX_TEST_BASE%", true},
    {"the folder temporary mode makes", "C:\\Image", kMadeTemp, "@/made%SFX_TEST_BASE%",
     "@/made%SFX_TEST_BASE%/tnx*", true},
};

class FolderTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    char* real = realpath(dir_.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    scratch_ = real;
    free(real);
    ASSERT_NE(getcwd(startFolder_, sizeof startFolder_), nullptr);
    Keep("TMP", &tmp_);
    Keep("TMPDIR", &tmpDir_);
    setenv("SFX_TEST_BASE", "C:\\Base", 1);
    unsetenv("SFX_TEST_UNSET");
  }

  void TearDown() override {
    RemoveTemporaryFolder();
    EXPECT_EQ(chdir(startFolder_), 0);
    Restore("TMP", tmp_);
    Restore("TMPDIR", tmpDir_);
    unsetenv("SFX_TEST_BASE");
    ReleaseStartupState();
    PrepareCore();   // leave the state other tests expect
  }

  // Start-up allocates the run's memory and unpacks the message table itself.
  static void ReleaseStartupState() {
    ReleaseRun(&TestRun);
    MessageTable = nullptr;
  }

  // Runs start-up over an image whose default folder is `folder`.
  void Start(const std::string& folder) {
    LoadImage(MakeImage(BuildZip({ZipEntry{"a.txt", "alpha"}}), folder), dir_ / "setup.exe");
    ReleaseStartupState();
    ASSERT_EQ(CatchUnwind([] { InitImage(&TestRun); }), 0);
  }

  std::string InScratch(const std::string& text) const {
    return text.rfind('@', 0) == 0 ? scratch_ + text.substr(1) : text;
  }

  static void Keep(const char* name, std::string* value) {
    const char* set = getenv(name);
    *value = set != nullptr ? "=" + std::string(set) : "";
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str() + 1, 1);
  }

  TempFolder dir_;
  std::string scratch_, tmp_, tmpDir_;
  char startFolder_[PATH_MAX];
};

TEST_F(FolderTexts, OnlyTheImageAndAutoFoldersAreExpanded) {
  for (const FolderCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Start(c.image);
    const std::string input = InScratch(c.input);
    bool unzips;
    if (c.way == kTyped) {
      unzips = TakeTypedFolder(&TestRun, input.c_str());
    } else {
      if (c.way == kAutoFolder) {
        std::string arguments = input;
        ParseCommandLine(&TestRun, arguments.data());
      } else if (c.way == kCurrent) {
        ASSERT_EQ(mkdir(input.c_str(), 0700), 0);
        ASSERT_EQ(chdir(input.c_str()), 0);
      } else if (c.way == kSystemTemp) {
        setenv("TMP", input.c_str(), 1);
      } else if (c.way == kMadeTemp) {
        ASSERT_EQ(mkdir(input.c_str(), 0700), 0);
        setenv("TMPDIR", input.c_str(), 1);
        ASSERT_EQ(CatchUnwind([] { EnterTemporaryFolder(&TestRun); }), 0);
      }
      // What the dialog shows, and then its Unzip with the field unchanged.
      CompleteUnzipFolder(&TestRun);
      const std::string shown = TestRun.folder;
      unzips = TakeTypedFolder(&TestRun, shown.c_str());
    }
    const std::string expected = InScratch(c.folder);
    if (expected.back() == '*') {
      EXPECT_EQ(std::string(TestRun.folder).rfind(expected.substr(0, expected.size() - 1), 0), 0u)
          << TestRun.folder;
    } else {
      EXPECT_STREQ(TestRun.folder, expected.c_str());
    }
    EXPECT_EQ(unzips, c.unzips);
    EXPECT_TRUE(HostBoxes().empty()) << HostBoxes().front().text;
    RemoveTemporaryFolder();
    ASSERT_EQ(chdir(startFolder_), 0);
  }
}

TEST_F(FolderTexts, AFolderThatFailedIsRefusedUntilTheUserChangesIt) {
  Start("%SFX_TEST_UNSET%\\App");
  // The unattended run's Unzip and every later one with the field as shown.
  EXPECT_FALSE(TakeTypedFolder(&TestRun, "%SFX_TEST_UNSET%\\App"));
  EXPECT_FALSE(TakeTypedFolder(&TestRun, "%SFX_TEST_UNSET%\\App"));
  EXPECT_TRUE(TakeTypedFolder(&TestRun, "C:\\Other"));
  EXPECT_STREQ(TestRun.folder, "C:\\Other");
  // Typed by the user, the same text is a folder name like any other.
  EXPECT_TRUE(TakeTypedFolder(&TestRun, "%SFX_TEST_UNSET%\\App"));
  EXPECT_STREQ(TestRun.folder, "%SFX_TEST_UNSET%\\App");
}

}  // namespace
