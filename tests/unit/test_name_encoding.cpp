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

// A name as the image's local header and central header hold it, with their flags and extra
// fields.
struct ImageName {
  std::string local, central;
  uint16_t localFlags, centralFlags;
  std::string localExtra, centralExtra;
};

std::vector<ImageName> ImageNames(const std::string& image) {
  std::vector<ImageName> names;
  size_t at = image.find("PK\3\4"), central = image.rfind("PK\5\6");
  central = GetLe32(image, central + 16);
  for (; image.compare(at, 4, "PK\3\4") == 0; central += 46 + GetLe16(image, central + 28) +
                                               GetLe16(image, central + 30) + GetLe16(image, central + 32)) {
    const size_t localName = GetLe16(image, at + 26), centralName = GetLe16(image, central + 28);
    ImageName name{image.substr(at + 30, localName),
                   image.substr(central + 46, centralName),
                   GetLe16(image, at + 6),
                   GetLe16(image, central + 8),
                   image.substr(at + 30 + localName, GetLe16(image, at + 28)),
                   image.substr(central + 46 + centralName, GetLe16(image, central + 30))};
    at += 30 + name.local.size() + name.localExtra.size() + GetLe32(image, at + 18);
    names.push_back(name);
  }
  return names;
}

// The ids of the fields of an extra block, in order.
std::vector<uint16_t> FieldIds(const std::string& extra) {
  std::vector<uint16_t> ids;
  for (size_t at = 0; at + 4 <= extra.size(); at += 4 + GetLe16(extra, at + 2))
    ids.push_back(GetLe16(extra, at));
  return ids;
}

