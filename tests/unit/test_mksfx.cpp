// The builder mksfx, run as a user runs it. Its images are read back three ways: by the
// stub's own start-up checks and extraction run (the core, on the host), by Python's zipfile
// and Info-ZIP's tools, and field by field here. The stub it builds on is a small PE made
// with the cross compiler, holding a configuration record stamped by stamp_entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kMksfx = std::string(BIN_DIR) + "/mksfx";

void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}
std::string Le16Bytes(uint16_t value) { return {char(value), char(value >> 8)}; }
std::string Le32Bytes(uint32_t value) {
  return Le16Bytes(uint16_t(value)) + Le16Bytes(uint16_t(value >> 16));
}
const uint16_t kUtf8 = 0x0800;  // general-purpose flag bit 11: the name is UTF-8
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Lists each entry of a ZIP (or a self-extractor) with its stored data, independently of mksfx:
// name, method, CRC, size and the CRC-32 of the compressed bytes as they lie in the file.
const char kRawListScript[] = R"(
import sys, zipfile, struct, zlib
with open(sys.argv[1], 'rb') as f:
    for info in zipfile.ZipFile(f).infolist():
        f.seek(info.header_offset)
        header = f.read(30)
        n, e = struct.unpack('<HH', header[26:30])
        f.seek(info.header_offset + 30 + n + e)
        raw = f.read(info.compress_size)
        print(info.filename, info.compress_type, info.CRC, info.file_size, zlib.crc32(raw))
)";

// Writes a ZIP of `source` to stdout through a pipe, as a program streaming its output does:
// every entry gets bit 3, and stored entries zero sizes in their local headers.
const char kPipeZipScript[] = R"(
import os, sys, zipfile
zip64 = len(sys.argv) > 2
with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in sorted(os.walk(sys.argv[1])):
        for name in sorted(files):
            path = os.path.join(root, name)
            with open(path, 'rb') as source, z.open(os.path.relpath(path, sys.argv[1]), 'w',
                                                     force_zip64=zip64) as target:
                target.write(source.read())
        if not dirs and not files:
            z.writestr(os.path.relpath(root, sys.argv[1]) + '/', b'')
)";

// An entry of a crafted archive: data stored as given, any method, flags and extra fields.
struct CraftedEntry {
  CraftedEntry(std::string name, uint16_t method = 0, uint16_t flags = 0, std::string data = "data",
               std::string extra = "", bool zip64Size = false)
      : name(name), method(method), flags(flags), data(data), extra(extra), zip64Size(zip64Size) {}
  std::string name;
  uint16_t method;
  uint16_t flags;
  std::string data;
  std::string extra;
  bool zip64Size;  // a ZIP64 field claims 5 GB uncompressed
};

std::string CraftZip(const std::vector<CraftedEntry>& entries) {
  std::string local, central;
  for (const CraftedEntry& e : entries) {
    std::string extra = e.extra;
    uint32_t size = uint32_t(e.data.size());
    if (e.zip64Size) {
      extra += Le16Bytes(1) + Le16Bytes(8) + Le32Bytes(0x40000000) + Le32Bytes(1);
      size = 0xFFFFFFFF;
    }
    const std::string fields =
        Le16Bytes(20) + Le16Bytes(e.flags) + Le16Bytes(e.method) + Le32Bytes(0x5A8C6C2F) +
        Le32Bytes(Crc32Of(e.data)) + Le32Bytes(uint32_t(e.data.size())) + Le32Bytes(size) +
        Le16Bytes(uint16_t(e.name.size())) + Le16Bytes(uint16_t(extra.size()));
    // No comment, disk 0, no attributes, then the local header's offset.
    central += "PK\1\2" + Le16Bytes(20) + fields + std::string(10, '\0') +
               Le32Bytes(uint32_t(local.size())) + e.name + extra;
    local += "PK\3\4" + fields + e.name + extra + e.data;
  }
  return local + central + "PK\5\6" + std::string(4, '\0') + Le16Bytes(uint16_t(entries.size())) +
         Le16Bytes(uint16_t(entries.size())) + Le32Bytes(uint32_t(central.size())) +
         Le32Bytes(uint32_t(local.size())) + Le16Bytes(0);
}

// The PE fields a test looks at, read from the image.
struct PeFacts {
  uint32_t peOffset, sectionCount, fileAlignment, sectionAlignment, sizeOfImage, initializedData;
  std::string lastName;
  uint32_t lastVirtualSize, lastVirtualAddress, lastRawSize, lastRawPointer, lastFlags;
  uint32_t previousVirtualEnd;
  std::string previousName;  // the section before the last
  uint32_t previousRawSize, previousRawPointer;
};

PeFacts ReadPe(const std::string& image) {
  PeFacts pe{};
  pe.peOffset = GetLe32(image, 60);
  const size_t optional = pe.peOffset + 24;
  pe.sectionCount = GetLe16(image, pe.peOffset + 6);
  pe.initializedData = GetLe32(image, optional + 8);
  pe.sectionAlignment = GetLe32(image, optional + 32);
  pe.fileAlignment = GetLe32(image, optional + 36);
  pe.sizeOfImage = GetLe32(image, optional + 56);
  const size_t table = optional + GetLe16(image, pe.peOffset + 20);
  for (uint32_t i = 0; i + 1 < pe.sectionCount; ++i) {
    const size_t s = table + 40 * i;
    pe.previousVirtualEnd =
        std::max(pe.previousVirtualEnd,
                 GetLe32(image, s + 12) + std::max(GetLe32(image, s + 8), GetLe32(image, s + 16)));
  }
  const size_t last = table + 40 * (pe.sectionCount - 1), previous = last - 40;
  pe.previousName = image.substr(previous, 8);
  pe.previousRawSize = GetLe32(image, previous + 16);
  pe.previousRawPointer = GetLe32(image, previous + 20);
  pe.lastName = image.substr(last, 8);
  pe.lastVirtualSize = GetLe32(image, last + 8);
  pe.lastVirtualAddress = GetLe32(image, last + 12);
  pe.lastRawSize = GetLe32(image, last + 16);
  pe.lastRawPointer = GetLe32(image, last + 20);
  pe.lastFlags = GetLe32(image, last + 36);
  return pe;
}

SfxConfig RecordOf(const std::string& image, size_t* at = nullptr) {
  const size_t found = image.find(std::string("KVQ\1sfx\2", 8));
  SfxConfig record{};
  if (found == std::string::npos) {
    ADD_FAILURE() << "no configuration record";
    return record;
  }
  image.copy(reinterpret_cast<char*>(&record), sizeof record, found);
  if (at != nullptr) *at = found;
  return record;
}

