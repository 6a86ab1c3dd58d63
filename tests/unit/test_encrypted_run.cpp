// Extraction runs over traditionally encrypted archives: what Info-ZIP and 7-Zip write, the
// password's check at each entry, and where a refused or cut-off entry leaves the run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "base/interface.h"
#include "base/state.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

const char kPassword[] = "Sesame 7";
const char kNoPassword[] = "No password specified";
const char kWrongPassword[] = "Incorrect password specified";

// A producer of encrypted archives, as a command run in the source folder. Info-ZIP sets bit 3
// on every encrypted entry and checks the header against the DOS time; 7-Zip sets no bit 3 and
// checks against the CRC.
struct Producer {
  const char* name;
  const char* add;        // adds the files named after the archive
  const char* encrypt;    // the options that encrypt, followed directly by the password
  bool descriptor;
  bool deflates;
};

const Producer kProducers[] = {
    {"zip -P", "zip -q -r", " -P ", true, true},
    {"zip -0 -P", "zip -q -r -0", " -P ", true, false},
    {"7zz ZipCrypto", "7zz a -bso0 -bsp0 -tzip", " -mem=ZipCrypto -p", false, true},
    {"7zz -mx0 ZipCrypto", "7zz a -bso0 -bsp0 -tzip -mx0", " -mem=ZipCrypto -p", false, false},
};

// Adds `files` of `folder` to the archive at `zipPath`, encrypted when a password is given.
std::string Produce(const Producer& producer, const std::string& folder, const std::string& zipPath,
                    const char* password, const std::string& files) {
  std::string command = "cd '" + folder + "' && " + producer.add;
  if (password != nullptr) command += producer.encrypt + std::string("'") + password + "'";
  command += " '" + zipPath + "' " + files;
  if (system(command.c_str()) != 0) ADD_FAILURE() << "failed: " << command;
  return ReadFileBytes(zipPath);
}

// A local header as the run reads it, found by walking the image's local headers in order.
struct LocalEntry {
  size_t at;
  std::string name;
  uint16_t flags, method, modTime;
  uint32_t crc, compressedSize;
};

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(at + i));
  return value;
}

std::vector<LocalEntry> LocalEntries(const Image& image) {
  std::vector<LocalEntry> entries;
  size_t at = image.zipStart;
  while (image.bytes.compare(at, 4, kLocalSignature) == 0) {
    const std::string& b = image.bytes;
    LocalEntry entry{at, b.substr(at + 30, Le(b, at + 26, 2)), uint16_t(Le(b, at + 6, 2)),
                     uint16_t(Le(b, at + 8, 2)), uint16_t(Le(b, at + 10, 2)), Le(b, at + 14, 4),
                     Le(b, at + 18, 4)};
    at += 30 + entry.name.size() + Le(b, at + 28, 2) + entry.compressedSize + (entry.flags & 8 ? 16 : 0);
    entries.push_back(entry);
  }
  return entries;
}

// A host path as the run's messages show it.
std::string Backslashed(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// A wrong password that the entry's check byte refuses: about one in 256 passes it.
std::string RefusedPassword(const Image& image, const LocalEntry& entry) {
  std::string password = "wrong";
  while (PasswordPassesCheck(image.bytes, entry.at, password)) password += "!";
  return password;
}

class EncryptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    HostResetScript();
    TestRun.password = nullptr;
    Process.mainWindow = nullptr;
  }
  void TearDown() override { TestRun.password = nullptr; }

  // The password the user confirmed; null for none.
  void Enter(const char* password) {
    entered = password != nullptr ? password : "";
    TestRun.password = password != nullptr ? &entered[0] : nullptr;
  }

  int Run(const Image& image, const std::string& folder) {
    LoadImage(image, temp / "setup.exe");
    return RunExtract(folder);
  }

  std::string entered;
  TempFolder temp;
};

void MakeSourceTree(const std::string& folder) {
  std::string numbers;
  for (int i = 0; i < 20000; ++i) numbers += std::to_string(i * 7) + (i % 10 == 9 ? "\n" : " ");
  WriteFileBytes(folder + "/empty.txt", "");
  WriteFileBytes(folder + "/hello.txt", "Hello, world!\n");
  WriteFileBytes(folder + "/docs/numbers.txt", numbers);   // deflated past the 32 KB window
  WriteFileBytes(folder + "/docs/random.bin", PseudoRandomBytes(5000, 3));
}