// The file names (folders left out, "./" dropped) of the image whose UTF-8 flag is set
// (`utf8`) or clear, sorted; every local name must equal its central one, flag and all.
std::vector<std::string> FileNames(const std::string& image, bool utf8 = false) {
  std::vector<std::string> files;
  for (const ImageName& name : ImageNames(image)) {
    EXPECT_EQ(name.local, name.central);
    EXPECT_EQ(name.localFlags & kUtf8, name.centralFlags & kUtf8) << name.local;
    if (name.local.back() == '/' || ((name.localFlags & kUtf8) != 0) != utf8) continue;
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

// Archives whose "version made by" says MS-DOS hold names in several encodings: Java and Node
// archivers write the ANSI code page (or with minizip UTF-8) under that host byte, DOS tools
// and Windows' own ZIP folders a DOS code page. Each reading pins the outcome: the names come
// out as the same text in Windows-1252, and none of these archives is refused. One tool wrote
// an archive's names in one encoding, so they are all read one way, chosen from them all.
TEST_F(NameEncoding, DosHostNamesAreReadTheWayTheirProducerWroteThem) {
  const struct {
    const char* what;
    std::vector<NamedEntry> entries;
    std::vector<std::string> files;  // expected, in Windows-1252
  } producers[] = {
      {"Java's ZipOutputStream with the windows-1252 charset",
       {{kCafe1252, kDos, 0}, {kEuro1252, kDos, 0}, {"M\xE1laga.txt", kDos, 0},  // Málaga
        {"K\xF6ln.txt", kDos, 0}, {"S\xE3o Paulo.txt", kDos, 0}},             // Köln, São
       {kCafe1252, "K\xF6ln.txt", "M\xE1laga.txt", "S\xE3o Paulo.txt", kEuro1252}},
      {"Java, one name that code page 437 reads as 'M\xC3\x9Flaga'",
       {{"M\xE1laga.txt", kDos, 0}}, {"M\xE1laga.txt"}},
      {"Java: a name that reads as well in code page 437 ('Jal\xC3\x9F') follows the others",
       {{"Jal\xE1.txt", kDos, 0}, {"Caf\xE9.txt", kDos, 0}}, {"Caf\xE9.txt", "Jal\xE1.txt"}},
      // Code page 437 reads the quotes and the trade mark sign as letters ("\xC3\xB4quoted"
      // "\xC3\xB6 \xC3\x96 name.txt"), and alone that name reads no worse so; but 437 makes
      // "Caf\xCE\x98.txt" of the other, which Windows-1252 reads as written, with the quotes.
      {"Java: typographic quotes and a trade mark sign in Windows-1252",
       {{"Caf\xE9.txt", kDos, 0}, {"\x93quoted\x94 \x99 name.txt", kDos, 0}},
       {"Caf\xE9.txt", "\x93quoted\x94 \x99 name.txt"}},
      {"minizip: UTF-8 without the flag, version made by 0",
       {{kCafe, 0x0000, 0}, {kEuro, 0x0000, 0}}, {kCafe1252, kEuro1252}},
      {"PKZIP on DOS: code page 437",  // Größe, 20°C
       {{kCafe437, kDos, 0}, {"Gr\x94\xE1" "e.txt", kDos, 0}, {"20\xF8" "C.txt", kDos, 0}},
       {"20\xB0" "C.txt", kCafe1252, "Gr\xF6\xDF" "e.txt"}},
      {"Windows' ZIP folders, United States: code page 437",  // Café, España, Äpfel
       {{"Caf\x82.txt", kDos, 0}, {"Espa\xA4" "a.txt", kDos, 0}, {"\x8E" "pfel.txt", kDos, 0}},
       {"Caf\xE9.txt", "Espa\xF1" "a.txt", "\xC4" "pfel.txt"}},
      {"Windows' ZIP folders, Western Europe: code page 850",  // São, Søren, Café, Leões
       {{"S\xC6o Paulo.txt", kDos, 0}, {"S\x9B" "ren.txt", kDos, 0}, {"Caf\x82.txt", kDos, 0},
        {"Le\xE4" "es.txt", kDos, 0}},
       {"Caf\xE9.txt", "Le\xF5" "es.txt", "S\xE3o Paulo.txt", "S\xF8" "ren.txt"}},
      {"a UTF-8 flag on a name that is not UTF-8 is read as if it were not there",
       {{"caf\xE9.txt", kDos, kUtf8}}, {"caf\xE9.txt"}},
  };
  for (const auto& producer : producers) {
    SCOPED_TRACE(producer.what);
    WriteFileBytes(dir_ / "in.zip", CraftZip(producer.entries));
    const Outcome built = Build(dir_ / "in.zip");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(FileNames(ReadFileBytes(Output())), producer.files);
  }

  // --oem-codepage names the one DOS page: 850, or 437 alone even where 850 would read better
  // ("S¢ren" reads no worse than the ANSI reading "S›ren").
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"S\x9B" "ren.txt", kDos, 0}}));
  ASSERT_EQ(Build(dir_ / "in.zip", "--oem-codepage 850").exitCode, 0);
  EXPECT_EQ(FileNames(ReadFileBytes(Output())), std::vector<std::string>{"S\xF8" "ren.txt"});
  ASSERT_EQ(Build(dir_ / "in.zip", "--oem-codepage 437").exitCode, 0);
  EXPECT_EQ(FileNames(ReadFileBytes(Output())), std::vector<std::string>{"S\xA2" "ren.txt"});
  // A name that the archive's reading cannot read is refused, though another reading would
  // read it: code page 857 reads two names of three, Windows-1252 one.
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"a\xD5.txt", kDos, 0}, {"b\x81.txt", kDos, 0},
                                           {"c\x81.txt", kDos, 0}}));
  const Outcome mixed = Build(dir_ / "in.zip", "--oem-codepage 857");
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_NE(mixed.err.find("\n  entry 'a\\xD5.txt': the name has a byte that DOS code page 857 "
                           "leaves undefined, the reading of the archive's other names\n"),
            std::string::npos)
      << mixed.err;
  // For Cyrillic Windows the DOS page is 866, as its ZIP folders write it; Windows-1251 names
  // from Java read as themselves. Привет.txt, Мир.doc
  for (const auto& archive : {std::vector<NamedEntry>{{"\x8F\xE0\xA8\xA2\xA5\xE2.txt", kDos, 0},
                                                      {"\x8C\xA8\xE0.doc", kDos, 0}},
                              std::vector<NamedEntry>{{"\xCF\xF0\xE8\xE2\xE5\xF2.txt", kDos, 0},
                                                      {"\xCC\xE8\xF0.doc", kDos, 0}}}) {
    WriteFileBytes(dir_ / "in.zip", CraftZip(archive));
    ASSERT_EQ(Build(dir_ / "in.zip", "--codepage 1251").exitCode, 0);
    EXPECT_EQ(FileNames(ReadFileBytes(Output())),
              (std::vector<std::string>{"\xCC\xE8\xF0.doc", "\xCF\xF0\xE8\xE2\xE5\xF2.txt"}));
  }
}