class Mksfx : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StandInStubPath().empty()) GTEST_SKIP() << "i686-w64-mingw32-gcc is needed for a stub";
    source_ = dir_ / "src";
    WriteFileBytes(source_ + "/hello.txt",
                   std::string(400, 'h') + "ello, world\n" + std::string(300, 'o'));
    WriteFileBytes(source_ + "/a b.txt", "spaced\n");
    WriteFileBytes(source_ + "/sub/data.bin", PseudoRandomBytes(3000, 7));
    WriteFileBytes(source_ + "/sub/deeper/empty.txt", "");
    mkdir((source_ + "/emptydir").c_str(), 0755);
    WriteFileBytes(dir_ / "rawlist.py", kRawListScript);
    WriteFileBytes(dir_ / "pipezip.py", kPipeZipScript);
    pristine_ = Config;
  }
  void TearDown() override {
    TestRun.password = nullptr;
    Config = pristine_;
  }

  Outcome Build(const std::string& input, const std::string& output,
                const std::string& options = "") {
    return RunShell("'" + kMksfx + "' --stub '" + StandInStubPath() + "' " + options + " '" + input +
                        "' -o '" + output + "'",
                    dir_);
  }

  std::string RawList(const std::string& zip) {
    const Outcome listed = RunShell("python3 '" + (dir_ / "rawlist.py") + "' '" + zip + "'", dir_);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    return listed.out;
  }

  // The stub's start-up checks over the image, as the core runs them: true when it would start.
  bool StartsLikeStub(const std::string& image) {
    PrepareCore();
    HostResetScript();
    // Start-up allocates the extraction and settings buffers and unpacks the message table
    // itself.
    ReleaseRun(&TestRun);
    MessageTable = nullptr;
    const std::string path = dir_ / "started.exe";
    WriteFileBytes(path, image);
    Config = RecordOf(image);
    strncpy(Process.selfPath, path.c_str(), sizeof Process.selfPath - 1);
    TestRun.folder[0] = 0;
    Process.caption[0] = Process.infoText[0] = 0;   // as in a new process
    const bool started = StartUp(&TestRun, "", kExitDeclined);
    EXPECT_TRUE(HostBoxes().empty()) << HostBoxes().front().text;
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    Process.openingMessage[0] = 0;
    return started;
  }

  // Runs the core's extraction over the image, as the stub's Unzip does, into `extracted`:
  // ExtractAll's result, and the texts of the boxes it showed.
  std::pair<int, std::vector<std::string>> RunLikeStub(const std::string& imagePath,
                                                       const char* password) {
    const std::string target = dir_ / "extracted";
    RunShell("rm -rf '" + target + "' && mkdir '" + target + "'", dir_);
    std::string passwordText = password != nullptr ? password : "";
    HostResetScript();
    LoadImage(ImageFromFile(imagePath), dir_ / "loaded.exe");
    TestRun.password = password != nullptr ? &passwordText[0] : nullptr;
    const int result = RunExtract(target);
    TestRun.password = nullptr;
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    return {result, BoxTexts()};
  }

  std::map<std::string, std::string> ExtractLikeStub(const std::string& imagePath,
                                                     const char* password = nullptr) {
    const auto [result, boxes] = RunLikeStub(imagePath, password);
    EXPECT_EQ(result, 0);
    for (const std::string& box : boxes) ADD_FAILURE() << "box: " << box;
    return ReadTree(dir_ / "extracted");
  }

  TempFolder dir_;
  std::string source_;
  SfxConfig pristine_;
};

TEST_F(Mksfx, FromAFolderWritesTheImageLayout) {
  const std::string output = dir_ / "setup.exe";
  const Outcome built =
      Build(source_, output,
            "--default-folder 'C:\\Out' --message Hi --caption Cap --info 'Some info' --overwrite");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string stub = ReadFileBytes(StandInStubPath());
  const std::string image = ReadFileBytes(output);
  size_t recordAt = 0;
  const SfxConfig record = RecordOf(image, &recordAt);
  const PeFacts before = ReadPe(stub), pe = ReadPe(image);

  // The last section holds the settings texts and the archive, the one before it the
  // resources, and the headers account for both.
  EXPECT_EQ(pe.sectionCount, before.sectionCount + 2);
  EXPECT_EQ(pe.previousName, std::string(".rsrc\0\0\0", 8));
  EXPECT_EQ(pe.lastName, "_tarnix_");
  EXPECT_EQ(pe.lastFlags, 0xE2000040u);
  EXPECT_EQ(pe.lastRawPointer, uint32_t(record.headerStart));
  EXPECT_EQ(pe.lastRawPointer % pe.fileAlignment, 0u);
  EXPECT_EQ(image.size() % pe.fileAlignment, 0u);
  // The file holds the whole archive in the section, but the loader maps only the settings
  // texts: the address space a self-extractor needs does not grow with its archive.
  EXPECT_EQ(pe.lastVirtualSize, record.zipStart - record.headerStart);
  EXPECT_EQ(pe.lastRawSize, AlignUp(record.endRecordStart + 22 - record.headerStart, pe.fileAlignment));
  EXPECT_EQ(pe.lastRawPointer + pe.lastRawSize, image.size());
  EXPECT_EQ(pe.lastVirtualAddress, AlignUp(pe.previousVirtualEnd, pe.sectionAlignment));
  EXPECT_EQ(pe.sizeOfImage,
            AlignUp(pe.lastVirtualAddress + pe.lastVirtualSize, pe.sectionAlignment));
  EXPECT_EQ(pe.initializedData, before.initializedData + pe.previousRawSize + pe.lastRawSize);
  // Apart from the PE headers and the record, the stub's bytes are kept, then zero fill, then
  // the resources (the stand-in stub's headers have room for two more sections).
  std::string kept = image.substr(0, stub.size());
  const size_t headersEnd = before.peOffset + 248 + 40 * pe.sectionCount;
  kept.replace(before.peOffset, headersEnd - before.peOffset, stub, before.peOffset,
               headersEnd - before.peOffset);
  kept.replace(recordAt, sizeof record, stub, recordAt, sizeof record);
  EXPECT_TRUE(kept == stub);
  EXPECT_EQ(image.substr(stub.size(), pe.previousRawPointer - stub.size()),
            std::string(pe.previousRawPointer - stub.size(), '\0'));
  EXPECT_EQ(pe.previousRawPointer + pe.previousRawSize, record.headerStart);
  if (HaveTool("i686-w64-mingw32-objdump")) {
    const Outcome dumped = RunShell("i686-w64-mingw32-objdump -h '" + output + "'", dir_);
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("_tarnix_"), std::string::npos) << dumped.out;
  }

  // The record and the settings texts.
  const std::string texts = std::string("C:\\Out\0\0Hi\0Cap\0Some info\0", 25);
  EXPECT_EQ(image.substr(record.headerStart, record.zipStart - record.headerStart), texts);
  EXPECT_EQ(image.substr(record.zipStart, 4), "PK\3\4");
  EXPECT_EQ(image.substr(record.endRecordStart, 4), "PK\5\6");
  EXPECT_EQ(uint32_t(record.totalSize), 712u + 7 + 3000);
  EXPECT_EQ(uint32_t(record.flags), uint32_t(SFX_HAS_CAPTION | SFX_OVERWRITE));
  EXPECT_EQ(int(record.complete), -1);
  EXPECT_EQ(uint32_t(record.unused44), 8u);
  EXPECT_EQ(uint32_t(record.entryPoint), GetLe32(image, pe.peOffset + 40));
  std::string zeroed = image.substr(0, record.zipStart);
  PutLe32(zeroed, recordAt + 8, 0);
  EXPECT_EQ(uint32_t(record.stubCrc), Crc32Of(zeroed));

  // The stub starts, and extracts the tree as it was; common tools read the archive too.
  EXPECT_TRUE(StartsLikeStub(image));
  EXPECT_STREQ(TestRun.folder, "C:\\Out");
  EXPECT_EQ(ExtractLikeStub(output), ReadTree(source_));
  const Outcome tested = RunShell("unzip -tq '" + output + "'", dir_);
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;

  // Sorted names, a folder entry only for the empty folder, stored when Deflate does not pay.
  const Outcome listed = RunShell(
      "python3 -c \"import zipfile,sys; [print(i.filename, i.compress_type) for i in "
      "zipfile.ZipFile(sys.argv[1]).infolist()]\" '" +
          output + "'",
      dir_);
  EXPECT_EQ(listed.out,
            "a b.txt 0\nemptydir/ 0\nhello.txt 8\nsub/data.bin 0\nsub/deeper/empty.txt 0\n");
}

