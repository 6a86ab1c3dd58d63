// Disks of a spanned set, in drive A: mapped to a folder whose contents and label a test swaps
// while a prompt waits, as a user swaps disks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/interface.h"
#include "base/state.h"
#include "base/text.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

const char kInsertDisk2[] = "Please insert disk 2 in drive A:.";
const char kBadDisk2[] =
    "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number 2.";
const char kHeaderCorrupt[] =
    "Tarnix Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

class Spanned : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    Process.mainWindow = nullptr;
    TextCopy(Process.selfPath, "A:\\SETUP.EXE", sizeof Process.selfPath);
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    TestRun.currentDisk = 1;
  }
  void TearDown() override {
    TestRun.spanned = TestRun.spannedExe = false;
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
  }

  // Puts disk `number` in drive A:, holding `files` (name to contents).
  void InsertDisk(int number, const std::map<std::string, std::string>& files) {
    std::string folder = temp / ("disk" + std::to_string(number));
    for (const auto& file : files) WriteFileBytes(folder + "/" + file.first, file.second);
    HostMapDrive('A', folder, 2);
    char label[16];
    snprintf(label, sizeof label, "PKBACK# %03d", number);
    HostSetVolumeLabel('A', label);
  }

  static std::string ReadArchiveFile() {
    char bytes[64];
    long got = SysRead(TestRun.archiveFile, bytes, sizeof bytes);
    return got > 0 ? std::string(bytes, size_t(got)) : "";
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const HostBox& box : HostBoxes()) texts.push_back(box.text);
    return texts;
  }

  TempFolder temp;
};

TEST_F(Spanned, ReadsTheDiskNumberFromTheLabel) {
  struct Case {
    const char* label;   // null: no label can be read
    int number;
  } cases[] = {
      {"PKBACK# 001", 1},   {"PKBACK#.002", 2},    {"PKBACK# 12X", 12},   {"PKBACK# x7", 7},
      {"PKBACK# 70000", 4464},   // 16 bits: larger numbers wrap
      {"PKBACK#003", -1},   {"pkback# 001", -1},   {"PKBACK# ", -1},      {"PKBACK", -1},
      {"", -1},             {nullptr, -1},
  };
  HostMapDrive('A', temp.path(), 2);
  for (const Case& c : cases) {
    HostSetVolumeLabel('A', c.label);
    EXPECT_EQ(ReadVolumeNumber("A:\\"), c.number) << (c.label ? c.label : "no label");
  }
  EXPECT_EQ(ReadVolumeNumber("B:\\"), -1);   // no such drive
}

TEST_F(Spanned, TheRightDiskIsOpenedWithoutAQuestion) {
  InsertDisk(1, {{"SETUP.ZIP", "zip file"}, {"SETUP.EXE", "exe file"}});
  SelectDisk(&TestRun, 1, false);
  EXPECT_EQ(ReadArchiveFile(), "zip file");
  SelectDisk(&TestRun, 1, true);
  EXPECT_EQ(ReadArchiveFile(), "exe file");
  EXPECT_EQ(TestRun.currentDisk, 1);
  EXPECT_TRUE(HostBoxes().empty());
}

TEST_F(Spanned, AnotherDiskIsAskedFor) {
  InsertDisk(3, {{"SETUP.ZIP", "disk 3"}});
  static int diskDuringQuestion;
  HostQueueAnswer(IDOK, [this] {
    diskDuringQuestion = TestRun.currentDisk;
    InsertDisk(2, {{"SETUP.ZIP", "disk 2"}});
  });
  EXPECT_EQ(CatchUnwind([] { SelectDisk(&TestRun, 2, false); }), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInsertDisk2});
  EXPECT_EQ(HostBoxes()[0].style, unsigned(MB_OKCANCEL));
  EXPECT_EQ(diskDuringQuestion, 3);
  EXPECT_EQ(TestRun.currentDisk, 2);
  EXPECT_EQ(ReadArchiveFile(), "disk 2");

  HostResetScript();
  InsertDisk(3, {});
  HostQueueAnswer(IDCANCEL);
  EXPECT_EQ(CatchUnwind([] { SelectDisk(&TestRun, 2, false); }), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInsertDisk2});
  EXPECT_EQ(TestRun.archiveFile, 0);
}

