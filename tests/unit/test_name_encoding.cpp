// Entry names in every code page: mksfx decides the encoding of each ZIP name and converts it
// to the ANSI code page the self-extractor creates files in, records that code page, and
// unsfx turns the names back into UTF-8 on Linux. Names are checked byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kMksfx = std::string(BIN_DIR) + "/mksfx";
const std::string kUnsfx = std::string(BIN_DIR) + "/unsfx";

// The source tree of the producer tests, as Linux names it, and the same names in Windows-1252.
const char kCafe[] = "Caf\xC3\xA9/Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e.txt";
const char kEuro[] = "\xE2\x82\xAC" "uro.txt";
const char kCafe1252[] = "Caf\xE9/Cr\xE8me br\xFBl\xE9" "e.txt";
const char kEuro1252[] = "\x80" "uro.txt";
// The Café name as DOS code page 437 holds it.
const char kCafe437[] = "Caf\x82/Cr\x8Ame br\x96l\x82" "e.txt";

std::string Le16Bytes(uint16_t value) { return {char(value), char(value >> 8)}; }
std::string Le32Bytes(uint32_t value) {
  return Le16Bytes(uint16_t(value)) + Le16Bytes(uint16_t(value >> 16));
}

// One entry of a hand-made archive, with the fields that decide a name's encoding.
struct NamedEntry {
  std::string name;
  uint16_t madeBy;  // high byte: the host (0 DOS, 3 Unix, 11 NTFS)
  uint16_t flags;   // 0x0800: UTF-8
  std::string extra = "";
};

const uint16_t kDos = 0x0014, kNtfs = 0x0B1E, kUnix = 0x031E, kUtf8 = 0x0800;

// An Info-ZIP Unicode Path field: the UTF-8 name, for the stored name whose CRC it carries.
std::string UnicodePath(const std::string& utf8, const std::string& storedName) {
  return Le16Bytes(0x7075) + Le16Bytes(uint16_t(5 + utf8.size())) + '\1' +
         Le32Bytes(Crc32Of(storedName)) + utf8;
}

std::string CraftZip(const std::vector<NamedEntry>& entries) {
  std::string local, central;
  for (const NamedEntry& e : entries) {
    const std::string data = e.name.back() == '/' ? "" : "text\n";
    const std::string fields = Le16Bytes(20) + Le16Bytes(e.flags) + Le16Bytes(0) +
                               Le32Bytes(0x5A8C6C2F) + Le32Bytes(Crc32Of(data)) +
                               Le32Bytes(uint32_t(data.size())) + Le32Bytes(uint32_t(data.size())) +
                               Le16Bytes(uint16_t(e.name.size())) +
                               Le16Bytes(uint16_t(e.extra.size()));
    central += "PK\1\2" + Le16Bytes(e.madeBy) + fields + std::string(10, '\0') +
               Le32Bytes(uint32_t(local.size())) + e.name + e.extra;
    local += "PK\3\4" + fields + e.name + e.extra + data;
  }
  return local + central + "PK\5\6" + std::string(4, '\0') + Le16Bytes(uint16_t(entries.size())) +
         Le16Bytes(uint16_t(entries.size())) + Le32Bytes(uint32_t(central.size())) +
         Le32Bytes(uint32_t(local.size())) + Le16Bytes(0);
}

// A name as the image's local header and central header hold it, with their flags.
struct ImageName {
  std::string local, central;
  uint16_t localFlags, centralFlags;
};

std::vector<ImageName> ImageNames(const std::string& image) {
  std::vector<ImageName> names;
  size_t at = image.find("PK\3\4"), central = image.rfind("PK\5\6");
  central = GetLe32(image, central + 16);
  for (; image.compare(at, 4, "PK\3\4") == 0; central += 46 + GetLe16(image, central + 28) +
                                               GetLe16(image, central + 30) + GetLe16(image, central + 32)) {
    ImageName name{image.substr(at + 30, GetLe16(image, at + 26)),
                   image.substr(central + 46, GetLe16(image, central + 28)), GetLe16(image, at + 6),
                   GetLe16(image, central + 8)};
    at += 30 + name.local.size() + GetLe16(image, at + 28) + GetLe32(image, at + 18);
    names.push_back(name);
  }
  return names;
}