// The self-extractor shows its settings texts in the ANSI code page, so text typed in UTF-8
// is converted like names (ASCII stays byte for byte, as above); a text that does not
// convert stops the build naming its option.
TEST_F(Mksfx, SettingsTextsAreConvertedToTheTargetCodePage) {
  const std::string output = dir_ / "out.exe";
  const auto texts = [&] {
    const std::string image = ReadFileBytes(output);
    const SfxConfig record = RecordOf(image);
    return image.substr(record.headerStart, record.zipStart - record.headerStart);
  };
  // A byte order mark, "Grüße", a Windows line end.
  WriteFileBytes(dir_ / "message.txt", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\n");
  Outcome built = Build(source_, output,
                        "--fast --default-folder 'C:\\Caf\xC3\xA9' --message-file '" +
                            (dir_ / "message.txt") +
                            "' --caption '\xE2\x82\xAC 5' --info 'na\xC3\xAFve'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(texts(), std::string("C:\\Caf\xE9\0\0Gr\xFC\xDF" "e\0\x80 5\0na\xEFve\0", 25));
  EXPECT_TRUE(StartsLikeStub(ReadFileBytes(output)));
  // The stub holds its texts in UTF-8 (the host reads the image's page as Latin-1).
  EXPECT_STREQ(TestRun.folder, "C:\\Caf\xC3\xA9");
  const Outcome checked = RunShell("'" + kMksfx + "' --check '" + output + "'", dir_);
  EXPECT_NE(checked.out.find("caption:         \"\xE2\x82\xAC 5\""), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("opening message: \"Gr\xC3\xBC\xC3\x9F" "e\""), std::string::npos);

  // Привет, in Windows-1251 for Cyrillic systems.
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  built = Build(source_, output, "--fast --codepage 1251 --caption '" + cyrillic + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(texts(), std::string("\0\0\0\xCF\xF0\xE8\xE2\xE5\xF2\0\0", 11));

  WriteFileBytes(dir_ / "info.txt", cyrillic + "\n");
  const struct {
    std::string options;
    std::string message;
  } refused[] = {
      {"--caption '\xE6\x97\xA5'",
       "the text of --caption has a character ('\xE6\x97\xA5') that code page 1252 cannot hold"},
      {"--default-folder 'C:\\\xD0\x9F'",
       "the text of --default-folder has a character ('\xD0\x9F')"},
      {"--message \"$(printf 'x\\377')\"", "the text of --message is not UTF-8"},
      {"--info-file '" + (dir_ / "info.txt") + "'",
       "the text of --info-file '" + (dir_ / "info.txt") + "' has a character ('\xD0\x9F')"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.options);
    unlink(output.c_str());
    built = Build(source_, output, "--fast " + c.options);
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(output));
  }
}

TEST_F(Mksfx, SameInputsGiveTheSameBytesAndFileTimesBecomeDosTimes) {
  struct tm local {};
  local.tm_year = 2020 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;  // odd: rounded up to the next 2 seconds
  local.tm_isdst = -1;
  const struct utimbuf times = {mktime(&local), mktime(&local)};
  ASSERT_EQ(utime((source_ + "/hello.txt").c_str(), &times), 0);

  // The output's name is an input too (the version texts hold it): one name, two folders.
  mkdir((dir_ / "one").c_str(), 0755);
  mkdir((dir_ / "two").c_str(), 0755);
  ASSERT_EQ(Build(source_, dir_ / "one/setup.exe").exitCode, 0);
  ASSERT_EQ(Build(source_, dir_ / "two/setup.exe").exitCode, 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "one/setup.exe"), ReadFileBytes(dir_ / "two/setup.exe"));

  const Outcome stamp = RunShell(
      "python3 -c \"import zipfile,sys; print(zipfile.ZipFile(sys.argv[1])"
      ".getinfo('hello.txt').date_time)\" '" +
          (dir_ / "one/setup.exe") + "'",
      dir_);
  EXPECT_EQ(stamp.out, "(2020, 5, 6, 7, 8, 10)\n");
}

struct Producer {
  const char* what;
  const char* tool;
  const char* command;  // run in the source folder; writes ../in.zip
};

// A listing of RawList with names as mksfx writes them: without a leading "./", and without
// the entry "./".
std::string WithoutLeadingDots(const std::string& listing) {
  std::string kept;
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find('\n', at);
    std::string line = listing.substr(at, end - at + 1);
    at = end == std::string::npos ? listing.size() : end + 1;
    if (line.compare(0, 3, "./ ") == 0) continue;
    kept += line.compare(0, 2, "./") == 0 ? line.substr(2) : line;
  }
  return kept;
}

// Each producer's entries keep their data; local headers become true (the stub's run checks
// every CRC and size against them), whatever descriptors, prefixes and trailers came with them.
TEST_F(Mksfx, KeepsTheDataOfZipsFromCommonProducers) {
  const Producer producers[] = {
      {"Info-ZIP zip", "zip", "zip -q -r -9 ../in.zip ."},
      {"Info-ZIP zip to a pipe (bit 3)", "zip", "zip -q -r - . | cat > ../in.zip"},
      {"zip with a comment", "zip",
       "zip -q -r ../in.zip . && echo 'a comment' | zip -q -z ../in.zip"},
      {"data in front, offsets not adjusted", "zip",
       "zip -q -r ../plain.zip . && (head -c 999 /dev/zero; cat ../plain.zip) > ../in.zip"},
      {"data in front, offsets adjusted", "zip",
       "zip -q -r ../plain.zip . && (head -c 999 /dev/zero; cat ../plain.zip) > ../in.zip && zip "
       "-q -A ../in.zip"},
      {"padding after the end record", "zip",
       "zip -q -r ../plain.zip . && (cat ../plain.zip; head -c 700 /dev/zero) > ../in.zip"},
      {"Python zipfile to a pipe (bit 3, stored sizes 0)", "python3",
       "python3 ../pipezip.py . | cat > ../in.zip"},
      {"Python zipfile, ZIP64 fields and 24-byte descriptors", "python3",
       "python3 ../pipezip.py . zip64 | cat > ../in.zip"},
      {"bsdtar (bit 3, ./ names)", "bsdtar", "bsdtar --format zip -cf ../in.zip ."},
      {"7-Zip", "7zz", "7zz a -tzip -mx=9 ../in.zip . >/dev/null"},
      {"7-Zip to a pipe (bit 3)", "7zz", "7zz a -tzip -so . 2>/dev/null | cat > ../in.zip"},
      {"jar (bit 3, UTF-8 flag)", "jar", "jar cfM ../in.zip ."},
  };
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.what);
    if (!HaveTool(producer.tool)) continue;
    RunShell("rm -f '" + (dir_ / "in.zip") + "'", dir_);
    const Outcome made = RunShell("cd '" + source_ + "' && " + producer.command, dir_);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string output = dir_ / "out.exe";
    const Outcome built = Build(dir_ / "in.zip", output);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(RawList(output), WithoutLeadingDots(RawList(dir_ / "in.zip")));
    EXPECT_TRUE(StartsLikeStub(ReadFileBytes(output)));
    EXPECT_EQ(ExtractLikeStub(output), ReadTree(source_));
    EXPECT_EQ(RecordOf(ReadFileBytes(output)).flags & SFX_ASK_PASSWORD, 0u);
  }
}

// Encrypted entries keep bit 3 where they had it, since the stub's check byte depends on it;
// the password prompt is switched on unless the user turns it off.
TEST_F(Mksfx, KeepsTraditionallyEncryptedEntriesExtractable) {
  const Producer producers[] = {
      {"Info-ZIP zip -P (bit 3, time check byte)", "zip", "zip -q -r -P secret ../in.zip ."},
      {"7-Zip ZipCrypto (CRC check byte)", "7zz",
       "7zz a -tzip -psecret -mem=ZipCrypto ../in.zip . >/dev/null"},
  };
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.what);
    if (!HaveTool(producer.tool)) continue;
    RunShell("rm -f '" + (dir_ / "in.zip") + "'", dir_);
    ASSERT_EQ(RunShell("cd '" + source_ + "' && " + producer.command, dir_).exitCode, 0);
    const std::string output = dir_ / "out.exe";
    ASSERT_EQ(Build(dir_ / "in.zip", output).exitCode, 0);
    EXPECT_EQ(RawList(output), RawList(dir_ / "in.zip"));
    EXPECT_EQ(RecordOf(ReadFileBytes(output)).flags & SFX_ASK_PASSWORD, uint32_t(SFX_ASK_PASSWORD));
    EXPECT_EQ(ExtractLikeStub(output, "secret"), ReadTree(source_));

    ASSERT_EQ(Build(dir_ / "in.zip", output, "--no-ask-password").exitCode, 0);
    EXPECT_EQ(RecordOf(ReadFileBytes(output)).flags & SFX_ASK_PASSWORD, 0u);
  }
}

