// The extraction run over whole images: archives from real producers, corruption made in
// code, the user's answers, and what the run leaves on disk.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/interface.h"
#include "base/report.h"
#include "base/state.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

std::string Hex8(uint32_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08x", value);
  return text;
}

class ExtractionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    HostResetScript();
    TestRun.password = nullptr;
    Process.mainWindow = nullptr;
  }

  std::string Out() const { return temp / "out"; }
  std::string ImagePath() const { return temp / "setup.exe"; }

  // The target path as the run forms it and its messages show it.
  std::string Target(const std::string& name) const {
    std::string path = Out() + "\\" + name;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
  }

  void Load(const std::vector<ZipEntry>& entries) { LoadImage(MakeImage(BuildZip(entries)), ImagePath()); }

  int Extract(const std::vector<ZipEntry>& entries, bool overwrite = false) {
    Load(entries);
    return RunExtract(Out(), overwrite);
  }

  TempFolder temp;
};

void MakeSourceTree(const std::string& folder) {
  std::string notes;
  for (int line = 0; line < 400; ++line) notes += "Line " + std::to_string(line) + " of the notes.\n";
  WriteFileBytes(folder + "/empty.txt", "");
  WriteFileBytes(folder + "/hello.txt", "Hello, world!\n");
  WriteFileBytes(folder + "/exact2048.bin", PseudoRandomBytes(2048, 7));
  WriteFileBytes(folder + "/docs/notes.txt", notes);
  WriteFileBytes(folder + "/docs/img/random.bin", PseudoRandomBytes(70000, 11));
  mkdir((folder + "/empty-folder").c_str(), 0777);
}

TEST_F(ExtractionRun, ArchivesFromEveryProducerGiveTheSourceTree) {
  MakeSourceTree(temp / "src");
  const auto source = ReadTree(temp / "src");
  const Producer producers[] = {Producer::kZipStore, Producer::kZipFast, Producer::kZipBest,
                                Producer::kPythonZipfile, Producer::kBsdtar};
  for (Producer producer : producers) {
    SCOPED_TRACE(ProducerName(producer));
    TempFolder work;
    LoadImage(MakeImage(ProduceZip(producer, temp / "src", work / "archive.zip")), work / "setup.exe");
    EXPECT_EQ(RunExtract(work / "out"), 0);
    EXPECT_EQ(ReadTree(work / "out"), source);
    EXPECT_EQ(TestRun.filesDone, 5);
    EXPECT_TRUE(HostBoxes().empty());
    EXPECT_FALSE(TestRun.running);
    EXPECT_EQ(TestRun.outputFile, 0);
  }
}

// The builder itself, when both it and the stub are built: its image must extract the same.
TEST_F(ExtractionRun, ImagesFromTheBuilderExtract) {
  std::string mksfx = std::string(BIN_DIR) + "/mksfx";
  std::string stub = std::string(BIN_DIR) + "/sfxstub.exe";
  if (!PathPresent(stub)) stub = std::string(SOURCE_DIR) + "/build/bin/sfxstub.exe";
  if (!PathPresent(mksfx) || !PathPresent(stub)) GTEST_SKIP() << "needs mksfx and the win32 stub";
  MakeSourceTree(temp / "src");
  std::string command = "'" + mksfx + "' --stub '" + stub + "' '" + temp / "src" + "' -o '" + ImagePath() + "' >/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  LoadImage(ImageFromFile(ImagePath()), ImagePath());
  EXPECT_EQ(RunExtract(Out()), 0);
  EXPECT_EQ(ReadTree(Out()), ReadTree(temp / "src"));
}

// A second Unzip in the same dialog counts its own files and bytes: the run starts its counters
// afresh, whatever the last run left in them.
TEST_F(ExtractionRun, EachRunCountsFromZero) {
  Load({{"big.bin", PseudoRandomBytes(70000, 3)}, {"small.txt", "small"}});
  ASSERT_EQ(RunExtract(Out(), true), 0);
  const uint32_t bytes = TestRun.bytesDone;
  EXPECT_EQ(bytes, 69632u);   // the whole pieces of the big file
  ASSERT_EQ(RunExtract(Out(), true), 0);
  EXPECT_EQ(TestRun.filesDone, 2);
  EXPECT_EQ(TestRun.bytesDone, bytes);
  EXPECT_EQ(HostMeterRefreshes().size(), 2u);   // one per run at 64 KB, as the mark starts over
}

