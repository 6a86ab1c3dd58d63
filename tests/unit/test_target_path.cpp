// Target paths, folder creation and the overwrite question, on drive C: mapped to a folder.
#include <gtest/gtest.h>

#include <string>

#include "app/unzip_folder.h"
#include "base/interface.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

class TargetPath : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    HostMapDrive('C', temp.path());
    Process.mainWindow = nullptr;
    TestRun.overwrite = false;
    TestRun.provenDrive = 0;   // as a run starts
  }
  void TearDown() override { TestRun.folder[0] = 0; }

  // As the walker leaves an entry: its name read, whole, with the length the header gave.
  static void SetEntry(const std::string& folder, const std::string& name) {
    SetUnzipFolder(&TestRun, folder.c_str());
    TestRun.header.nameLength = uint16_t(name.size());
    TextCopy(TestRun.storedName, name.c_str(), kTargetPathChars + 1);
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const HostBox& box : HostBoxes()) texts.push_back(box.text);
    return texts;
  }

  TempFolder temp;
};

TEST(BaseName, IsTheTextAfterTheLastSeparator) {
  struct Case {
    const char* text;
    size_t offset;
  } cases[] = {
      {"a\\b\\c.txt", 4}, {"c.txt", 0}, {"/a/b", 3}, {"dir/", 4}, {"", 0},
      {"\\name", 0},   // a separator in the first place is never found
      {"a/b\\c", 4},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(BaseName(&text[0]), &text[0] + c.offset) << c.text;
    EXPECT_EQ(BaseName(static_cast<const char*>(text.c_str())), text.c_str() + c.offset) << c.text;
  }
}

TEST(AppendSeparator, AddsOneBackslashUnlessThereIsOne) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {{"", "\\"}, {"C:\\Out", "C:\\Out\\"}, {"C:\\Out\\", "C:\\Out\\"}, {"a/", "a/"}};
  for (const Case& c : cases) {
    char text[16];
    TextCopy(text, c.text, sizeof text);
    AppendSeparator(text, sizeof text);
    EXPECT_STREQ(text, c.result) << c.text;
  }
  char full[4] = "abc";
  AppendSeparator(full, sizeof full);   // no room: the text stays whole and terminated
  EXPECT_STREQ(full, "abc");
}

TEST_F(TargetPath, JoinsTheNameUnderTheFolder) {
  struct Case {
    std::string folder, name, target;
  } cases[] = {
      {"C:\\Out", "src/main.c", "C:\\Out\\src\\main.c"},
      {"C:\\Out\\", "/readme.txt", "C:\\Out\\readme.txt"},
      {"C:/Out/", "a/b", "C:\\Out\\a\\b"},
      {"", "a/b", "a\\b"},
      {"C:\\" + std::string(257, 'f'), std::string(763, 'n'),
       "C:\\" + std::string(257, 'f') + "\\" + std::string(763, 'n')},   // 1,024 characters
      // Empty components and a single leading separator are dropped, for files and folders.
      {"C:\\Out", "a//b.txt", "C:\\Out\\a\\b.txt"},
      {"C:\\Out", "a//b/", "C:\\Out\\a\\b\\"},
      {"C:\\Out", "/docs/", "C:\\Out\\docs\\"},
      {"C:\\Out", "\\x\\/y//\\", "C:\\Out\\x\\y\\"},
      {"C:\\Out\\\\", "x", "C:\\Out\\x"},
      {"\\", "/x//y", "\\x\\y"},
      {"\\\\server\\share", "a//b", "\\\\server\\share\\a\\b"},   // the UNC start stays
      {"", "a//b/", "a\\b\\"},
  };
  for (const Case& c : cases) {
    SetEntry(c.folder, c.name);
    MakeTargetPath(&TestRun);
    EXPECT_EQ(std::string(TestRun.targetPath), c.target) << c.folder << " + " << c.name;
  }
}

// One character more than the longest target path: refused, where a path cut short would name
// another file.
// The longest folder and the longest stored name, every byte of it a character of the code
// page, make a path: every name the builder accepts extracts into any folder.
TEST_F(TargetPath, TheLongestFolderHoldsTheLongestName) {
  const std::string folder = "C:\\" + std::string(kFolderTextSize - 4, 'f');
  SetEntry(folder, std::string(kMaxEntryName, '\xE9'));
  EXPECT_EQ(CatchUnwind([] { MakeTargetPath(&TestRun); }), 0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(std::string(TestRun.targetPath), folder + "\\" + AsCoreText(std::string(kMaxEntryName, '\xE9')));
}

TEST_F(TargetPath, CreatesTheFoldersAlongThePath) {
  SetEntry("C:\\Out", "src/deep/main.c");
  MakeTargetPath(&TestRun);
  EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), 0);
  EXPECT_EQ(ReadTree(temp.path()), (std::map<std::string, std::string>{{"Out/", ""}, {"Out/src/", ""}, {"Out/src/deep/", ""}}));

  SetEntry("C:\\Out", "docs/img/");   // a folder entry: its last folder too
  MakeTargetPath(&TestRun);
  EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), 0);
  EXPECT_TRUE(PathPresent(temp / "Out/docs/img"));
  EXPECT_TRUE(HostBoxes().empty());
}