// The file names (folders left out, "./" dropped) of the image, sorted; every local name
// must equal its central one, with the UTF-8 flag clear.
std::vector<std::string> FileNames(const std::string& image) {
  std::vector<std::string> files;
  for (const ImageName& name : ImageNames(image)) {
    EXPECT_EQ(name.local, name.central);
    EXPECT_EQ(name.localFlags & kUtf8, 0) << name.local;
    EXPECT_EQ(name.centralFlags & kUtf8, 0) << name.local;
    if (name.local.back() == '/') continue;
    files.push_back(name.local.compare(0, 2, "./") == 0 ? name.local.substr(2) : name.local);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The code page recorded in the image's configuration record, bytes 32 and 33.
unsigned RecordedCodePage(const std::string& image) {
  const size_t record = image.find(std::string("KVQ\1sfx\2", 8));
  return GetLe16(image, record + 32);
}

class NameEncoding : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StandInStubPath().empty()) GTEST_SKIP() << "i686-w64-mingw32-gcc is needed for a stub";
  }

  Outcome Build(const std::string& input, const std::string& options = "") {
    RunShell("rm -f '" + Output() + "'", dir_);
    return RunShell("'" + kMksfx + "' --stub '" + StandInStubPath() + "' " + options + " '" + input +
                        "' -o '" + Output() + "'",
                    dir_);
  }
  std::string Output() const { return dir_ / "out.exe"; }

  TempFolder dir_;
};

struct Producer {
  const char* what;
  const char* tool;      // run in the source folder, writes ../in.zip; null: `crafted`
  std::vector<NamedEntry> crafted;
  std::vector<std::string> files;  // expected, in Windows-1252
};

// Whatever the producer wrote, the names become the Windows-1252 bytes of the same text.
TEST_F(NameEncoding, ZipNamesFromCommonProducersBecomeWindows1252) {
  const std::vector<std::string> both = {kCafe1252, kEuro1252};
  const Producer producers[] = {
      {"Info-ZIP zip on Linux: UTF-8, no mark", "zip -q -r ../in.zip .", {}, both},
      {"jar: UTF-8 flag", "jar cfM ../in.zip .", {}, both},
      {"Python zipfile: UTF-8 flag",
       "python3 -c \"import os, zipfile; z = zipfile.ZipFile('../in.zip', 'w'); [z.write(os.path."
       "join(r, f)) for r, d, fs in os.walk('.') for f in fs]; z.close()\"",
       {}, both},
      {"bsdtar with hdrcharset=CP1252: Windows-1252, no mark",
       "bsdtar --format zip --options zip:hdrcharset=CP1252 -cf ../in.zip .", {}, both},
      {"7-Zip on Windows: UTF-8 flag, DOS host", nullptr,
       {{kCafe, 0x003F, kUtf8}, {kEuro, 0x003F, kUtf8}}, both},
      {"Info-ZIP zip on Windows: DOS code page, Unicode Path fields", nullptr,
       {{kCafe437, kNtfs, 0, UnicodePath(kCafe, kCafe437)},
        {"_uro.txt", kNtfs, 0, UnicodePath(kEuro, "_uro.txt")}},
       both},
      {"a DOS-era archive: code page 437", nullptr, {{kCafe437, kDos, 0}}, {kCafe1252}},
  };
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.what);
    const std::string zip = dir_ / "in.zip", source = dir_ / "src";
    RunShell("rm -rf '" + zip + "' '" + source + "'", dir_);
    if (producer.tool != nullptr) {
      const std::string tool(producer.tool, std::string(producer.tool).find(' '));
      if (!HaveTool(tool)) continue;
      WriteFileBytes(source + "/" + kCafe, "text\n");
      WriteFileBytes(source + "/" + kEuro, "text\n");
      const Outcome made = RunShell("cd '" + source + "' && " + producer.tool, dir_);
      ASSERT_EQ(made.exitCode, 0) << made.err;
    } else {
      WriteFileBytes(zip, CraftZip(producer.crafted));
    }
    const Outcome built = Build(zip);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(FileNames(ReadFileBytes(Output())), producer.files);
  }
}