TEST_F(ExtractionRun, AChangedStoredByteFailsTheCrcNamingTheTarget) {
  const std::string data = "The quick brown fox jumps over the lazy dog.";
  Image image = MakeImage(BuildZip({{"docs/fox.txt", data}}));
  size_t at = image.bytes.find(data);
  image.bytes[at + 4] ^= 0x20;
  std::string changed = data;
  changed[4] ^= 0x20;
  LoadImage(image, ImagePath());

  EXPECT_EQ(RunExtract(Out()), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ZIP damaged: file " + Target("docs/fox.txt") + ": Bad CRC " +
                                                Hex8(Crc32Of(changed)) + " (should be " + Hex8(Crc32Of(data)) +
                                                ").  Possible cause: file transfer error."});
  EXPECT_EQ(HostBoxes()[0].style, unsigned(MB_OK | MB_ICONERROR));
  EXPECT_EQ(HostBoxes()[0].caption, "Tarnix Self-Extractor");
  EXPECT_EQ(ReadFileBytes(Out() + "/docs/fox.txt"), changed);   // the whole file stays
  EXPECT_EQ(TestRun.filesDone, 1);
}

TEST_F(ExtractionRun, AnEmptyStoredEntryWithAStoredCrcFails) {
  ZipEntry entry{"empty.txt", ""};
  entry.badCrc = true;   // the CRC of no bytes is 0; this one is 1
  EXPECT_EQ(Extract({entry}), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ZIP damaged: file " + Target("empty.txt") +
                                                ": Bad CRC 00000000 (should be 00000001).  Possible cause: file transfer error."});
  EXPECT_TRUE(HostShownFiles().empty());
}

// Cut inside each kind of record: the read failure names the record by its code.
TEST_F(ExtractionRun, TruncationGivesTheCodeOfTheRecordBeingRead) {
  const std::string name = "name-of-entry.txt";
  const Image whole = MakeImage(BuildZip({{name, "stored data"}}));
  const size_t local = FindRecord(whole.bytes, kLocalSignature);
  const size_t central = FindRecord(whole.bytes, kCentralSignature);
  const size_t end = FindRecord(whole.bytes, kEndSignature);
  struct Case {
    const char* where;
    size_t cutAt;
    int code;
  } cases[] = {
      {"record signature", central + 2, 9},
      {"local header", local + 4 + 20, 4},
      {"local name", local + 30 + 5, 1},
      {"entry data", local + 30 + name.size() + 3, 2},
      {"central header", central + 4 + 30, 6},
      {"central name", central + 46 + 3, 1},
      {"end record", end + 4 + 10, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HostResetScript();
    Image cut = whole;
    cut.bytes.resize(c.cutAt);
    LoadImage(cut, ImagePath());
    EXPECT_EQ(RunExtract(Out(), true), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadFailureText(c.code)});
  }
}