// UTF-8 names from Linux become Windows-1252 where it holds them, and stay UTF-8 under the
// entry's UTF-8 flag where it does not, or everywhere beyond ASCII with --unicode-names; a
// name that is not text stops the build naming the file; --raw-names keeps the bytes.
TEST_F(Mksfx, FolderNamesBecomeWindows1252OrUtf8) {
  const struct {
    const char* what;
    std::string file;
    const char* options;
    std::string entry;   // the name in the first local header; empty: refused
    const char* reason;  // part of the refusal, after the file's name; null: stored as UTF-8
  } cases[] = {
      {"e acute", "caf\xC3\xA9.txt", "", "caf\xE9.txt", "in the code page"},
      {"euro sign and en dash (0x80 to 0x9F)", "\xE2\x82\xAC\xE2\x80\x93.txt", "",
       "\x80\x96.txt", "in the code page"},
      {"no Windows-1252 form", "\xE6\x97\xA5.txt", "", "\xE6\x97\xA5.txt", nullptr},
      {"a character 1252 leaves undefined", "\xC2\x81.txt", "", "\xC2\x81.txt", nullptr},
      {"Greek with --codepage 1253", "\xCE\xB1.txt", "--codepage 1253", "\xE1.txt",
       "in the code page"},
      {"e acute with --unicode-names", "caf\xC3\xA9.txt", "--unicode-names", "caf\xC3\xA9.txt",
       nullptr},
      {"ASCII with --unicode-names", "plain.txt", "--unicode-names", "plain.txt",
       "in the code page"},
      {"not UTF-8", "caf\xE9.txt", "", "", "is not UTF-8"},
      {"not UTF-8, kept", "caf\xE9.txt", "--raw-names", "caf\xE9.txt", "in the code page"},
      {"UTF-8, kept", "caf\xC3\xA9.txt", "--raw-names", "caf\xC3\xA9.txt", "in the code page"},
      {"--unicode-names and --raw-names", "caf\xC3\xA9.txt", "--unicode-names --raw-names", "",
       "give one or the other"},
      {"a colon", "x:y.txt", "", "", "'x:y.txt': the name holds ':'"},
      {"a question mark", "what?.txt", "", "", "'what?.txt': the name holds '?'"},
      {"a pipe, kept", "pipe|.txt", "--raw-names", "", "'pipe|.txt': the name holds '|'"},
      {"a device with a superscript", "COM\xC2\xB9.txt", "", "",
       "names a Windows device (COM\xC2\xB9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ / "names", output = dir_ / "names.exe";
    RunShell("rm -rf '" + folder + "' '" + output + "'", dir_);
    WriteFileBytes(folder + "/" + c.file, "named\n");
    const Outcome built = Build(folder, output, c.options);
    if (c.entry.empty()) {
      EXPECT_NE(built.exitCode, 0);
      if (built.exitCode == 1) {  // a usage error names no file
        EXPECT_NE(built.err.find("'" + c.file + "'"), std::string::npos) << built.err;
      }
      EXPECT_NE(built.err.find(c.reason), std::string::npos) << built.err;
      EXPECT_FALSE(PathPresent(output));
      continue;
    }
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string image = ReadFileBytes(output);
    const size_t local = RecordOf(image).zipStart;
    const size_t central = image.find("PK\1\2", local);
    EXPECT_EQ(image.substr(local + 30, GetLe16(image, local + 26)), c.entry);
    const uint16_t utf8 = c.reason == nullptr ? kUtf8 : 0;
    EXPECT_EQ(GetLe16(image, local + 6) & kUtf8, utf8);
    EXPECT_EQ(GetLe16(image, central + 8) & kUtf8, utf8);
    // Made by NTFS, not MS-DOS, under the flag: Info-ZIP's unzip reads DOS names in a DOS page.
    EXPECT_EQ(GetLe16(image, central + 4) >> 8, utf8 ? 11 : 0);
    // Created under the name the stub makes of it: a name in the code page is read into UTF-8,
    // here through the host's page, Latin-1.
    const std::string created = utf8 ? c.entry : AsCoreText(c.entry);
    EXPECT_EQ(ExtractLikeStub(output), (std::map<std::string, std::string>{{created, "named\n"}}));
  }
}

// Walks the local headers of an image as the stub does: each entry's header fields and data.
struct LocalEntry {
  std::string name;
  uint16_t versionNeeded, flags, method;
  uint32_t crc;
  std::string data;
  size_t at;
};
std::vector<LocalEntry> LocalEntries(const std::string& image) {
  std::vector<LocalEntry> entries;
  for (size_t at = RecordOf(image).zipStart; image.compare(at, 4, "PK\3\4") == 0;) {
    LocalEntry e{image.substr(at + 30, GetLe16(image, at + 26)), GetLe16(image, at + 4),
                 GetLe16(image, at + 6), GetLe16(image, at + 8), GetLe32(image, at + 14), "", at};
    const size_t data = at + 30 + e.name.size() + GetLe16(image, at + 28);
    e.data = image.substr(data, GetLe32(image, at + 18));
    at = data + e.data.size();
    entries.push_back(e);
  }
  return entries;
}

// Every file is encrypted behind a 12-byte header whose check byte is its CRC's high byte (no
// bit 3); the self-extractor asks for the password; the same inputs give the same bytes, and
// neither the password nor the files' contents stand in the file in clear.
TEST_F(Mksfx, EncryptsAFolderWithAPasswordFromAFile) {
  WriteFileBytes(source_ + "/copy1.txt", "the same words in two files\n");
  WriteFileBytes(source_ + "/copy2.txt", "the same words in two files\n");
  // The first line counts, without its CRLF; UTF-8 becomes the Windows-1252 bytes that the
  // self-extractor's dialog gives for the same typing.
  WriteFileBytes(dir_ / "password.txt", "Geheimw\xC3\xB6rter\r\nsecond line\n");
  const std::string password = "Geheimw\xF6rter";
  // One output name in two folders: the version texts hold the name.
  const std::string one = dir_ / "one/setup.exe", two = dir_ / "two/setup.exe";
  mkdir((dir_ / "one").c_str(), 0755);
  mkdir((dir_ / "two").c_str(), 0755);
  const Outcome built =
      Build(source_, one, "--fast --password-file '" + (dir_ / "password.txt") + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  ASSERT_EQ(Build(source_, two, "--fast --password-file='" + (dir_ / "password.txt") + "'").exitCode,
            0);
  const std::string image = ReadFileBytes(one);
  EXPECT_TRUE(image == ReadFileBytes(two)) << "two builds differ";
  EXPECT_EQ(uint32_t(RecordOf(image).flags), uint32_t(SFX_ASK_PASSWORD));
  EXPECT_NE(built.out.find("weak"), std::string::npos) << built.out;
  for (const std::string& secret : {password, std::string("Geheimw\xC3\xB6rter")}) {
    EXPECT_EQ(image.find(secret), std::string::npos);
    EXPECT_EQ(built.out.find(secret) + built.err.find(secret), 2 * std::string::npos);
  }

  const std::vector<LocalEntry> entries = LocalEntries(image);
  ASSERT_EQ(entries.size(), 7u);
  std::map<std::string, std::string> data;
  for (const LocalEntry& e : entries) {
    SCOPED_TRACE(e.name);
    data[e.name] = e.data;
    if (e.name.back() == '/') {
      EXPECT_EQ(e.flags, 0u);
      continue;
    }
    EXPECT_EQ(e.flags, 1u);
    EXPECT_GE(e.versionNeeded, 20u);
    EXPECT_TRUE(PasswordPassesCheck(image, e.at, password));
  }
  EXPECT_EQ(data["sub/deeper/empty.txt"].size(), 12u);
  EXPECT_EQ(data["a b.txt"].size(), 12u + 7);  // stored
  EXPECT_EQ(image.find("spaced\n"), std::string::npos);
  EXPECT_EQ(image.find("the same words"), std::string::npos);
  // Different names, different headers: equal contents do not share a keystream.
  EXPECT_EQ(data["copy1.txt"].size(), data["copy2.txt"].size());
  EXPECT_NE(data["copy1.txt"].substr(0, 12), data["copy2.txt"].substr(0, 12));
  EXPECT_NE(data["copy1.txt"].substr(12), data["copy2.txt"].substr(12));

  EXPECT_EQ(ExtractLikeStub(one, password.c_str()), ReadTree(source_));
  using Run = std::pair<int, std::vector<std::string>>;
  EXPECT_EQ(RunLikeStub(one, "Geheimworter"), Run(2, {"Incorrect password specified"}));
  EXPECT_EQ(RunLikeStub(one, nullptr), Run(2, {"No password specified"}));
  EXPECT_EQ(ReadTree(dir_ / "extracted"), (std::map<std::string, std::string>{}));
  if (HaveTool("unzip")) {
    const Outcome tested = RunShell("unzip -tq -P '" + password + "' '" + one + "'", dir_);
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  }
}

struct PasswordFailure {
  const char* what;
  std::string arguments;    // options, input and output
  const char* contents;     // of password.txt; null: none is written
  int exitCode;             // 0: built
  const char* message;      // part of the message on stderr
};

// Each way a password can be refused ends the run with a message that does not show it, and
// writes nothing.
TEST_F(Mksfx, RefusesPasswordsItCannotUseWithoutShowingThem) {
  const std::string file = dir_ / "password.txt", output = dir_ / "out.exe";
  const std::string fromFile = "--password-file '" + file + "' ";
  const std::string build = "'" + source_ + "' -o '" + output + "'";
  const std::string longest(254, 'S'), tooLong = longest + "w0rdfish",
                    overBuffer = std::string(5000, 'S') + "w0rdfish\n";
  const PasswordFailure cases[] = {
      {"a missing file", fromFile + build, nullptr, 1, "cannot open the password file"},
      {"an empty first line", fromFile + build, "\nSw0rdfish\n", 1, "is empty"},
      {"an empty file", fromFile + build, "", 1, "is empty"},
      {"254 characters", fromFile + build, longest.c_str(), 0, nullptr},
      {"255 characters", fromFile + build, tooLong.c_str(), 1, "longer than 254"},
      {"a line longer than the reading buffer", fromFile + build, overBuffer.c_str(), 1,
       "longer than 254"},
      {"a tab", fromFile + build, "Sw0rd\tfish", 1, "control character"},
      {"a character Windows-1252 lacks", fromFile + build, "Sw0rdfish\xE6\x97\xA5", 1,
       "cannot hold"},
      {"not UTF-8", fromFile + build, "Sw0rdfish\xF6", 1, "is not UTF-8"},
      {"a ZIP file as input", fromFile + "'" + (dir_ / "in.zip") + "' -o '" + output + "'",
       "Sw0rdfish", 1, "only be given for a folder"},
      {"--password with no terminal", "--password " + build, nullptr, 1, "no terminal"},
      {"--password=value", "--password=Sw0rdfish " + build, nullptr, 2,
       "--password takes no value"},
      {"--password value", "--password Sw0rdfish " + build, nullptr, 2,
       "--password takes no value"},
      {"both ways", fromFile + "--password " + build, "Sw0rdfish", 2, "either --password or"},
      {"with --check", fromFile + "--check '" + output + "'", "Sw0rdfish", 2,
       "--check takes only"},
  };
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"fine.txt"}}));
  for (const PasswordFailure& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(file.c_str());
    unlink(output.c_str());
    if (c.contents != nullptr) WriteFileBytes(file, c.contents);
    // setsid: no controlling terminal, as under a build server.
    const Outcome built = RunShell(
        "setsid '" + kMksfx + "' --stub '" + StandInStubPath() + "' --fast " + c.arguments, dir_);
    EXPECT_EQ(built.exitCode, c.exitCode) << built.err;
    EXPECT_EQ(built.out.find("w0rd") + built.err.find("w0rd"), 2 * std::string::npos);
    if (c.exitCode == 0) {
      EXPECT_EQ(ExtractLikeStub(output, c.contents), ReadTree(source_));
      continue;
    }
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(output));
  }
}