// The guess, the options that override it, and the limits, which apply to the converted name.
TEST_F(NameEncoding, ZipNamesFollowTheOptionsAndTheLimitsOfTheConvertedName) {
  const std::string e1024 = [] {
    std::string s;
    for (int i = 0; i < 1024; ++i) s += "\xC3\xA9";
    return s;
  }();
  const struct {
    const char* what;
    NamedEntry entry;
    const char* options;
    std::string name;    // expected in the image; empty: refused
    const char* reason;  // part of the refusal
    bool utf8 = false;   // stored as UTF-8, under the flag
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
      {"UTF-8 flag on a name that is not UTF-8, Unix host", {"caf\xE9.txt", kUnix, kUtf8}, "",
       "caf\xE9.txt", nullptr},
      {"DOS host, no reading fits 1252: the first DOS page's, as UTF-8",
       {"\x81\xB0.txt", kDos, 0}, "", "\xC3\xBC\xE2\x96\x91.txt", nullptr, true},
      {"the refusal says which --name-encoding would do", {"x\x81.txt", kUnix, 0}, "", "",
       "entry 'x\\x81.txt': the name is neither UTF-8 nor text of code page 1252 (it has a "
       "byte that code page 1252 leaves undefined)\n--name-encoding cp437, cp850 would read "
       "every name of the archive; check that the names come out right."},
      {"... and it does", {"x\x81.txt", kUnix, 0}, "--name-encoding cp437", "x\xFC.txt",
       nullptr},
      {"--name-encoding utf-8 on a name that is not UTF-8", {"caf\xE9.txt", kUnix, 0},
       "--name-encoding utf-8", "", "not UTF-8"},
      {"--name-encoding ansi keeps the bytes", {"caf\xC3\xA9.txt", kUnix, kUtf8},
       "--name-encoding ansi", "caf\xC3\xA9.txt", nullptr},
      {"--codepage 1251", {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", kUnix, kUtf8},
       "--codepage 1251", "\xCF\xF0\xE8\xE2\xE5\xF2.txt", nullptr},
      {"a character the target lacks", {"\xE6\x97\xA5.txt", kUnix, kUtf8}, "",
       "\xE6\x97\xA5.txt", nullptr, true},
      {"UTF-8 without the flag from a DOS host: never read in code page 437",
       {"\xE6\x97\xA5.txt", kDos, 0}, "", "\xE6\x97\xA5.txt", nullptr, true},
      {"--unicode-names: a name 1252 holds stays UTF-8", {"caf\xC3\xA9.txt", kUnix, kUtf8},
       "--unicode-names", "caf\xC3\xA9.txt", nullptr, true},
      {"--unicode-names: a DOS name, read in code page 437, becomes UTF-8",
       {kCafe437, kDos, 0}, "--unicode-names", kCafe, nullptr, true},
      {"--unicode-names: an ASCII name keeps no flag", {"plain.txt", kUnix, kUtf8},
       "--unicode-names", "plain.txt", nullptr},
      {"--unicode-names: ANSI bytes of the target page become UTF-8", {"caf\xE9.txt", kUnix, 0},
       "--unicode-names", "caf\xC3\xA9.txt", nullptr, true},
      {"--unicode-names with --name-encoding raw", {"caf\xC3\xA9.txt", kUnix, kUtf8},
       "--unicode-names --name-encoding raw", "", "give one or the other"},
      {"a UTF-8 name 1253 cannot hold, with --codepage 1253", {"\xE6\x97\xA5.txt", kUnix, 0},
       "--codepage 1253", "\xE6\x97\xA5.txt", nullptr, true},
      {"1024 characters, 2048 bytes of UTF-8", {e1024, kUnix, kUtf8}, "",
       std::string(1024, '\xE9'), nullptr},
      {"1025 characters", {e1024 + "\xC3\xA9", kUnix, kUtf8}, "", "",
       "the name is 1025 bytes long"},
      {"a converted name is checked like any", {"\xC3\xA9:x", kUnix, kUtf8}, "", "",
       "'\xC3\xA9:x': the name holds ':'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "in.zip", CraftZip({c.entry}));
    const Outcome built = Build(dir_ / "in.zip", c.options);
    if (c.name.empty()) {
      EXPECT_NE(built.exitCode, 0);
      EXPECT_NE(built.err.find(c.reason), std::string::npos) << built.err;
      EXPECT_FALSE(PathPresent(Output()));
      continue;
    }
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(FileNames(ReadFileBytes(Output()), c.utf8), std::vector<std::string>{c.name});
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

// The archive part of an image with its offsets zeroed: local records, then central ones.
// Offsets depend on the stub's size, which changes with the stub; the rest is the builder's.
std::string ArchiveWithoutOffsets(std::string image) {
  const size_t start = image.find("PK\3\4"), end = image.rfind("PK\5\6");
  for (size_t at = image.find("PK\1\2", start); at < end; at = image.find("PK\1\2", at + 4))
    image.replace(at + 42, 4, 4, '\0');
  return image.substr(start, end - start);
}

// Names every code page reading holds, from a folder and from ZIP inputs of the common kinds,
// give the archive bytes the builder wrote before it stored any name as UTF-8: its CRC-32
// then, over the archive without offsets. The archive's DOS-made names are all in code page
// 437, as one tool writes them, and no two are one file.
TEST_F(NameEncoding, NamesTheCodePageHoldsGiveTheArchiveOfOldVersions) {
  const std::string source = dir_ / "src";
  for (const std::string& name : {std::string(kCafe), std::string(kEuro), std::string("a.txt"),
                                  std::string("\xC3\x9C/\xE2\x80\x93.txt")})
    WriteFileBytes(source + "/" + name, "x");  // too short to deflate: stored
  ASSERT_EQ(RunShell("touch -d '2020-02-03 04:05:06 UTC' '" + source + "' '" + source + "'/* '" +
                         source + "'/*/*",
                     dir_).exitCode, 0);
  WriteFileBytes(dir_ / "in.zip",
                 CraftZip({{kCafe, kUnix, kUtf8},
                           {"Espa\xA4" "a.txt", kNtfs, 0,
                            UnicodePath("Espa\xC3\xB1" "a.txt", "Espa\xA4" "a.txt")},
                           {"Gr\x94\xE1" "e.txt", kDos, 0},
                           {"M\xA0laga.txt", kDos, 0},
                           {"./caf\xE9.txt", kUnix, 0},
                           {"plain.txt", kUnix, kUtf8}}));
  const struct {
    const char* input;
    uint32_t crc;  // from the builder before it stored names as UTF-8
  } builds[] = {{"src", 0x4FC96F8A}, {"in.zip", 0x79320EE5}};
  for (const auto& build : builds) {
    SCOPED_TRACE(build.input);
    RunShell("rm -f '" + Output() + "'", dir_);
    const Outcome built = RunShell("TZ=UTC0 '" + kMksfx + "' --stub '" + StandInStubPath() +
                                       "' '" + (dir_ / build.input) + "' -o '" + Output() + "'",
                                   dir_);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(Crc32Of(ArchiveWithoutOffsets(ReadFileBytes(Output()))), build.crc);
  }
}

// The Unicode Path (0x7075) and Unicode Comment (0x6375) fields go wherever mksfx decides a
// name: left in, other tools would take the field's name, which the stub never uses and the
// name rules never saw. Other fields stay; with --raw-names nothing changes.
TEST_F(NameEncoding, UnicodeFieldsGoWhenANameIsDecided) {
  const std::string timestamp = Le16Bytes(0x5455) + Le16Bytes(5) + '\1' + Le32Bytes(0x5A000000);
  const std::string comment =
      Le16Bytes(0x6375) + Le16Bytes(5 + 4) + '\1' + Le32Bytes(Crc32Of("")) + "note";
  const struct {
    const char* what;
    NamedEntry entry;
    const char* options;
    std::string name;               // in the image
    std::vector<uint16_t> fields;   // left in both extra blocks
  } cases[] = {
      {"UTF-8 flag, a matching field that says another name",
       {"readme.txt", kUnix, kUtf8,
        UnicodePath("other-name.txt", "readme.txt") + timestamp + comment},
       "", "readme.txt", {0x5455}},
      {"Info-ZIP zip on Windows: the field gives the name",
       {kCafe437, kNtfs, 0, timestamp + UnicodePath(kCafe, kCafe437)}, "", kCafe1252, {0x5455}},
      {"--name-encoding cp437", {kCafe437, kNtfs, 0, UnicodePath("x.txt", kCafe437)},
       "--name-encoding cp437", kCafe1252, {}},
      {"--raw-names", {"readme.txt", kUnix, kUtf8, UnicodePath("other-name.txt", "readme.txt")},
       "--raw-names", "readme.txt", {0x7075}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "in.zip", CraftZip({c.entry}));
    const Outcome built = Build(dir_ / "in.zip", c.options);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::vector<ImageName> names = ImageNames(ReadFileBytes(Output()));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].local, c.name);
    EXPECT_EQ(FieldIds(names[0].localExtra), c.fields);
    EXPECT_EQ(FieldIds(names[0].centralExtra), c.fields);
  }
  // Info-ZIP's unzip, which reads the field when the UTF-8 flag is clear, lists the name the
  // stub creates.
  if (!HaveTool("unzip")) return;
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"readme.txt", kUnix, kUtf8,
                                             UnicodePath("other-name.txt", "readme.txt")}}));
  ASSERT_EQ(Build(dir_ / "in.zip").exitCode, 0);
  const Outcome listed = RunShell("unzip -Z1 '" + Output() + "'", dir_);
  EXPECT_EQ(listed.out, "readme.txt\n") << listed.err;
}