TEST_F(ExtractionRun, OverwriteAnswers) {
  struct Case {
    int answer;
    int result;
    const char* second;    // b.txt afterwards
    bool thirdExtracted;
  } cases[] = {
      {IDYES, 0, "new b", true},
      {IDNO, 0, "old b", true},
      {IDCANCEL, 1, "old b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HostResetScript();
    TempFolder work;
    WriteFileBytes(work / "out/sub/b.txt", "old b");
    LoadImage(MakeImage(BuildZip({{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"c.txt", "new c"}})), work / "setup.exe");
    HostQueueAnswer(c.answer);
    EXPECT_EQ(RunExtract(work / "out"), c.result);
    ASSERT_EQ(HostBoxes().size(), 1u);
    std::string target = work / "out\\sub\\b.txt";
    for (char& ch : target) ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(HostBoxes()[0].text, "File " + target + " already exists.  Overwrite file?");
    EXPECT_EQ(HostBoxes()[0].style, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(ReadFileBytes(work / "out/a.txt"), "new a");
    EXPECT_EQ(ReadFileBytes(work / "out/sub/b.txt"), c.second);
    EXPECT_EQ(PathPresent(work / "out/c.txt"), c.thirdExtracted);
  }
}

TEST_F(ExtractionRun, ASecondRunAsksForEveryFileUnlessOverwriting) {
  const std::vector<ZipEntry> entries = {{"a.txt", "a"}, {"dir/", ""}, {"dir/b.txt", "b"}};
  EXPECT_EQ(Extract(entries), 0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(RunExtract(Out()), 0);   // every answer is the default, Yes
  EXPECT_EQ(HostBoxes().size(), 2u);
  EXPECT_EQ(RunExtract(Out(), true), 0);
  EXPECT_EQ(HostBoxes().size(), 2u);
  EXPECT_EQ(TestRun.filesDone, 2);
}

TEST_F(ExtractionRun, UnsupportedMethodLeavesAnEmptyFile) {
  ZipEntry shrunk{"shrunk.bin", "abc"};
  shrunk.method = 12;
  EXPECT_EQ(Extract({{"first.txt", "1"}, shrunk, {"never.txt", "2"}}), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unsupported compression method"});
  EXPECT_TRUE(PathPresent(Out() + "/shrunk.bin"));
  EXPECT_EQ(ReadFileBytes(Out() + "/shrunk.bin"), "");
  EXPECT_FALSE(PathPresent(Out() + "/never.txt"));
  EXPECT_EQ(TestRun.outputFile, 0);

  HostResetScript();
  ZipEntry empty{"empty.bin", ""};
  empty.method = 12;   // no data: nothing to decode, whatever the method
  EXPECT_EQ(Extract({empty}, true), 0);
  EXPECT_EQ(ReadFileBytes(Out() + "/empty.bin"), "");
  EXPECT_EQ(TestRun.filesDone, 1);
}

// A stored name of 1,024 bytes at most, which the target path holds under any folder, in
// the core's text too (an ANSI character may take three bytes of UTF-8); past it, the run stops
// with the message before anything of the entry is created.
TEST_F(ExtractionRun, NamesOf1024BytesExtractUnderAnyFolder) {
  const std::string tooLong =
      "Zip contains filenames longer than are allowed by\nWindows. Tarnix Self-Extractor cannot "
      "process this\nZip file.";
  // Components of 100 bytes (200 in UTF-8 for 0x80), which every host file system takes.
  auto Deep = [](size_t length, char filler) {
    std::string name;
    while (name.size() < length) name += name.size() % 101 == 100 ? '/' : filler;
    name.back() = filler;
    return name;
  };
  std::string folder = Out();
  while (folder.size() < kFolderTextSize - 10) folder += "/ffffffff";
  EXPECT_EQ(Extract({{Deep(1024, 'n'), "ok"}}), 0);
  EXPECT_EQ(ReadFileBytes(Out() + "/" + Deep(1024, 'n')), "ok");
  EXPECT_TRUE(BoxTexts().empty());
  HostResetScript();
  Load({{Deep(1024, '\x80'), "euro"}});
  EXPECT_EQ(RunExtract(folder, true), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(ReadFileBytes(folder + "/" + AsCoreText(Deep(1024, '\x80'))), "euro");

  HostResetScript();
  std::filesystem::remove_all(Out());
  EXPECT_EQ(Extract({{"first.txt", "1"}, {Deep(1025, 'n'), "too long"}}), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{tooLong});
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"first.txt", "1"}}));
}

// Names that would reach outside the unzip-to folder, or name nothing, end the run before
// anything is created for them.
TEST_F(ExtractionRun, UnsafeNamesAreRefused) {
  struct Case {
    std::string name;
    bool noFolder;   // run with an empty unzip-to folder
  } cases[] = {
      {"../evil.txt", false},        {"..\\evil.txt", false},          {"a/../../evil.txt", false},
      {"a/b/../../../evil/", false}, {"../", false},                   {"a/..", false},
      {".. /evil.txt", false},       {"a/.../evil.txt", false},        {"C:/evil.txt", false},
      {"C:evil.txt", false},         {"sub/C:evil.txt", false},        {"//evil.txt", false},
      {"\\\\server\\share\\evil.txt", false}, {"/\\evil.txt", false},  {"", false},
      {"/evil.txt", true},           {"\\evil/", true},              {"//docs/", false},
      // Names Windows takes for devices, in any folder, whatever the extension or case, with
      // trailing dots and blanks dropped.
      {"con", false},                {"NUL", false},                   {"prn.txt", false},
      {"Aux.tar.gz", false},         {"nul.txt", false},               {"com1.log", false},
      {"COM9", false},               {"lpt1", false},                  {"LpT9.x", false},
      {"a/con/x", false},            {"con\\con", false},              {"docs/nul/", false},
      {"aux/", false},               {"con.", false},                  {"nul ", false},
      {"prn . txt", false},          {"com3. .", false},               {"/nul", false},
      // COM and LPT with a superscript 1, 2 or 3 of Windows-1252.
      {"COM\xB9", false},             {"lpt\xB2.txt", false},            {"a/Com\xB3/x", false},
      // A NUL ends the name early; the rest never met these rules. The message shows what
      // comes before it.
      {std::string("d/\0x", 4), false}, {std::string("a.txt\0", 6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name: '" + c.name + "'");
    HostResetScript();
    TempFolder work;
    LoadImage(MakeImage(BuildZip({{c.name, "evil"}, {"after.txt", "x"}})), work / "a/b/setup.exe");
    std::string folder = c.noFolder ? "" : work / "a/b/out";
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    ASSERT_EQ(chdir((work / "a/b").c_str()), 0);   // where an empty folder puts files
    EXPECT_EQ(RunExtract(folder, true), 2);
    ASSERT_EQ(chdir(current), 0);
    // Shown in the core's text; the message ends the name at a NUL.
    const std::string expected =
        "Unsafe file name in Zip: \"" + AsCoreText(c.name.c_str()) + "\" - unzip operation cancelled.";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{expected});
    auto tree = ReadTree(work.path());
    tree.erase("a/b/setup.exe");
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"a/", ""}, {"a/b/", ""}}));
  }
}