// Types the two passwords into mksfx on a pseudo-terminal; prints what the terminal showed,
// then whether echo was off while the password was asked for.
const char kTerminalScript[] = R"(
import os, pty, sys, termios
command, first, second = sys.argv[1:-2], sys.argv[-2], sys.argv[-1]
pid, fd = pty.fork()
if pid == 0:
    os.execv(command[0], command)
shown = b''
def read_until(text):
    global shown
    while text not in shown:
        shown += os.read(fd, 1024)
read_until(b'Password: ')
echo_off = not termios.tcgetattr(fd)[3] & termios.ECHO
os.write(fd, first.encode() + b'\n')
read_until(b'Password again: ')
os.write(fd, second.encode() + b'\n')
try:
    while True:
        piece = os.read(fd, 1024)
        if not piece:
            break
        shown += piece
except OSError:
    pass
_, status = os.waitpid(pid, 0)
print(shown.decode('latin-1'))
print('echo off' if echo_off else 'echo on')
sys.exit(os.waitstatus_to_exitcode(status))
)";

TEST_F(Mksfx, AsksForThePasswordOnTheTerminalWithoutEcho) {
  WriteFileBytes(dir_ / "terminal.py", kTerminalScript);
  const std::string output = dir_ / "out.exe";
  const auto type = [&](const std::string& first, const std::string& second) {
    return RunShell("timeout 60 python3 '" + (dir_ / "terminal.py") + "' '" + kMksfx +
                        "' --stub '" + StandInStubPath() + "' --fast --password '" + source_ + "' -o '" +
                        output + "' '" + first + "' '" + second + "'",
                    dir_);
  };
  const Outcome typed = type("Sw0rd fish", "Sw0rd fish");
  EXPECT_EQ(typed.exitCode, 0) << typed.out << typed.err;
  EXPECT_EQ(typed.out.find("w0rd"), std::string::npos) << typed.out;
  EXPECT_NE(typed.out.find("echo off"), std::string::npos) << typed.out;
  EXPECT_EQ(ExtractLikeStub(output, "Sw0rd fish"), ReadTree(source_));

  unlink(output.c_str());
  const Outcome differing = type("Sw0rd fish", "Sw0rdfish");
  EXPECT_EQ(differing.exitCode, 1);
  EXPECT_NE(differing.out.find("the two passwords typed differ"), std::string::npos)
      << differing.out;
  EXPECT_EQ(differing.out.find("w0rd"), std::string::npos) << differing.out;
  EXPECT_FALSE(PathPresent(output));
}

struct RefusalCase {
  const char* what;
  CraftedEntry entry;
  const char* reason;     // part of the message; null: accepted
  std::string shown = "";  // the name as the message shows it; empty: as stored
};