// The guess, the options that override it, and the limits, which apply to the converted name.
TEST_F(NameEncoding, ZipNamesFollowTheOptionsAndTheLimitsOfTheConvertedName) {
  const std::string e200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xC3\xA9";
    return s;
  }();
  const struct {
    const char* what;
    NamedEntry entry;
    const char* options;
    std::string name;    // expected in the image; empty: refused
    const char* reason;  // part of the refusal
  } cases[] = {
      {"DOS host: code page 437", {"\x9B.txt", kDos, 0}, "", "\xA2.txt", nullptr},
      {"DOS host, --oem-codepage 850", {"\x9B.txt", kDos, 0}, "--oem-codepage 850", "\xF8.txt",
       nullptr},
      {"Unix host, --name-encoding cp850", {"\x9B.txt", kUnix, 0}, "--name-encoding cp850",
       "\xF8.txt", nullptr},
      {"a Unicode Path field of another name is ignored",
       {"Caf\x82.txt", kNtfs, 0, UnicodePath("Wrong.txt", "other")}, "", "Caf\xE9.txt", nullptr},
      {"Unix host, not UTF-8: already ANSI", {"caf\xE9.txt", kUnix, 0}, "", "caf\xE9.txt", nullptr},
      {"Unix host, bytes Windows-1252 leaves undefined", {"x\x81.txt", kUnix, 0}, "", "",
       "nor text of code page 1252"},
      {"UTF-8 flag on a name that is not UTF-8", {"caf\xE9.txt", kDos, kUtf8}, "", "",
       "'caf\\xE9.txt': the archive marks the name as UTF-8, but it is not UTF-8"},
      {"--name-encoding utf-8 on a name that is not UTF-8", {"caf\xE9.txt", kUnix, 0},
       "--name-encoding utf-8", "", "not UTF-8"},
      {"--name-encoding ansi keeps the bytes", {"caf\xC3\xA9.txt", kUnix, kUtf8},
       "--name-encoding ansi", "caf\xC3\xA9.txt", nullptr},
      {"--codepage 1251", {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", kUnix, kUtf8},
       "--codepage 1251", "\xCF\xF0\xE8\xE2\xE5\xF2.txt", nullptr},
      {"a character the target lacks", {"\xE6\x97\xA5.txt", kUnix, kUtf8}, "", "",
       "entry '\xE6\x97\xA5.txt': the name has a character that code page 1252 cannot hold "
       "('\xE6\x97\xA5')"},
      {"200 characters, 400 bytes of UTF-8", {e200, kUnix, kUtf8}, "", std::string(200, '\xE9'),
       nullptr},
      {"201 characters", {e200 + "\xC3\xA9", kUnix, kUtf8}, "", "", "the name is 201 bytes long"},
      {"a converted name is checked like any", {"\xC3\xA9:x", kUnix, kUtf8}, "", "",
       "'\xC3\xA9:x': the name holds ':'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "in.zip", CraftZip({c.entry}));
    const Outcome built = Build(dir_ / "in.zip", c.options);
    if (c.name.empty()) {
      EXPECT_EQ(built.exitCode, 1);
      EXPECT_NE(built.err.find(c.reason), std::string::npos) << built.err;
      EXPECT_FALSE(PathPresent(Output()));
      continue;
    }
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(FileNames(ReadFileBytes(Output())), std::vector<std::string>{c.name});
  }

  // Raw, by either option, keeps the bytes and the flag that describes them.
  WriteFileBytes(dir_ / "in.zip", CraftZip({{kEuro, kUnix, kUtf8}}));
  for (const char* raw : {"--name-encoding raw", "--raw-names"}) {
    ASSERT_EQ(Build(dir_ / "in.zip", raw).exitCode, 0) << raw;
    const std::vector<ImageName> names = ImageNames(ReadFileBytes(Output()));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].local, kEuro);
    EXPECT_EQ(names[0].localFlags & kUtf8, kUtf8);
  }
  EXPECT_NE(Build(dir_ / "in.zip", "--name-encoding cp1252").err.find("not 'cp1252'"),
            std::string::npos);
  EXPECT_NE(Build(dir_ / "in.zip", "--codepage 932").err.find("--codepage takes one of 874, 1250"),
            std::string::npos);
}