TEST_F(EncryptedRun, ArchivesFromEachProducerExtractWithThePassword) {
  MakeSourceTree(temp / "src");
  const auto source = ReadTree(temp / "src");
  for (const Producer& producer : kProducers) {
    SCOPED_TRACE(producer.name);
    HostResetScript();
    TempFolder work;
    Image image = MakeImage(Produce(producer, temp / "src", work / "secret.zip", kPassword, "."));

    // The archive is what the producer is known to write, or this test proves less than it says.
    bool deflated = false, checksDiffer = false;
    int files = 0;
    for (const LocalEntry& entry : LocalEntries(image)) {
      if (entry.name.back() == '/') continue;
      SCOPED_TRACE(entry.name);
      ++files;
      EXPECT_EQ(entry.flags & 1, 1);
      EXPECT_EQ((entry.flags & 8) != 0, producer.descriptor);
      deflated |= entry.method == 8;
      checksDiffer |= (entry.modTime >> 8) != (entry.crc >> 24);
      if (entry.name == "empty.txt") {
        EXPECT_EQ(entry.compressedSize, 12u);   // the encryption header alone
      }
    }
    EXPECT_EQ(files, 4);
    EXPECT_EQ(deflated, producer.deflates);
    EXPECT_TRUE(checksDiffer) << "time and CRC give the same check bytes";

    Enter(kPassword);
    EXPECT_EQ(Run(image, work / "out"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ReadTree(work / "out"), source);
    EXPECT_EQ(TestRun.filesDone, 4);
  }
}

// A plain entry, then two encrypted ones: a password that does not verify ends the run at the
// first encrypted entry, after its folders and before its file; the plain file stays.
TEST_F(EncryptedRun, AWrongOrMissingPasswordStopsBeforeTheEntrysFile) {
  WriteFileBytes(temp / "src/first.txt", "not encrypted");
  WriteFileBytes(temp / "src/sub/one.txt", std::string(3000, '1'));
  WriteFileBytes(temp / "src/sub/two.txt", "two");
  const std::map<std::string, std::string> stopped = {{"first.txt", "not encrypted"}, {"sub/", ""}};
  for (const Producer& producer : kProducers) {
    SCOPED_TRACE(producer.name);
    TempFolder work;
    Produce(producer, temp / "src", work / "mixed.zip", nullptr, "first.txt");
    Image image = MakeImage(Produce(producer, temp / "src", work / "mixed.zip", kPassword, "sub/one.txt sub/two.txt"));
    std::vector<LocalEntry> entries = LocalEntries(image);
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_EQ(entries[0].name, "first.txt");
    ASSERT_EQ(entries[0].flags & 1, 0);
    for (size_t i = 1; i < 3; ++i) {
      ASSERT_EQ(entries[i].name.rfind("sub/", 0), 0u);
      ASSERT_EQ(entries[i].flags & 1, 1);
    }
    const std::string wrong = RefusedPassword(image, entries[1]);

    struct Case {
      const char* password;
      int result;
      std::vector<std::string> boxes;
      std::map<std::string, std::string> tree;
    } cases[] = {
        {nullptr, 2, {kNoPassword}, stopped},
        {wrong.c_str(), 2, {kWrongPassword}, stopped},
        {kPassword, 0, {}, ReadTree(temp / "src")},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.password != nullptr ? c.password : "no password");
      HostResetScript();
      TempFolder out;
      Enter(c.password);
      EXPECT_EQ(Run(image, out.path()), c.result);
      EXPECT_EQ(BoxTexts(), c.boxes);
      EXPECT_EQ(ReadTree(out.path()), c.tree);
      EXPECT_EQ(TestRun.outputFile, 0);
    }
  }
}