TEST_F(Mksfx, RefusesEntriesTheStubCannotExtractNamingEach) {
  const std::string aes =
      Le16Bytes(0x9901) + Le16Bytes(7) + Le16Bytes(2) + "AE" + '\3' + Le16Bytes(8);
  const RefusalCase cases[] = {
      {"Deflate64", {"d64.txt", 9}, "method 9 (Deflate64)"},
      {"BZip2", {"bz.txt", 12}, "method 12 (BZip2)"},
      {"an empty entry of another method is harmless", {"empty.txt", 12, 0, ""}, nullptr},
      {"ZIP64 size beyond 4 GB", {"huge.bin", 0, 0, "data", "", true}, "larger than 4 GB"},
      {"1025-byte name", {std::string(1025, 'n')}, "1025 bytes long"},
      {"1024-byte name", {std::string(1024, 'n')}, nullptr},
      {"AES", {"aes.txt", 99, 1, std::string(20, 'x'), aes}, "strong (AES) encryption"},
      {"strong encryption bit",
       {"strong.txt", 8, 0x41, std::string(20, 'x')},
       "strong (AES) encryption"},
      {"parent folder", {"../x"}, "outside the unzip-to folder (the component '..')"},
      {"parent folder further in", {"a/../../x"}, "component '..'"},
      {"parent folder with backslashes", {"a\\..\\..\\x"}, "component '..'"},
      {"three dots", {"a/.../x"}, "component '...'"},
      {"dots and blanks", {"a/. ./x"}, "component '. .'"},
      {"a trailing blank after two dots", {".. /x"}, "component '.. '"},
      {"one dot and a blank, which Windows drops only at a name's end", {"a/. /x"},
       "component '. ' ends in a blank"},
      {"dots inside a name are harmless", {"a..b/..c"}, nullptr},
      {"absolute path", {"/abs"}, "absolute path"},
      {"absolute Windows path", {"\\abs"}, "absolute path"},
      {"UNC path", {"\\\\server\\share"}, "absolute path"},
      {"drive letter", {"C:x"}, "holds ':'"},
      {"colon further in", {"a/b:c"}, "holds ':'"},
      {"empty name", {""}, "name is empty"},
      {"folder entry with data", {"dir/"}, "folder entry that holds data"},
      {"device name", {"con"}, "the component 'con' names a Windows device (CON)"},
      {"device name in capitals", {"NUL"}, "component 'NUL' names a Windows device (NUL)"},
      {"device name with an extension", {"nul.txt"}, "component 'nul.txt' names a Windows device (NUL)"},
      {"device name with two extensions", {"Aux.tar.gz"}, "names a Windows device (AUX)"},
      {"numbered device name", {"com1.log"}, "names a Windows device (COM1)"},
      {"printer port", {"LPT9"}, "names a Windows device (LPT9)"},
      {"printer", {"prn"}, "names a Windows device (PRN)"},
      {"device name as a folder", {"a/con/x"}, "component 'con' names a Windows device"},
      {"device name as a folder, with backslashes", {"con\\con"}, "component 'con' names"},
      {"device name as a folder entry", {"docs/lpt1/", 0, 0, ""}, "component 'lpt1' names"},
      {"trailing dots and blanks", {"com3. ."}, "component 'com3. .' names a Windows device (COM3)"},
      {"blanks before the extension", {"prn . txt"}, "names a Windows device (PRN)"},
      {"COM10 is no device", {"com10.txt"}, nullptr},
      {"COM0 is no device", {"lpt0"}, nullptr},
      {"a device name inside a name is harmless", {"console/connul.txt"}, nullptr},
      {"a blank before a device name makes it harmless", {" con"}, nullptr},
      // Windows counts the superscript digits of Windows-1252 as digits.
      {"COM and a superscript one", {"COM\xC2\xB9.txt", 0, kUtf8}, "names a Windows device (COM\xC2\xB9)"},
      {"lpt and a superscript three, as a folder", {"a/lpt\xC2\xB3/x", 0, kUtf8},
       "component 'lpt\xC2\xB3' names a Windows device (LPT\xC2\xB3)"},
      {"COM and a superscript two", {"Com\xC2\xB2", 0, kUtf8}, "names a Windows device (COM\xC2\xB2)"},
      {"a superscript after two letters is harmless", {"co\xC2\xB9.txt", 0, kUtf8}, nullptr},
      // Names Windows cannot create, and a NUL, where the self-extractor's copy of a name ends.
      {"a NUL byte", {std::string("d/\0x", 4)}, "holds a NUL byte", "d/\\x00x"},
      {"a NUL byte at the end", {std::string("x.txt\0", 6)}, "holds a NUL byte", "x.txt\\x00"},
      {"a control character", {"ctl\x01.txt"}, "control character \\x01", "ctl\\x01.txt"},
      {"the last control character", {"a/b\x1F"}, "control character \\x1F", "a/b\\x1F"},
      {"DEL is harmless", {"del\x7F.txt"}, nullptr},
      {"a question mark", {"what?.txt"}, "holds '?', which Windows cannot put in a file name"},
      {"a pipe", {"pipe|.txt"}, "holds '|'"},
      {"an asterisk", {"st*r.txt"}, "holds '*'"},
      {"less than", {"a/<b"}, "holds '<'"},
      {"greater than", {"a>b.txt"}, "holds '>'"},
      {"a double quote", {"say \"hi\".txt"}, "holds '\"'"},
  };
  const std::string output = dir_ / "out.exe";
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "in.zip", CraftZip({{"fine.txt"}, c.entry}));
    unlink(output.c_str());
    const Outcome built = Build(dir_ / "in.zip", output);
    if (c.reason == nullptr) {
      EXPECT_EQ(built.exitCode, 0) << built.err;
      continue;
    }
    EXPECT_EQ(built.exitCode, 1);
    const std::string shown = c.shown.empty() ? c.entry.name : c.shown;
    EXPECT_NE(built.err.find("entry '" + shown + "': "), std::string::npos) << built.err;
    EXPECT_NE(built.err.find(c.reason), std::string::npos) << built.err;
    EXPECT_EQ(built.err.find("fine.txt"), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(output));
  }
}

// A name stored as UTF-8 meets the same rules by the characters the stub will create: signs
// beyond ASCII are fine, ASCII ones Windows refuses are not, and the 1024-byte limit counts
// the stored bytes.
TEST_F(Mksfx, RefusesUtf8NamesByTheirCharacters) {
  const std::string sun = "\xE6\x97\xA5";  // 3 bytes of UTF-8
  std::string suns341;
  for (int i = 0; i < 341; ++i) suns341 += sun;
  const struct {
    const char* what;
    CraftedEntry entry;
    const char* options;
    const char* reason;  // part of the message; null: accepted
  } cases[] = {
      {"fullwidth less-than and question mark are fine", {"\xEF\xBC\x9C\xEF\xBC\x9F.txt"}, "",
       nullptr},
      {"a character beyond 1252 and a question mark", {sun + "?.txt"}, "", "holds '?'"},
      {"a colon", {sun + ":x"}, "", "holds ':'"},
      {"a control character", {sun + "\x01.txt"}, "", "control character \\x01"},
      {"a device name in a UTF-8 name", {sun + "/con.txt"}, "", "names a Windows device (CON)"},
      {"leading outside", {sun + "/../../x"}, "", "outside the unzip-to folder"},
      {"COM and a superscript one, kept as UTF-8", {"COM\xC2\xB9.txt"}, "--unicode-names",
       "names a Windows device (COM\xC2\xB9)"},
      {"a superscript after two letters, kept as UTF-8", {"co\xC2\xB9.txt"}, "--unicode-names",
       nullptr},
      {"1024 bytes in 341 characters and one", {suns341 + "a"}, "", nullptr},
      {"1025 bytes", {suns341 + "ab"}, "", "1025 bytes long"},
      {"marked as UTF-8 but overlong, kept raw", {"x\xC0\xAF.txt", 0, kUtf8}, "--raw-names",
       "marked as UTF-8 but is not UTF-8"},
      {"marked as UTF-8 but a surrogate, kept raw", {"x\xED\xA0\x80.txt", 0, kUtf8},
       "--raw-names", "marked as UTF-8 but is not UTF-8"},
  };
  const std::string output = dir_ / "out.exe";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CraftedEntry entry = c.entry;
    if (std::string(c.options) != "--raw-names") entry.flags |= kUtf8;
    WriteFileBytes(dir_ / "in.zip", CraftZip({{"fine.txt"}, entry}));
    unlink(output.c_str());
    const Outcome built = Build(dir_ / "in.zip", output, c.options);
    if (c.reason == nullptr) {
      EXPECT_EQ(built.exitCode, 0) << built.err;
      continue;
    }
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find(c.reason), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(output));
  }
}

TEST_F(Mksfx, RefusesWhat7ZipCanWriteButTheStubCannotRead) {
  if (!HaveTool("7zz")) GTEST_SKIP() << "7zz is not installed";
  const Producer producers[] = {
      {"strong (AES) encryption", "7zz", "7zz a -tzip -psecret -mem=AES256 ../in.zip . >/dev/null"},
      {"method 9 (Deflate64)", "7zz", "7zz a -tzip -mm=Deflate64 ../in.zip . >/dev/null"},
  };
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.what);
    RunShell("rm -f '" + (dir_ / "in.zip") + "'", dir_);
    ASSERT_EQ(RunShell("cd '" + source_ + "' && " + producer.command, dir_).exitCode, 0);
    const Outcome built = Build(dir_ / "in.zip", dir_ / "out.exe");
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("entry 'hello.txt': "), std::string::npos) << built.err;
    EXPECT_NE(built.err.find(producer.what), std::string::npos) << built.err;
  }
}

struct Damage {
  const char* what;
  void (*spoil)(std::string& image, const SfxConfig& record, size_t recordAt);
  const char* failed;  // the checks --check names; null: it passes
};