// A name marked as UTF-8 (bit 11) is created under exactly that name through the wide calls,
// folders and all, beside a name in the code page, where the same bytes of a device name with a
// superscript digit are an ordinary name. One that is not strict UTF-8, or names a device, ends
// the run before anything is created for it.
TEST_F(ExtractionRun, Utf8NamesAreCreatedAsTheyAreAndMalformedOnesRefused) {
  const uint16_t kUtf8 = 0x800;
  EXPECT_EQ(Extract({{"\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\xAC\xE6\x98\x8E.txt", "ja", 0, kUtf8},
                     {"\xCE\x95\xCE\xBB\xCE\xBB.txt", "el", 0, kUtf8},
                     {"\xD0\x96.txt", "ru", 0, kUtf8},
                     {"\xF0\x9F\x98\x80/", "", 0, kUtf8},
                     {"caf\xE9.txt", "ansi"},
                     {"COM\xC2\xB9", "ansi"}}),
            0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{
                                 {"\xE6\x97\xA5\xE6\x9C\xAC/", ""},
                                 {"\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\xAC\xE6\x98\x8E.txt", "ja"},
                                 {"\xCE\x95\xCE\xBB\xCE\xBB.txt", "el"},
                                 {"\xD0\x96.txt", "ru"},
                                 {"\xF0\x9F\x98\x80/", ""},
                                 {"caf\xC3\xA9.txt", "ansi"},
                                 {"COM\xC3\x82\xC2\xB9", "ansi"}}));

  // Malformed, and device names with a superscript digit in UTF-8.
  for (const std::string name : {"bad\xC3(.txt", "dir\xED\xA0\x80/x.txt", "over\xC0\xAF.txt", "cut\xE6\x97",
                                 "COM\xC2\xB9.txt", "a/lpt\xC2\xB3"}) {
    SCOPED_TRACE(name);
    HostResetScript();
    TempFolder work;
    LoadImage(MakeImage(BuildZip({{name, "evil", 0, kUtf8}, {"after.txt", "x"}})), work / "setup.exe");
    EXPECT_EQ(RunExtract(work / "out", true), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unsafe file name in Zip: \"" + name +
                                                   "\" - unzip operation cancelled."});
    auto tree = ReadTree(work.path());
    tree.erase("setup.exe");
    EXPECT_TRUE(tree.empty());
  }
}