// Every encrypted entry starts from the password, however much of the one before was read: a
// skipped entry's header is never read, and a decoded one leaves the keys far along.
TEST_F(EncryptedRun, EachEntryStartsAfreshAfterASkippedOrDecodedOne) {
  const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
  for (size_t i = 0; i < names.size(); ++i) {
    std::string text;
    for (int line = 0; line < 300; ++line) text += names[i] + " line " + std::to_string(line * (i + 2)) + "\n";
    WriteFileBytes(temp / ("src/" + names[i]), text);
  }
  const int answers[][3] = {{IDNO, IDYES, IDYES}, {IDYES, IDNO, IDYES}};
  for (const Producer& producer : kProducers) {
    SCOPED_TRACE(producer.name);
    TempFolder work;
    Image image = MakeImage(Produce(producer, temp / "src", work / "abc.zip", kPassword, "a.txt b.txt c.txt"));
    ASSERT_EQ(LocalEntries(image).size(), 3u);
    for (const auto& answer : answers) {
      SCOPED_TRACE(testing::Message() << "answers " << answer[0] << answer[1] << answer[2]);
      HostResetScript();
      TempFolder out;
      for (const std::string& name : names) WriteFileBytes(out / name, "old");
      for (int a : answer) HostQueueAnswer(a);
      Enter(kPassword);
      EXPECT_EQ(Run(image, out.path()), 0);
      EXPECT_EQ(HostBoxes().size(), 3u);   // the three overwrite questions, no failure
      for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(out / names[i]),
                  answer[i] == IDYES ? ReadFileBytes(temp / ("src/" + names[i])) : "old") << names[i];
      }
    }
  }
}

// An empty file is the 12-byte header alone: it is read, and the next entry starts after it.
TEST_F(EncryptedRun, AnEncryptedEmptyFileExtractsEmpty) {
  for (uint16_t flags : {0, 8}) {
    SCOPED_TRACE(flags);
    HostResetScript();
    TempFolder out;
    ZipEntry empty{"empty.txt", ""}, after{"after.txt", "after the empty one"};
    empty.flags = after.flags = flags;
    empty.password = after.password = kPassword;
    Image image = MakeImage(BuildZip({empty, after}));
    ASSERT_EQ(LocalEntries(image).at(0).compressedSize, 12u);
    Enter(kPassword);
    EXPECT_EQ(Run(image, out.path()), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ReadTree(out.path()),
              (std::map<std::string, std::string>{{"empty.txt", ""}, {"after.txt", "after the empty one"}}));
    EXPECT_EQ(TestRun.filesDone, 2);
    EXPECT_EQ(HostShownFiles().size(), 1u);   // only the entry with data
  }
}

// About one wrong password in 256 passes the one-byte check: the data then decrypts to
// rubbish, and the CRC comparison reports it.
TEST_F(EncryptedRun, AWrongPasswordThatPassesTheCheckFailsTheCrc) {
  for (uint16_t method : {0, 8}) {
    SCOPED_TRACE(method);
    HostResetScript();
    TempFolder out;
    ZipEntry entry{"data.txt", std::string(5000, 'd')};
    entry.method = method;
    entry.password = kPassword;
    Image image = MakeImage(BuildZip({entry}));
    std::string lucky = "lucky";
    while (!PasswordPassesCheck(image.bytes, image.zipStart, lucky)) lucky += "!";
    Enter(lucky.c_str());
    EXPECT_EQ(Run(image, out.path()), 2);
    ASSERT_EQ(HostBoxes().size(), 1u);
    const std::string& text = HostBoxes()[0].text;
    char expected[32];
    snprintf(expected, sizeof expected, "(should be %08x)", Crc32Of(entry.data));
    EXPECT_EQ(text.rfind("ZIP damaged: file " + Backslashed(out / "data.txt") + ": Bad CRC ", 0), 0u) << text;
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_TRUE(PathPresent(out / "data.txt"));
  }
}

// The header is read straight from the archive: cut inside it, the run ends with read failure
// 14 (with no password it is not read at all).
TEST_F(EncryptedRun, AnArchiveEndingInsideTheEncryptionHeader) {
  ZipEntry secret{"secret.txt", "the secret"};
  secret.password = kPassword;
  const Image whole = MakeImage(BuildZip({{"first.txt", "plain"}, secret}));
  const LocalEntry entry = LocalEntries(whole).at(1);
  const size_t header = entry.at + 30 + entry.name.size();
  struct Case {
    size_t headerBytes;   // of the 12 that remain
    const char* password;
    std::string box;
  } cases[] = {
      {0, kPassword, ""},
      {11, kPassword, ""},
      {11, nullptr, kNoPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.headerBytes << (c.password ? " with password" : " without"));
    HostResetScript();
    TempFolder out;
    Image cut = whole;
    cut.bytes.resize(header + c.headerBytes);
    Enter(c.password);
    EXPECT_EQ(Run(cut, out.path()), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box.empty() ? ReadFailureText(14) : c.box});
    EXPECT_EQ(ReadTree(out.path()), (std::map<std::string, std::string>{{"first.txt", "plain"}}));
  }
}

}  // namespace