TEST_F(Mksfx, CheckNamesEachStartUpCheckThatFails) {
  // With the CRC after the PE headers, the entry point can be changed without the CRC noticing.
  const std::string good = dir_ / "good.exe";
  ASSERT_EQ(Build(source_, good, "--crc-after-headers --caption Cap").exitCode, 0);
  const Damage damages[] = {
      {"nothing", [](std::string&, const SfxConfig&, size_t) {}, nullptr},
      {"the caption", [](std::string& b, const SfxConfig& r, size_t) { b[r.headerStart + 3] ^= 1; },
       "stub CRC"},
      {"the section table",
       [](std::string& b, const SfxConfig&, size_t) { b[GetLe32(b, 60) + 248] ^= 1; }, "stub CRC"},
      {"the optional header's checksum",
       [](std::string& b, const SfxConfig&, size_t) { b[GetLe32(b, 60) + 24 + 64] ^= 1; }, nullptr},
      {"the entry point",
       [](std::string& b, const SfxConfig&, size_t) { b[GetLe32(b, 60) + 40] ^= 1; }, "entry point"},
      {"the end record",
       [](std::string& b, const SfxConfig& r, size_t) { b[r.endRecordStart + 2] = 9; },
       "end record, archive"},
      {"a local header's CRC",
       [](std::string& b, const SfxConfig& r, size_t) { b[r.zipStart + 14] ^= 1; }, "archive"},
      {"complete", [](std::string& b, const SfxConfig&, size_t at) { b[at + 42] = b[at + 43] = 0; },
       "stub CRC, complete"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string image = ReadFileBytes(good);
    size_t recordAt = 0;
    const SfxConfig record = RecordOf(image, &recordAt);
    damage.spoil(image, record, recordAt);
    const std::string path = dir_ / "damaged.exe";
    WriteFileBytes(path, image);
    const Outcome checked = RunShell("'" + kMksfx + "' --check '" + path + "'", dir_);
    if (damage.failed == nullptr) {
      EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
      EXPECT_NE(checked.out.find("caption:         \"Cap\""), std::string::npos) << checked.out;
      EXPECT_NE(checked.out.find("deflate"), std::string::npos) << checked.out;
      EXPECT_NE(checked.out.find("sub/data.bin"), std::string::npos) << checked.out;
    } else {
      EXPECT_EQ(checked.exitCode, 1);
      EXPECT_EQ(checked.err, "mksfx: " + path + ": failed: " + damage.failed + "\n") << checked.out;
    }
  }
}

// The stub's copy of a name ends at its first NUL. Here that makes "d/" a folder entry with
// nothing to skip, so an older stub would go on to extract the local header hidden in its
// data: --check lists what that walk meets and fails, naming the entry as stored. A name
// Windows cannot create fails it too.
TEST_F(Mksfx, CheckReadsANameOnlyUpToItsFirstNul) {
  const std::string hiddenZip = CraftZip({{"hidden.txt", 0, 0, "hidden\n"}});
  const std::string hidden = hiddenZip.substr(0, 30 + 10 + 7);  // its local header and data
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"d/Qx", 0, 0, hidden}, {"after.txt"}}));
  const std::string output = dir_ / "out.exe";
  ASSERT_EQ(Build(dir_ / "in.zip", output).exitCode, 0);
  std::string image = ReadFileBytes(output);
  // In the local headers and the central directory; a name Windows cannot create fails too.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"d/Qx", {"d/\0x", 4}},
                                 {"after.txt", "aft|r.txt"}})
    for (size_t at = image.find(from); at != std::string::npos; at = image.find(from, at))
      image.replace(at, from.size(), to);
  WriteFileBytes(output, image);

  const Outcome checked = RunShell("'" + kMksfx + "' --check '" + output + "'", dir_);
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err, "mksfx: " + output + ": failed: archive\n");
  EXPECT_NE(checked.out.find("  archive: FAILED: entry 'd/\\x00x': the name holds a NUL byte, "
                             "where the self-extractor would end it; entry 'aft|r.txt': the name "
                             "holds '|'"),
            std::string::npos)
      << checked.out;
  const std::string listed = "  stored           47            47  d/\n"
                             "  stored            7             7  hidden.txt\n"
                             "  stored            4             4  aft|r.txt\n"
                             "  3 entries,";
  EXPECT_NE(checked.out.find(listed), std::string::npos) << checked.out;
}

// Texts from the file reach the terminal with their control characters escaped as the bytes
// stored, as unsfx shows them: ESC and BEL in the settings and version texts, a C1 control
// (U+009B, which terminals take for ESC [) in a name stored as UTF-8.
TEST_F(Mksfx, CheckEscapesControlCharacters) {
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"hello.txt"}, {"a\xC2\x9B" "b.txt", 0, kUtf8}}));
  const std::string output = dir_ / "out.exe";
  const Outcome built = Build(dir_ / "in.zip", output,
                              "--message '\x1B[31mred\x07' --caption '\x07" "bell' "
                              "--run 'hello.txt \x1B]0;title\x07' "
                              "--version-info 'FileDescription=d\x1B\xC2\x9B'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const Outcome checked = RunShell("'" + kMksfx + "' --check '" + output + "'", dir_);
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  for (const char* shown : {"  opening message: \"\\x1B[31mred\\x07\"\n",
                            "  caption:         \"\\x07bell\"\n",
                            "  run program:     \"hello.txt \\x1B]0;title\\x07\"\n",
                            "  FileDescription:  \"d\\x1B\\xC2\\x9B\"\n",
                            "  a\\xC2\\x9Bb.txt  (Unicode)\n"})
    EXPECT_NE(checked.out.find(shown), std::string::npos) << shown << "\n" << checked.out;
  for (const std::string raw : {"\x1B", "\x07", "\xC2\x9B"})
    EXPECT_EQ(checked.out.find(raw), std::string::npos) << checked.out;
}

// Every file mksfx reads must be a regular file: a FIFO would keep it waiting for a writer,
// a device such as /dev/zero reading until memory runs out. Each is refused by name before
// anything is read; `timeout` turns a wait into a failure.
TEST_F(Mksfx, RefusesInputsThatAreNotRegularFiles) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string source = " '" + source_ + "' -o '" + (dir_ / "out.exe") + "'";
  const struct {
    std::string arguments;
    std::string said;
  } cases[] = {
      {"'" + fifo + "' -o out.exe", "the input '" + fifo + "': it is a named pipe (FIFO)"},
      {"/dev/null -o out.exe", "the input '/dev/null': it is a device, not a regular file"},
      {"--check '" + fifo + "'", "'" + fifo + "': it is a named pipe (FIFO)"},
      {"--check /dev/null", "'/dev/null': it is a device"},
      {"--icon '" + fifo + "'" + source, "the icon '" + fifo + "': it is a named pipe (FIFO)"},
      {"--message-file '" + fifo + "'" + source, "--message-file '" + fifo + "': it is a named"},
      {"--password-file '" + fifo + "'" + source, "the password file '" + fifo + "': it is a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome refused = RunShell("timeout 20 '" + kMksfx + "' --stub '" + StandInStubPath() +
                                         "' " + c.arguments,
                                     dir_);
    EXPECT_TRUE(refused.exitCode == 1 || refused.exitCode == 2) << refused.exitCode;
    EXPECT_NE(refused.err.find("mksfx: cannot read " + c.said), std::string::npos) << refused.err;
  }
  const Outcome stub = RunShell("timeout 20 '" + kMksfx + "' --stub '" + fifo + "'" + source, dir_);
  EXPECT_EQ(stub.err, "mksfx: cannot read the stub '" + fifo +
                          "': it is a named pipe (FIFO), not a regular file\n");
}