TEST_F(Spanned, AnUnlabelledDrive) {
  struct Case {
    int answer;
    bool insertOnRetry;
    int unwind;
    std::vector<std::string> boxes;
  } cases[] = {
      {IDABORT, false, 2, {kBadDisk2}},
      {IDRETRY, true, 0, {kBadDisk2}},
      {IDIGNORE, false, 2, {kBadDisk2, kHeaderCorrupt}},   // taken on trust; no file to open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HostResetScript();
    HostMapDrive('A', temp / "empty", 2);
    HostQueueAnswer(c.answer, [this, &c] {
      if (c.insertOnRetry) InsertDisk(2, {{"SETUP.ZIP", "disk 2"}});
    });
    EXPECT_EQ(CatchUnwind([] { SelectDisk(&TestRun, 2, false); }), c.unwind);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(HostBoxes()[0].style, unsigned(MB_ABORTRETRYIGNORE | MB_ICONQUESTION));
    EXPECT_EQ(TestRun.archiveFile != 0, c.unwind == 0);
  }
}

TEST_F(Spanned, AProgramStartedWithoutADriveLetterFindsNoLabel) {
  TextCopy(Process.selfPath, (temp / "setup.exe").c_str(), sizeof Process.selfPath);
  HostQueueAnswer(IDRETRY);
  HostQueueAnswer(IDABORT);
  EXPECT_EQ(CatchUnwind([] { SelectDisk(&TestRun, 1, true); }), 2);
  EXPECT_EQ(BoxTexts().size(), 2u);
}

// A whole run over two disks: the first disk's file ends inside an entry's data or between
// two records, and the walk ends at the central directory on the last disk.
TEST_F(Spanned, ARunGoesOnOnTheNextDisk) {
  ZipEntry packed{"dir/b.txt", PseudoRandomBytes(3000, 5) + std::string(6000, 'b')};
  packed.method = 8;
  const std::vector<ZipEntry> entries = {{"a.txt", std::string(3000, 'a')}, packed, {"c.txt", "end"}};
  const std::string zip = BuildZip(entries);
  const std::map<std::string, std::string> tree = {
      {"a.txt", entries[0].data}, {"dir/", ""}, {"dir/b.txt", packed.data}, {"c.txt", "end"}};
  const size_t second = FindRecord(zip, kLocalSignature, 1);
  struct Case {
    const char* where;
    size_t split;   // offset in the archive where disk 2 begins
    bool exeNaming;
  } cases[] = {
      {"inside stored data", 1000, false},
      {"inside packed data", second + 30 + 9 + 1500, false},
      {"between records", second, false},
      {"between records, .EXE files", second, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HostResetScript();
    TempFolder work;
    const Image image = MakeImage(zip);
    const std::string name = c.exeNaming ? "SETUP.EXE" : "SETUP.ZIP";
    // The .ZIP files hold the bare archive; disk 1's .EXE is the self-extractor itself.
    const std::string first = c.exeNaming ? image.bytes.substr(0, image.zipStart + c.split) : zip.substr(0, c.split);
    InsertDisk(1, {{name, first}});
    HostQueueAnswer(IDOK, [this, &c, &zip, &name] {
      InsertDisk(2, {{name, zip.substr(c.split)}});
    });
    Config.zipStart = image.zipStart;
    Config.totalSize = image.totalSize;
    TestRun.spanned = true;
    TestRun.spannedExe = c.exeNaming;
    EXPECT_EQ(RunExtract(work / "out"), 0);
    EXPECT_EQ(ReadTree(work / "out"), tree);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInsertDisk2});
    EXPECT_EQ(TestRun.currentDisk, 2);
    EXPECT_EQ(TestRun.filesDone, 3);
  }
}