// bsdtar writes "./" in front of every name of an archive made from ".": when mksfx rewrites
// the names it drops it, so that the 1024-byte limit counts the name the stub creates, and
// the entry "./" itself, which names the unzip-to folder.
TEST_F(NameEncoding, ALeadingDotSlashIsDropped) {
  const std::string longest = "d/" + std::string(1022, 'n');  // 1024 bytes
  WriteFileBytes(dir_ / "in.zip", CraftZip({{"./", kUnix, 0},
                                           {"./a.txt", kUnix, 0},
                                           {"./d/", kUnix, 0},
                                           {"./" + longest, kUnix, 0},
                                           {".\\b.txt", kDos, 0}}));
  const Outcome built = Build(dir_ / "in.zip");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  std::vector<std::string> names;
  for (const ImageName& name : ImageNames(ReadFileBytes(Output()))) names.push_back(name.central);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "d/", longest, "b.txt"}));

  const Outcome raw = Build(dir_ / "in.zip", "--raw-names");
  EXPECT_EQ(raw.exitCode, 1);
  EXPECT_NE(raw.err.find("the name is 1026 bytes long"), std::string::npos) << raw.err;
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

  // A name 1251 cannot hold is stored as UTF-8, and --check shows it so, marked.
  const std::string manual = "\xE8\xAA\xAC\xE6\x98\x8E\xE6\x9B\xB8.txt";  // 説明書.txt
  WriteFileBytes(cyrillicSource + "/" + manual, "text\n");
  ASSERT_EQ(Build(cyrillicSource, "--codepage=1251").exitCode, 0);
  const Outcome unicode = RunShell("'" + kMksfx + "' --check '" + Output() + "'", dir_);
  EXPECT_EQ(unicode.exitCode, 0) << unicode.err;
  EXPECT_NE(unicode.out.find("  " + cyrillic + "/x.txt\n"), std::string::npos) << unicode.out;
  EXPECT_NE(unicode.out.find("  " + manual + "  (Unicode)\n"), std::string::npos)
      << unicode.out;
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