// On Windows NT every text of the core is UTF-8: an entry's name in the code page is created,
// asked about and reported as the characters it holds (the host's code page is Latin-1), as a
// name stored as UTF-8 is. Nothing the system would read through the ANSI page is left.
TEST_F(ExtractionRun, MessagesNamingAnEntryAreUtf8Throughout) {
  const uint16_t kUtf8 = 0x800;
  const std::string sun = "\xE6\x97\xA5";
  ZipEntry damaged{"caf\xE9.txt", "data", 0, 0};
  damaged.badCrc = true;
  struct Case {
    const char* what;
    ZipEntry entry;
    std::string message;   // with OUT for the folder
  };
  const std::vector<Case> cases = {
      {"overwrite, UTF-8", {sun + ".txt", "new", 0, kUtf8},
       "File OUT\\" + sun + ".txt already exists.  Overwrite file?"},
      {"overwrite, code page", {"old\xE9.txt", "new"}, "File OUT\\old\xC3\xA9.txt already exists.  Overwrite file?"},
      {"damaged", damaged, "ZIP damaged: file OUT\\caf\xC3\xA9.txt: Bad CRC"},
      {"unsafe", {"\xE9/../x.txt", "x"}, "Unsafe file name in Zip: \"\xC3\xA9/../x.txt\" - unzip operation cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostResetScript();
    TempFolder work;
    std::filesystem::create_directories(work / "out");
    WriteFileBytes(work / "out" + "/" + sun + ".txt", "old");
    WriteFileBytes(work / "out" + "/old\xC3\xA9.txt", "old");
    HostQueueAnswer(IDNO);
    LoadImage(MakeImage(BuildZip({c.entry})), work / "setup.exe");
    RunExtract(work / "out");
    ASSERT_EQ(HostBoxes().size(), 1u);
    std::string expected = c.message;
    std::string folder = work / "out";
    for (char& ch : folder) ch = ch == '/' ? '\\' : ch;   // as the run joins its paths
    for (size_t at = expected.find("OUT"); at != std::string::npos; at = expected.find("OUT")) {
      expected.replace(at, 3, folder);
    }
    EXPECT_EQ(HostBoxes()[0].text.substr(0, expected.size()), expected);
  }
}

// Windows 9x has no wide calls: a UTF-8 name is created in the ANSI code page (the host's is
// Latin-1) when every character has its form there, and refused, with nothing created, when one
// has none.
TEST_F(ExtractionRun, OnWindows9xUtf8NamesTakeTheAnsiPageOrAreRefused) {
  PrepareCore();   // which, preparing the run the first time, says Windows NT
  Process.wideFiles = false;
  const uint16_t kUtf8 = 0x800;
  EXPECT_EQ(Extract({{"na\xC3\xAFve.txt", "fits", 0, kUtf8}}), 0);
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"na\xEFve.txt", "fits"}}));

  HostResetScript();
  TempFolder work;
  LoadImage(MakeImage(BuildZip({{"a\xE6\x97\xA5.txt", "no", 0, kUtf8}, {"after.txt", "x"}})), work / "setup.exe");
  EXPECT_EQ(RunExtract(work / "out", true), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unsafe file name in Zip: \"a\xE6\x97\xA5.txt\" - unzip operation cancelled."});
  auto tree = ReadTree(work.path());
  tree.erase("setup.exe");
  EXPECT_TRUE(tree.empty());
  Process.wideFiles = true;
}

TEST_F(ExtractionRun, OddButSafeNamesStayInside) {
  const std::vector<ZipEntry> entries = {
      {"/lead.txt", "1"}, {"./dot/a.txt", "2"}, {"x/./y/b.txt", "3"}, {"..name", "4"}, {"x..y/", ""},
      // Names that only look like devices.
      {"com10.txt", "5"}, {"console", "6"}, {"lpt", "7"}, {"connul", "8"}, {"xnul.txt", "9"},
      {"com\xB4.txt", "10"}};
  EXPECT_EQ(Extract(entries), 0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"com10.txt", "5"},
                                                                 {"console", "6"},
                                                                 {"lpt", "7"},
                                                                 {"connul", "8"},
                                                                 {"xnul.txt", "9"},
                                                                 {"com\xC2\xB4.txt", "10"},
                                                                 {"lead.txt", "1"},
                                                                 {"dot/", ""},
                                                                 {"dot/a.txt", "2"},
                                                                 {"x/", ""},
                                                                 {"x/y/", ""},
                                                                 {"x/y/b.txt", "3"},
                                                                 {"..name", "4"},
                                                                 {"x..y/", ""}}));
}