// The code page goes where the stub reads nothing, only when it is not Windows-1252, so that
// images for Western systems stay as they were; --check shows names as UTF-8 text of it.
TEST_F(NameEncoding, TheCodePageIsRecordedAndCheckShowsNamesInUtf8) {
  const std::string source = dir_ / "src";
  WriteFileBytes(source + "/caf\xC3\xA9.txt", "text\n");
  ASSERT_EQ(Build(source).exitCode, 0);
  const std::string western = ReadFileBytes(Output());
  EXPECT_EQ(RecordedCodePage(western), 0u);
  ASSERT_EQ(Build(source, "--codepage 1252").exitCode, 0);
  EXPECT_TRUE(ReadFileBytes(Output()) == western) << "--codepage 1252 changed the image";

  // Привет, and the same word in Windows-1251.
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string cyrillic1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string cyrillicSource = dir_ / "cyrillic";
  WriteFileBytes(cyrillicSource + "/" + cyrillic + "/x.txt", "text\n");
  WriteFileBytes(dir_ / "password.txt", cyrillic + "\n");
  const Outcome built = Build(cyrillicSource, "--codepage=1251 --password-file '" +
                                                  (dir_ / "password.txt") + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string image = ReadFileBytes(Output());
  EXPECT_EQ(RecordedCodePage(image), 1251u);
  EXPECT_EQ(FileNames(image), std::vector<std::string>{cyrillic1251 + "/x.txt"});
  // The password is what the dialog gives for the same typing on a Cyrillic system.
  EXPECT_TRUE(PasswordPassesCheck(image, image.find("PK\3\4"), cyrillic1251));

  const Outcome checked = RunShell("'" + kMksfx + "' --check '" + Output() + "'", dir_);
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_NE(checked.out.find("  " + cyrillic + "/x.txt  (encrypted)\n"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("code page:       1251"), std::string::npos) << checked.out;
}

// unsfx creates the names as Linux shows them, from whichever code page the image records;
// files already there are kept or replaced as asked.
TEST_F(NameEncoding, UnsfxCreatesUtf8Names) {
  const struct {
    const char* options;
    std::vector<std::string> items;  // folders end in '/'
  } builds[] = {
      {"", {"caf\xC3\xA9.txt", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9/"}},  // Ünïcödé
      {"--codepage 1251",  // Привет/мир.txt
       {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82/\xD0\xBC\xD0\xB8\xD1\x80.txt"}},
  };
  for (const auto& build : builds) {
    SCOPED_TRACE(build.items[0]);
    const std::string source = dir_ / "src", target = dir_ / "unpacked";
    RunShell("rm -rf '" + source + "' '" + target + "'", dir_);
    for (const std::string& item : build.items) {
      if (item.back() == '/')
        RunShell("mkdir -p '" + source + "/" + item + "'", dir_);
      else
        WriteFileBytes(source + "/" + item, "text\n");
    }
    ASSERT_EQ(Build(source, build.options).exitCode, 0);
    const Outcome unpacked = RunShell("'" + kUnsfx + "' '" + Output() + "' '" + target + "'", dir_);
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(ReadTree(target), ReadTree(source));
  }

  // A second run over the first: kept by default, replaced with --overwrite.
  const std::string target = dir_ / "unpacked";
  const std::string file = target + "/" + "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82/"
                           "\xD0\xBC\xD0\xB8\xD1\x80.txt";
  WriteFileBytes(file, "changed\n");
  const Outcome kept = RunShell("'" + kUnsfx + "' '" + Output() + "' '" + target + "'", dir_);
  EXPECT_EQ(kept.out, "0 file(s) unzipped successfully\n");
  EXPECT_NE(kept.err.find("kept the existing file '" + file + "'"), std::string::npos) << kept.err;
  EXPECT_EQ(ReadFileBytes(file), "changed\n");
  const Outcome replaced =
      RunShell("'" + kUnsfx + "' --overwrite '" + Output() + "' '" + target + "'", dir_);
  EXPECT_EQ(replaced.out, "1 file(s) unzipped successfully\n");
  EXPECT_EQ(ReadFileBytes(file), "text\n");
  EXPECT_EQ(ReadTree(target), ReadTree(dir_ / "src"));
}

}  // namespace