// No at the overwrite question skips an entry whose data runs from disk 1 over disk 2 onto
// disk 3: the skip goes on over the disks and lands where the data ends, so the next record is
// read whole and nothing is written for the skipped entry.
TEST_F(Spanned, SkippedDataCrossesTwoDisks) {
  // An end record inside the data, four-aligned from where disk 2 begins: a walk that lands
  // in the data on the next disk stops there and never reaches c.txt.
  const std::string big = PseudoRandomBytes(2000, 3) + "PK\5\6" + std::string(18, '\0') +
                          PseudoRandomBytes(6978, 4);
  ZipEntry described{"big.bin", big};
  described.flags = 8;   // a descriptor follows the data
  struct Case {
    const char* where;
    ZipEntry entry;
    long disk2;   // from the data's start: where disk 2 begins and disk 3 begins; -1 at the end
    long disk3;
  } cases[] = {
      {"inside the data on both disks", {"big.bin", big}, 1000, 4000},
      {"disk 3 begins with the next record", {"big.bin", big}, 1000, -1},
      {"disk 3 begins with the descriptor", described, 4, -1},
  };
  const char kInsertDisk3[] = "Please insert disk 3 in drive A:.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HostResetScript();
    TempFolder work;
    const std::string zip = BuildZip({{"a.txt", "first"}, c.entry, {"c.txt", "end"}});
    const size_t data = FindRecord(zip, kLocalSignature, 1) + 30 + c.entry.name.size();
    const size_t cut2 = data + (c.disk3 < 0 ? big.size() : size_t(c.disk3));
    const std::string parts[] = {zip.substr(0, data + c.disk2), zip.substr(data + c.disk2, cut2 - data - c.disk2),
                                 zip.substr(cut2)};
    WriteFileBytes(work / "out/big.bin", "kept");
    InsertDisk(1, {{"SETUP.ZIP", parts[0]}});
    HostQueueAnswer(IDNO);
    HostQueueAnswer(IDOK, [this, &parts] { InsertDisk(2, {{"SETUP.ZIP", parts[1]}}); });
    HostQueueAnswer(IDOK, [this, &parts] { InsertDisk(3, {{"SETUP.ZIP", parts[2]}}); });
    TestRun.spanned = true;
    TestRun.spannedExe = false;
    EXPECT_EQ(RunExtract(work / "out"), 0);
    const std::map<std::string, std::string> tree = {{"a.txt", "first"}, {"big.bin", "kept"}, {"c.txt", "end"}};
    EXPECT_EQ(ReadTree(work / "out"), tree);
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(HostBoxes()[0].style & 0xF, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(boxes[1], kInsertDisk2);
    EXPECT_EQ(boxes[2], kInsertDisk3);
    EXPECT_EQ(TestRun.currentDisk, 3);
    EXPECT_EQ(TestRun.filesDone, 2);
  }
}

// Decryption runs on across a disk change. The 12-byte encryption header is read in one piece
// from the disk at hand: split across two disks it is read failure 14, and no disk is asked for.
TEST_F(Spanned, AnEncryptedEntryAcrossDisks) {
  ZipEntry secret{"secret.txt", PseudoRandomBytes(5000, 9)};
  secret.password = "pw";
  const std::string zip = BuildZip({secret, {"c.txt", "end"}});
  const size_t header = 30 + secret.name.size();
  struct Case {
    const char* where;
    size_t split;
    int result;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"inside the data", header + 12 + 2500, 0, {{"secret.txt", secret.data}, {"c.txt", "end"}}},
      {"inside the header", header + 5, 2, {}},
  };
  char password[] = "pw";
  TestRun.password = password;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HostResetScript();
    TempFolder work;
    InsertDisk(1, {{"SETUP.ZIP", zip.substr(0, c.split)}});
    HostQueueAnswer(IDOK, [this, &c, &zip] { InsertDisk(2, {{"SETUP.ZIP", zip.substr(c.split)}}); });
    TestRun.spanned = true;
    TestRun.spannedExe = false;
    EXPECT_EQ(RunExtract(work / "out"), c.result);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.result == 0 ? kInsertDisk2 : ReadFailureText(14)});
    EXPECT_EQ(ReadTree(work / "out"), c.tree);
  }
  TestRun.password = nullptr;
}

}  // namespace