// Empty components, and a single leading separator, are dropped alike from file and folder
// names: what is created is what the name without them gives.
TEST_F(ExtractionRun, EmptyNameComponentsAreDroppedForFoldersAndFiles) {
  struct Case {
    const char* name;
    const char* data;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"/docs/", "", {{"docs/", ""}}},
      {"\\docs\\", "", {{"docs/", ""}}},
      {"a//b/", "", {{"a/", ""}, {"a/b/", ""}}},
      {"a//b.txt", "b", {{"a/", ""}, {"a/b.txt", "b"}}},
      {"/docs/a.txt", "a", {{"docs/", ""}, {"docs/a.txt", "a"}}},
      {"/x///y\\/z//", "", {{"x/", ""}, {"x/y/", ""}, {"x/y/z/", ""}}},
      {"/x//y/\\c.txt", "c", {{"x/", ""}, {"x/y/", ""}, {"x/y/c.txt", "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("name: '") + c.name + "'");
    HostResetScript();
    TempFolder work;
    LoadImage(MakeImage(BuildZip({{c.name, c.data}, {"after.txt", "x"}})), work / "setup.exe");
    EXPECT_EQ(RunExtract(work / "out"), 0);
    EXPECT_TRUE(HostBoxes().empty());
    std::map<std::string, std::string> tree = c.tree;
    tree["after.txt"] = "x";
    EXPECT_EQ(ReadTree(work / "out"), tree);
  }
}

// Bytes after the Deflate stream, within the entry's compressed size (some writers and repair
// tools leave them), are skipped: the walk goes on at the next record. 2046 bytes after a
// 3-byte stream are the fewest that the entry's first 2048-byte read leaves unread.
TEST_F(ExtractionRun, BytesAfterTheDeflateStreamAreSkipped) {
  for (size_t padding : {size_t(1), size_t(2045), size_t(2046), size_t(5000)}) {
    SCOPED_TRACE(padding);
    HostResetScript();
    ZipEntry padded{"padded.txt", "a"};
    padded.method = 8;
    padded.packed = RawDeflate(padded.data) + std::string(padding, '\0');
    ASSERT_EQ(padded.packed.size(), 3 + padding);
    EXPECT_EQ(Extract({padded, {"after.txt", "x"}}, true), 0);
    EXPECT_TRUE(HostBoxes().empty());
    EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"padded.txt", "a"}, {"after.txt", "x"}}));
  }
}

// A match that reaches before the start of an entry's output finds zeros there, never what the
// window held from the entry before.
TEST_F(ExtractionRun, AMatchBeforeTheEntrysStartFindsZerosNotTheLastEntrysBytes) {
  ZipEntry secret{"secret.txt", std::string(40000, 'S')};   // the whole window holds 'S'
  secret.method = 8;
  // A fixed block: 'a', 'b', a match of length 5 at distance 4, the end of block.
  ZipEntry reaching{"reaching.txt", std::string("ab\0\0ab\0", 7)};
  reaching.method = 8;
  reaching.packed = std::string("\x4b\x4c\x02\x63\x00", 5);
  EXPECT_EQ(Extract({secret, reaching}), 0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(ReadFileBytes(Out() + "/reaching.txt"), reaching.data);
}

// A dynamic block whose one-bit end code is the very last bit of the entry's data, behind
// literal codes of up to 10 bits ('a' 2 bits, 'b' 3, ... 'i' and 'j' 10): the end code's
// lookup reaches two bytes past the data, and none of their bits is used.
TEST_F(ExtractionRun, AStreamEndingOnTheLastBitOfItsDataExtracts) {
  const unsigned char stream[] = {0x05, 0xc0, 0x81, 0x8d, 0x24, 0x49, 0x10, 0xc4, 0x30, 0x5b,
                                  0x15, 0x59, 0x3d, 0x7b, 0xff, 0xfe, 0x1b, 0x40, 0xb4, 0x7b,
                                  0xdf, 0xef, 0xef, 0xdf, 0x7f, 0xff, 0x6f, 0xdb, 0x36};
  ZipEntry entry{"last-bit.txt", "abcdefghijbbbbbbb"};
  entry.method = 8;
  entry.packed = std::string(reinterpret_cast<const char*>(stream), sizeof stream);
  EXPECT_EQ(Extract({entry, {"after.txt", "x"}}), 0);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"last-bit.txt", entry.data}, {"after.txt", "x"}}));
}