TEST_F(TargetPath, AnUnusableDriveIsNamedByItsLetter) {
  struct Case {
    char letter;
    unsigned type;   // 0: not mapped
    bool valid;
  } cases[] = {{'Q', 0, false}, {'D', 1, false}, {'E', 2, true}, {'F', 3, true}};
  for (const Case& c : cases) {
    HostResetScript();
    if (c.type != 0) HostMapDrive(c.letter, temp.path(), c.type);
    std::string folder = std::string(1, c.letter) + ":\\x";
    SetEntry(folder, "a.txt");
    MakeTargetPath(&TestRun);
    EXPECT_EQ(DriveIsValid(&TestRun, TestRun.targetPath), c.valid) << c.letter;
    EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), c.valid ? 0 : 2) << c.letter;
    if (!c.valid) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("Drive ") + c.letter +
                                                    " is not a valid drive, unzip operation cancelled."});
    }
  }
}

// A drive is asked about once in a run: once a folder is made on it, a drive that no longer
// answers as usable (here remapped as type 1) does not stop the next folder.
TEST_F(TargetPath, ADriveFoundUsableIsNotAskedAgainInTheRun) {
  HostMapDrive('E', temp.path(), 3);
  SetEntry("E:\\first", "a.txt");
  MakeTargetPath(&TestRun);
  EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), 0);
  HostMapDrive('E', temp.path(), 1);
  SetEntry("E:\\second", "b.txt");
  MakeTargetPath(&TestRun);
  EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), 0);
  EXPECT_TRUE(PathPresent(temp / "second"));
  EXPECT_TRUE(HostBoxes().empty());
}

// Server and share of a UNC path are never tested or created: the first folder tried is the
// one after them, and here it cannot be made.
TEST_F(TargetPath, CreationStartsAfterAUncShare) {
  SetEntry("\\\\nohost\\share\\dest", "x/");
  MakeTargetPath(&TestRun);
  EXPECT_EQ(CatchUnwind([] { CreateFolders(&TestRun); }), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not create \"\\\\nohost\\share\\dest\" - unzip operation cancelled."});
}

bool confirmed;

TEST_F(TargetPath, OverwriteQuestion) {
  WriteFileBytes(temp / "Out/old.txt", "old");
  struct Case {
    bool overwrite;
    const char* name;
    int answer;   // 0: no box expected
    int unwind;
    bool extract;
  } cases[] = {
      {true, "old.txt", 0, 0, true},   {false, "new.txt", 0, 0, true},
      {false, "old.txt", IDYES, 0, true}, {false, "old.txt", IDNO, 0, false},
      {false, "old.txt", IDCANCEL, 1, false}, {false, "old.txt", IDOK, 0, false},
      // A wildcard matches no file: old.txt is not the file asked about.
      {false, "ol?.txt", 0, 0, true}, {false, "*.txt", 0, 0, true},
  };
  void* const window = reinterpret_cast<void*>(0x1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " answer " << c.answer);
    HostResetScript();
    HostMapDrive('C', temp.path());
    Process.mainWindow = window;
    HostShowMeter(true);
    TestRun.bytesDone = 50;
    Config.totalSize = 200;
    TestRun.overwrite = c.overwrite;
    SetEntry("C:\\Out", c.name);
    MakeTargetPath(&TestRun);
    if (c.answer != 0) HostQueueAnswer(c.answer);
    confirmed = !c.extract;
    EXPECT_EQ(CatchUnwind([] { confirmed = ConfirmOverwrite(&TestRun); }), c.unwind);
    if (c.unwind == 0) {
      EXPECT_EQ(confirmed, c.extract);
    }
    if (c.answer == 0) {
      EXPECT_TRUE(HostBoxes().empty());
      EXPECT_TRUE(HostMeterRefreshes().empty());
      continue;
    }
    ASSERT_EQ(HostBoxes().size(), 1u);
    const HostBox& box = HostBoxes()[0];
    EXPECT_EQ(box.text, std::string("File C:\\Out\\") + c.name + " already exists.  Overwrite file?");
    EXPECT_EQ(box.caption, "Tarnix Self-Extractor");
    EXPECT_EQ(box.style, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(HostMeterRefreshes(), std::vector<unsigned>{25});
  }
  Process.mainWindow = nullptr;
  EXPECT_EQ(ReadFileBytes(temp / "Out/old.txt"), "old");
}

}  // namespace