// A failed build leaves no output file and no partial one, and an earlier file untouched.
TEST_F(Mksfx, AFailedBuildLeavesNoOutputBehind) {
  ASSERT_EQ(Build(source_, dir_ / "built.exe").exitCode, 0);
  WriteFileBytes(dir_ / "refused.zip", CraftZip({{"../escape"}}));
  std::string damaged = CraftZip({{"fine.txt"}});
  damaged[30 + 8] ^= 1;  // the stored data no longer matches its CRC
  WriteFileBytes(dir_ / "damaged.zip", damaged);
  const std::string output = dir_ / "out.exe";
  const struct {
    const char* what;
    std::string command;
  } failures[] = {
      {"a refused entry", "'" + kMksfx + "' --stub '" + StandInStubPath() + "' '" +
                              (dir_ / "refused.zip") + "' -o '" + output + "'"},
      {"a damaged entry", "'" + kMksfx + "' --stub '" + StandInStubPath() + "' '" +
                              (dir_ / "damaged.zip") + "' -o '" + output + "'"},
      {"a missing stub", "'" + kMksfx + "' --stub '" + (dir_ / "none.exe") + "' '" + source_ +
                             "' -o '" + output + "'"},
      {"a stub that is a self-extractor already", "'" + kMksfx + "' --stub '" +
                                                      (dir_ / "built.exe") + "' '" + source_ +
                                                      "' -o '" + output + "'"},
      {"an output folder that does not exist", "'" + kMksfx + "' --stub '" + StandInStubPath() + "' '" +
                                                   source_ + "' -o '" + (dir_ / "no/out.exe") +
                                                   "'"},
      {"a caption too long", "'" + kMksfx + "' --stub '" + StandInStubPath() + "' --caption " +
                                 std::string(65, 'c') + " '" + source_ + "' -o '" + output + "'"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    unlink(output.c_str());
    Outcome outcome = RunShell(failure.command, dir_);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("mksfx: ", 0), 0u) << outcome.err;
    EXPECT_FALSE(PathPresent(output));
    EXPECT_FALSE(PathPresent(output + ".mksfx-partial"));

    WriteFileBytes(output, "earlier");
    outcome = RunShell(failure.command, dir_);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(output), "earlier");
  }
}

TEST_F(Mksfx, OptionsSetTheirFlags) {
  const struct {
    const char* options;
    uint32_t flags;
  } cases[] = {
      {"", 0},
      {"--overwrite", SFX_OVERWRITE},
      {"--auto", SFX_AUTO_UNZIP},
      {"--ask-password", SFX_ASK_PASSWORD},
      {"--crc-after-headers", SFX_CRC_AFTER_PE_HEADERS},
      {"--title-from-caption", SFX_TITLE_FROM_CAPTION},
      {"--message-yes-no --message=Go?", SFX_MSG_ASK},
      {"--message-ok-cancel --message=Go?", SFX_MSG_ASK | SFX_MSG_OKCANCEL},
      {"--caption=Hello", SFX_HAS_CAPTION},
      {"--run setup.exe", SFX_RUN_PROGRAM},
      {"--run=setup.exe --temp", SFX_RUN_PROGRAM | SFX_TEMP_FOLDER},
  };
  const std::string output = dir_ / "out.exe";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Outcome built = Build(source_, output, std::string("--fast ") + c.options);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string image = ReadFileBytes(output);
    EXPECT_EQ(uint32_t(RecordOf(image).flags), c.flags);
    EXPECT_TRUE(StartsLikeStub(image));
  }
  const Outcome help = RunShell("'" + kMksfx + "' --help", dir_);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("password when the archive holds an encrypted entry"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("It is WEAK"), std::string::npos) << help.out;
  const Outcome unknown = RunShell("'" + kMksfx + "' --frobnicate x -o y", dir_);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "mksfx: unknown option --frobnicate (mksfx --help lists the options)\n");
}

// Installer mode: the command is the second settings text, converted like the others and held
// to the stub's buffer. Without --run that text stays empty and no flag is set, so such an
// image keeps today's bytes (the layout test above pins them). A stub that predates the flag
// reads past the text, so an image made with --run still starts on it.
TEST_F(Mksfx, RunStoresTheCommandWithinItsLimit) {
  const std::string output = dir_ / "out.exe";
  const auto texts = [&] {
    const std::string image = ReadFileBytes(output);
    const SfxConfig record = RecordOf(image);
    return image.substr(record.headerStart, record.zipStart - record.headerStart);
  };
  Outcome built = Build(source_, output, "--fast --run 'setup.exe /quiet' --temp --caption C");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(texts(), std::string("\0setup.exe /quiet\0\0C\0\0", 22));
  EXPECT_TRUE(StartsLikeStub(ReadFileBytes(output)));
  Outcome checked = RunShell("'" + kMksfx + "' --check '" + output + "'", dir_);
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_NE(checked.out.find("  run program:     \"setup.exe /quiet\"\n"
                             "  temporary mode:  on\n"),
            std::string::npos)
      << checked.out;

  // The limit counts the converted bytes: 259 of 'é' fit, as one byte each in Windows-1252.
  std::string accented;
  for (int i = 0; i < 259; ++i) accented += "\xC3\xA9";
  built = Build(source_, output, "--fast --run '" + accented + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(texts(), std::string(1, '\0') + std::string(259, '\xE9') + std::string(4, '\0'));

  const struct {
    std::string options;
    int exitCode;
    std::string message;
  } refused[] = {
      {"--run " + std::string(260, 'a'), 1,
       "the --run command is 260 characters long; at most 259 fit"},
      {"--run " + std::string(259, 'a') + " --message " + std::string(513, 'm') + " --info " +
           std::string(511, 'i'),
       1, "the settings texts take 1288 bytes with their terminators; at most 1256 fit"},
      {"--run '\xE6\x97\xA5.exe'", 1, "the text of --run has a character ('\xE6\x97\xA5')"},
      {"--temp", 2, "--temp goes with --run \"COMMAND LINE\""},
      {"--run setup.exe --temp --default-folder 'C:\\X'", 2,
       "--default-folder has no use with --temp"},
      {"--run ' '", 2, "--run needs a command line"},
      // A program named with a folder or a leading '.' is taken from the extracted folder
      // alone: the archive must hold it.
      {"--run .hidden.exe", 1,
       "the --run command \".hidden.exe\" could never start: its program '.hidden.exe' is not "
       "in the archive"},
      {"--run 'sub\\setup.exe /quiet'", 1, "its program 'sub\\setup.exe' is not in the archive"},
      {"--run 'C:\\setup.exe'", 1, "its program 'C:\\setup.exe' names a drive"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.options.substr(0, 40));
    unlink(output.c_str());
    built = Build(source_, output, "--fast " + c.options);
    EXPECT_EQ(built.exitCode, c.exitCode);
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(output));
  }
}

// --check holds the command to its limit only where the stub runs it: without the flag a long
// second text is read past, as stubs always have, and the image still starts.
TEST_F(Mksfx, CheckLimitsTheCommandOnlyWhereItRuns) {
  const std::string output = dir_ / "out.exe";
  ASSERT_EQ(Build(source_, output, "--fast --run " + std::string(259, 'a') + " --info iiii")
                .exitCode,
            0);
  std::string image = ReadFileBytes(output);
  size_t recordAt = 0;
  const SfxConfig record = RecordOf(image, &recordAt);
  // The same block length, the info text's bytes moved into the command: 263 characters.
  image.replace(record.headerStart, record.zipStart - record.headerStart,
                std::string(1, '\0') + std::string(263, 'a') + std::string(4, '\0'));
  const auto store = [&](uint32_t flags) {
    PutLe32(image, recordAt + offsetof(SfxConfig, flags), flags);
    PutLe32(image, recordAt + offsetof(SfxConfig, stubCrc), 0);
    PutLe32(image, recordAt + offsetof(SfxConfig, stubCrc),
            Crc32Of(image.substr(0, record.zipStart)));
    WriteFileBytes(output, image);
    return RunShell("'" + kMksfx + "' --check '" + output + "'", dir_);
  };
  Outcome checked = store(record.flags);
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_NE(checked.out.find("settings texts: FAILED: the --run command is 263 characters long; "
                             "at most 259 fit"),
            std::string::npos)
      << checked.out;

  checked = store(0);
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("  run program:     none\n  temporary mode:  off\n"),
            std::string::npos)
      << checked.out;
  EXPECT_TRUE(StartsLikeStub(image));
}

}  // namespace