TEST_F(ExtractionRun, RecordsTheWalkPassesOver) {
  const std::string zip = BuildZip({{"a.txt", "a"}});
  struct Case {
    const char* what;
    std::string before;   // put in front of the first local header
    int result;
    const char* box;
  } cases[] = {
      {"temporary spanning marker", "PK00", 0, nullptr},
      {"spanning marker", "PK\7\10", 2, "Invalid ZIP header.  Possible cause: file transfer error."},
      {"no signature", "XXXX", 2, "Invalid ZIP header.  Possible cause: file transfer error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostResetScript();
    TempFolder work;
    Image image = MakeImage(zip);
    image.bytes.insert(image.zipStart, c.before);
    LoadImage(image, work / "setup.exe");
    EXPECT_EQ(RunExtract(work / "out"), c.result);
    EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_EQ(PathPresent(work / "out/a.txt"), c.result == 0);
  }
}

TEST_F(ExtractionRun, AnArchiveOfOnlyAnEndRecordExtractsNothing) {
  EXPECT_EQ(Extract({}), 0);
  EXPECT_EQ(TestRun.filesDone, 0);
  EXPECT_TRUE(HostBoxes().empty());
}

TEST_F(ExtractionRun, FolderEntriesAndDescriptorsAreSkippedAsStored) {
  ZipEntry folderWithData{"dir/", "zz"};
  folderWithData.uncompressedSize = 0;   // its 2 bytes are skipped
  ZipEntry described{"dir/described.txt", "with a descriptor after it"};
  described.flags = 8;
  ZipEntry packed{"dir/packed.txt", std::string(5000, 'p')};
  packed.method = 8;
  packed.flags = 8;
  EXPECT_EQ(Extract({folderWithData, described, packed, {"last.txt", "end"}}), 0);
  EXPECT_EQ(ReadTree(Out()), (std::map<std::string, std::string>{{"dir/", ""},
                                                                 {"dir/described.txt", "with a descriptor after it"},
                                                                 {"dir/packed.txt", std::string(5000, 'p')},
                                                                 {"last.txt", "end"}}));

  // A folder entry whose uncompressed size is not 0 has nothing skipped: its data is read as
  // the next signature.
  HostResetScript();
  ZipEntry folderWithSize{"dir/", "zzzz"};
  EXPECT_EQ(Extract({folderWithSize, {"last.txt", "end"}}), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid ZIP header.  Possible cause: file transfer error."});
}

// The stage: one write per 2048 bytes, a final short write, the meter every 64 KB.
TEST_F(ExtractionRun, StoredSizesAroundTheStage) {
  struct Case {
    size_t size;
    uint32_t bytesDone;   // the final piece is not counted
    long polls;           // one per write
    std::vector<unsigned> meter;
  } cases[] = {
      {0, 0, 0, {}},
      {2048, 2048, 1, {}},
      {4097, 4096, 3, {}},
      {65537, 65536, 33, {99}},
      {200000, 198656, 98, {32, 65, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    HostResetScript();
    const std::string data = PseudoRandomBytes(c.size, uint32_t(c.size));
    EXPECT_EQ(Extract({{"data.bin", data}}, true), 0);
    EXPECT_EQ(ReadFileBytes(Out() + "/data.bin"), data);
    EXPECT_EQ(TestRun.filesDone, 1);
    EXPECT_EQ(TestRun.bytesDone, c.bytesDone);
    EXPECT_EQ(HostPollCount(), c.polls);
    EXPECT_EQ(HostMeterRefreshes(), c.meter);
    EXPECT_EQ(HostShownFiles().size(), c.size == 0 ? 0u : 1u);
  }
}

TEST_F(ExtractionRun, DeflatedOutputGoesThroughTheSameStage) {
  ZipEntry packed{"packed.txt", std::string(70000, 'q')};
  packed.method = 8;
  EXPECT_EQ(Extract({packed}), 0);
  EXPECT_EQ(ReadFileBytes(Out() + "/packed.txt"), packed.data);
  EXPECT_EQ(TestRun.bytesDone, 69632u);   // 34 full pieces
  EXPECT_EQ(HostPollCount(), 35);
  EXPECT_EQ(HostMeterRefreshes(), std::vector<unsigned>{93});
  EXPECT_EQ(HostShownFiles(), std::vector<std::string>{Target("packed.txt")});
}

TEST_F(ExtractionRun, AZeroTotalShowsZeroPercent) {
  Load({{"big.bin", std::string(70000, 'b')}});
  Config.totalSize = 0;
  EXPECT_EQ(RunExtract(Out()), 0);
  EXPECT_EQ(HostMeterRefreshes(), std::vector<unsigned>{0});
}

TEST(Percentage, IsAWholeQuotientWithoutOverflow) {
  struct Case {
    uint32_t done, total;
    unsigned percent;
  } cases[] = {
      {0, 0, 0},          {5, 0, 0},           {0, 10, 0},          {1, 3, 33},
      {2, 3, 66},         {99, 100, 99},       {100, 100, 100},     {65536, 65537, 99},
      {0xFFFFFFFE, 0xFFFFFFFF, 99}, {0x80000000, 0xFFFFFFFF, 50}, {0x028F5C28, 0xFFFFFFFF, 0},
      {0x028F5C29, 0xFFFFFFFF, 1},  {4000000000u, 4000000001u, 99}, {200, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Percentage(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

TEST_F(ExtractionRun, TheUserAbortsDuringAWrite) {
  HostAbortAtPoll(2);
  EXPECT_EQ(Extract({{"a.txt", "first"}, {"big.bin", std::string(10000, 'b')}, {"never.txt", "x"}}), 2);
  EXPECT_TRUE(HostBoxes().empty());
  EXPECT_EQ(ReadFileBytes(Out() + "/big.bin"), std::string(2048, 'b'));   // a.txt took the first poll
  EXPECT_FALSE(PathPresent(Out() + "/never.txt"));
  EXPECT_EQ(TestRun.outputFile, 0);
  EXPECT_FALSE(TestRun.running);
}

// Each run asks about the target's drive afresh: the one before found it usable, but it is
// gone now.
TEST_F(ExtractionRun, EachRunChecksTheDriveAgain) {
  HostMapDrive('E', temp.path());
  Load({{"sub/a.txt", "a"}});
  EXPECT_EQ(RunExtract("E:\\first", false), 0);
  EXPECT_EQ(ReadFileBytes(temp / "first/sub/a.txt"), "a");
  HostMapDrive('E', temp.path(), 1);
  EXPECT_EQ(RunExtract("E:\\second", false), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Drive E is not a valid drive, unzip operation cancelled."});
}

TEST_F(ExtractionRun, OutputFailures) {
  HostLimitWrites(3000);
  EXPECT_EQ(Extract({{"full.bin", std::string(10000, 'f')}}, true), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error writing to " + Target("full.bin") + ".  Possible cause: disk full."});
  EXPECT_EQ(ReadFileBytes(Out() + "/full.bin"), std::string(3000, 'f'));

  HostResetScript();
  mkdir(Out().c_str(), 0777);
  mkdir((Out() + "/taken").c_str(), 0777);   // a folder where the file should go
  EXPECT_EQ(Extract({{"taken", "x"}}, true), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create output file: " + Target("taken")});

  HostResetScript();
  WriteFileBytes(Out() + "/file", "a file");   // a file where a folder should go
  EXPECT_EQ(Extract({{"file/sub/x.txt", "x"}}, true), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not create \"" + Target("file/sub") +
                                                "\" - unzip operation cancelled."});
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

uint16_t DosTime(unsigned hours, unsigned minutes, unsigned halfSeconds) {
  return uint16_t(hours << 11 | minutes << 5 | halfSeconds);
}

uint16_t DosDate(unsigned year, unsigned month, unsigned day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}

TEST_F(ExtractionRun, TimeStampsFollowTheClampedDosTimes) {
  struct Case {
    uint16_t time, date;
    time_t expected;   // 0: a date that does not exist keeps the time of writing
  } cases[] = {
      {DosTime(4, 5, 3), DosDate(2001, 2, 3), LocalTime(2001, 2, 3, 4, 5, 6)},
      {DosTime(10, 20, 30), DosDate(2025, 4, 12), LocalTime(2025, 4, 12, 10, 20, 58)},
      {DosTime(10, 63, 0), DosDate(2025, 4, 12), LocalTime(2025, 4, 12, 10, 59, 0)},
      {DosTime(31, 0, 0), DosDate(2025, 4, 12), LocalTime(2025, 4, 12, 23, 0, 0)},
      {DosTime(12, 0, 0), DosDate(1999, 0, 0), LocalTime(1999, 1, 1, 12, 0, 0)},
      {DosTime(12, 0, 0), DosDate(1999, 15, 9), LocalTime(1999, 12, 9, 12, 0, 0)},
      {DosTime(12, 0, 0), DosDate(2024, 2, 29), LocalTime(2024, 2, 29, 12, 0, 0)},
      {DosTime(12, 0, 0), DosDate(2025, 4, 31), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.date << " " << c.time);
    HostResetScript();
    ZipEntry entry{"stamped.txt", "time"};
    entry.modTime = c.time;
    entry.modDate = c.date;
    time_t before = time(nullptr);
    EXPECT_EQ(Extract({entry}, true), 0);
    struct stat status;
    ASSERT_EQ(stat((Out() + "/stamped.txt").c_str(), &status), 0);
    if (c.expected != 0) {
      EXPECT_EQ(status.st_mtime, c.expected);
      EXPECT_EQ(status.st_atime, c.expected);
    } else {
      EXPECT_GE(status.st_mtime, before);
    }
  }
}

// After a failed run, a failure outside it must still reach the guard around it, not the
// run's own, whose frame is gone.
TEST_F(ExtractionRun, AFailedRunLeavesTheOuterGuardInForce) {
  int run = -1;
  int outer = CatchUnwind([&] {
    run = Extract({{"a.txt", "a"}, {"../x", "x"}});
    Unwind(kUnwindCancel);
  });
  EXPECT_EQ(run, 2);
  EXPECT_EQ(outer, kUnwindCancel);
  EXPECT_FALSE(HostWaitCursorShown());
}

}  // namespace
