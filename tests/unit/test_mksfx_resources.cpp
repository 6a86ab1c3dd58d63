// The manifest, icon and version texts mksfx writes into every self-extractor, built on the
// real stubs and read back by pefile (Debian's python3-pefile), an independent PE parser; and
// the PE layout after the stubs' full headers have grown to take the resource section.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/state.h"
#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

// Every test runs this built mksfx through the shell, with each path wrapped in single quotes so
// that blanks in the temporary folder's path do no harm.
const std::string kMksfx = std::string(BIN_DIR) + "/mksfx";


// The first python3 that has pefile: Debian's package serves the system's interpreter.
const std::string& PefilePython() {
  // The lambda runs once, on the first call, and every later call returns the stored result. A
  // missing pefile therefore costs one probe per test run, not one per case.
  static const std::string found = [] {
    // Each probe only tries to import pefile and throws away its errors; an exit status of 0 picks
    // that interpreter. The bare name, found on PATH, is tried before the system's own path.
    for (const char* candidate : {"python3", "/usr/bin/python3"})
      if (std::system((std::string(candidate) + " -c 'import pefile' 2>/dev/null").c_str()) == 0)
        return std::string(candidate);
    // Neither interpreter can import pefile. The empty result makes the pefile test skip rather
    // than fail.
    return std::string();
  }();
  return found;
}

// Everything a user or a tool sees of the resources, one fact a line. With a second argument,
// an .ico file, it also says whether each icon holds that file's image byte for byte.
const char kReadResources[] = R"py(
import re, sys, struct, pefile
pe = pefile.PE(sys.argv[1])
rsrc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2]
section = [s for s in pe.sections if s.VirtualAddress == rsrc.VirtualAddress][0]
print("section", section.Name.rstrip(b"\0").decode(), "holds the directory:",
      rsrc.Size <= section.Misc_VirtualSize)
tree = {t.id: {i.id: [(l.id, l.data.struct) for l in i.directory.entries]
               for i in t.directory.entries} for t in pe.DIRECTORY_ENTRY_RESOURCE.entries}
print("tree", " ".join(f"{t}:{','.join(f'{i}/{l[0][0]}' for i, l in ids.items())}"
                        for t, ids in sorted(tree.items())))
data = lambda t, i: pe.get_data(tree[t][i][0][1].OffsetToData, tree[t][i][0][1].Size)
print("level", re.search(rb'requestedExecutionLevel level="(\w+)"', data(24, 1)).group(1).decode())
print("supported", len(re.findall(rb"<supportedOS ", data(24, 1))))
group = data(14, 1)
count = struct.unpack_from("<H", group, 4)[0]
ico = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 else None
for n in range(count):
    w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * n)
    line = f"icon {icon_id}: {w or 256}x{h or 256} {bits}-bit, {size} bytes, resource {len(data(3, icon_id))} bytes"
    if ico:
        offset = struct.unpack_from("<I", ico, 6 + 16 * n + 12)[0]
        line += ", same as the file" if ico[offset:offset + size] == data(3, icon_id) else ", DIFFERS"
    print(line)
fixed = pe.VS_FIXEDFILEINFO[0]
words = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
print("fixed", words(fixed.FileVersionMS, fixed.FileVersionLS), words(fixed.ProductVersionMS, fixed.ProductVersionLS))
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in table.entries.items():
                print(f"{table.LangID.decode()} {key.decode()}={value.decode()}")
    if info.Key == b"VarFileInfo":
        print("translation", info.Var[0].entry)
# The archive's section is writable and executable by design; nothing else may be suspect.
print("warnings", [w for w in pe.get_warnings() if "MEM_WRITE and IMAGE_SCN_MEM_EXECUTE" not in w])
)py";

// A .ico with one 32-bit image of each size given, in a pattern of colours.
std::string IconFile(const std::vector<int>& sizes) {
  // The result is laid out as a 6-byte header, one 16-byte entry per image, then the images in the
  // same order.
  std::string directory, images;
  const auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
  };
  // The header holds a reserved 0, type 1 for an icon file, and the image count.
  directory = le(0, 2) + le(1, 2) + le(uint32_t(sizes.size()), 2);
  // The first image starts right after the header and every entry. For {24, 64} that is 6 + 2 * 16
  // = 38.
  size_t offset = 6 + 16 * sizes.size();
  for (int size : sizes) {
    const uint32_t s = uint32_t(size);
    // The image begins with a 40-byte bitmap header. Its height is doubled because the colour rows
    // and the mask rows are stacked, and the 24 zero bytes fill its remaining fields.
    std::string image = le(40, 4) + le(s, 4) + le(2 * s, 4) + le(1, 2) + le(32, 2) +
                        std::string(24, '\0');
    // Each pixel gets 0xFF in its top byte, which is the alpha of a 32-bit bitmap, and takes its
    // other bytes from its index times a constant. Neighbouring pixels therefore differ, so a
    // byte-for-byte comparison can catch misplaced data.
    for (uint32_t p = 0; p < s * s; ++p) image += le(0xFF000000u | (p * 2654435761u >> 8), 4);
    // The mask rows are padded to whole 4-byte words. For size 24 that is 4 bytes a row, 96 in
    // all, so the image is 40 + 2304 + 96 = 2440 bytes, the figure the pefile test expects.
    image += std::string((s + 31) / 32 * 4 * s, '\0');
    // The width and height bytes keep only the low 8 bits, so 256 is stored as 0. The script reads
    // that 0 back as 256 through `w or 256`.
    directory += std::string(1, char(size & 0xFF)) + std::string(1, char(size & 0xFF)) +
                 le(0, 2) + le(1, 2) + le(32, 2) + le(uint32_t(image.size()), 4) +
                 le(uint32_t(offset), 4);
    // Each image's offset depends on the sizes of all images before it, so the entries and the
    // images are built in step.
    offset += image.size();
    images += image;
  }
  return directory + images;
}

class MksfxResources : public ::testing::TestWithParam<const char*> {
 protected:
  // A stub that is not built skips every test for that parameter. The Python script is written
  // into the temporary folder so that Resources can run it by path.
  void SetUp() override {
    stub_ = std::string(BIN_DIR) + "/" + GetParam();
    if (!PathPresent(stub_)) GTEST_SKIP() << stub_ << " is not built";
    WriteFileBytes(dir_ / "src/readme.txt", "read me\n");
    WriteFileBytes(dir_ / "read_resources.py", kReadResources);
  }

  // The options are spliced in unquoted, so a case can pass several flags and its own quoting. The
  // stub is always named with --stub, so each parameter builds with its own stub.
  Outcome Build(const std::string& name, const std::string& options = "") {
    return RunShell("'" + kMksfx + "' --stub '" + stub_ + "' " + options + " '" + (dir_ / "src") +
                   "' -o '" + (dir_ / name) + "'",
               dir_);
  }

  // The .ico path is passed only when one is given. Only then does the script add "same as the
  // file" or "DIFFERS" to each icon line.
  std::string Resources(const std::string& name, const std::string& ico = "") {
    const Outcome read = RunShell(PefilePython() + " '" + (dir_ / "read_resources.py") + "' '" +
                                 (dir_ / name) + "'" + (ico.empty() ? "" : " '" + ico + "'"),
                             dir_);
    // On failure the script's stderr is shown. Its stdout is still returned, so the comparison
    // with the expected text also reports what was printed.
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
  }

  TempFolder dir_;
  std::string stub_;
};

TEST_P(MksfxResources, PefileReadsTheManifestIconAndVersionBack) {
  // The guard sits only in this test, because it is the only test here that runs the pefile
  // script.
  if (PefilePython().empty()) GTEST_SKIP() << "no python3 with pefile (Debian python3-pefile)";
  const std::string ico = dir_ / "two.ico";
  WriteFileBytes(ico, IconFile({24, 64}));
  struct Case {
    const char* name;
    const char* output;
    std::string options;
    std::string ico;  // the --icon file, to compare the icons' bytes with
    std::string expected;
  };
  // The script prints each resource type, then its ids, each with its language. The default build
  // has three icon images, one icon group, one version and one manifest, all in language 1033.
  const std::string tree = "section .rsrc holds the directory: True\n"
                           "tree 3:1/1033,2/1033,3/1033 14:1/1033 16:1/1033 24:1/1033\n";
  const std::string defaultIcons = "icon 1: 16x16 4-bit, 296 bytes, resource 296 bytes\n"
                                   "icon 2: 32x32 4-bit, 744 bytes, resource 744 bytes\n"
                                   "icon 3: 48x48 4-bit, 1640 bytes, resource 1640 bytes\n";
  const std::string translation = "translation {b'Translation': '0x0409 0x04b0'}\nwarnings []\n";
  const Case cases[] = {
      {"defaults from the output's name", "SETUP.EXE", "", "",
       tree + "level asInvoker\nsupported 5\n" + defaultIcons +
           "fixed 1.0.0.0 1.0.0.0\n"
           "040904B0 FileDescription=SETUP (self-extracting archive)\n"
           "040904B0 FileVersion=1.0.0.0\n040904B0 OriginalFilename=SETUP.EXE\n"
           "040904B0 ProductName=SETUP\n040904B0 ProductVersion=1.0.0.0\n" + translation},
      {"--admin changes only the level", "SETUP.EXE", "--admin", "",
       tree + "level requireAdministrator\nsupported 5\n" + defaultIcons +
           "fixed 1.0.0.0 1.0.0.0\n"
           "040904B0 FileDescription=SETUP (self-extracting archive)\n"
           "040904B0 FileVersion=1.0.0.0\n040904B0 OriginalFilename=SETUP.EXE\n"
           "040904B0 ProductName=SETUP\n040904B0 ProductVersion=1.0.0.0\n" + translation},
      {"--icon and --version-info", "widget-2.4.exe",
       "--icon '" + ico + "' --version-info ProductVersion='2.4 beta' "
       "--version-info companyname='Zoë & Co' --version-info LegalCopyright='(c) 2024' "
       "--version-info FileDescription=",
       ico,
       "section .rsrc holds the directory: True\n"
       "tree 3:1/1033,2/1033 14:1/1033 16:1/1033 24:1/1033\n"
       "level asInvoker\nsupported 5\n"
       "icon 1: 24x24 32-bit, 2440 bytes, resource 2440 bytes, same as the file\n"
       "icon 2: 64x64 32-bit, 16936 bytes, resource 16936 bytes, same as the file\n"
       "fixed 2.4.0.0 2.4.0.0\n"
       "040904B0 CompanyName=Zoë & Co\n040904B0 FileVersion=2.4 beta\n"
       "040904B0 LegalCopyright=(c) 2024\n040904B0 OriginalFilename=widget-2.4.exe\n"
       "040904B0 ProductName=widget-2.4\n040904B0 ProductVersion=2.4 beta\n" + translation},
      {"four numbers", "v.exe", "--version-info FileVersion=65535.0.7.1 "
       "--version-info ProductVersion=3", "",
       tree + "level asInvoker\nsupported 5\n" + defaultIcons +
           "fixed 65535.0.7.1 3.0.0.0\n"
           "040904B0 FileDescription=v (self-extracting archive)\n"
           "040904B0 FileVersion=65535.0.7.1\n040904B0 OriginalFilename=v.exe\n"
           "040904B0 ProductName=v\n040904B0 ProductVersion=3\n" + translation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome built = Build(c.output, c.options);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(Resources(c.output, c.ico), c.expected);
  }
}

TEST_P(MksfxResources, CheckListsTheResources) {
  // This test needs no pefile, so it runs wherever the stub is built. It checks that --check
  // reports the same texts that the options and the defaults produce.
  ASSERT_EQ(Build("SETUP.EXE", "--admin --version-info CompanyName=Acme").exitCode, 0);
  const Outcome checked = RunShell("'" + kMksfx + "' --check '" + (dir_ / "SETUP.EXE") + "'", dir_);
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("Resources:\n"
                             "  execution level:  requireAdministrator\n"
                             "  icon sizes:       16x16 4-bit, 32x32 4-bit, 48x48 4-bit\n"
                             "  CompanyName:      \"Acme\"\n"
                             "  FileDescription:  \"SETUP (self-extracting archive)\"\n"
                             "  FileVersion:      \"1.0.0.0\"\n"
                             "  OriginalFilename: \"SETUP.EXE\"\n"
                             "  ProductName:      \"SETUP\"\n"
                             "  ProductVersion:   \"1.0.0.0\"\n"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("  resources: ok (manifest, icon and version)\n"), std::string::npos)
      << checked.out;
}

// A resource tree: directories one after another, then one data entry for `data` bytes at
// `address`. Each directory lists its entries' targets: another directory by its index, or
// kLeaf for the data entry. Entries take the ids 1, 2, 3, ...
const int kLeaf = -1;
std::string ResourceTree(const std::vector<std::vector<int>>& directories, uint32_t address,
                         uint32_t data) {
  const auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
  };
  std::vector<uint32_t> offsets;
  uint32_t end = 0;
  for (const std::vector<int>& targets : directories) {
    offsets.push_back(end);
    end += uint32_t(16 + 8 * targets.size());
  }
  std::string tree;
  for (const std::vector<int>& targets : directories) {
    tree += std::string(14, '\0') + le(uint32_t(targets.size()), 2);
    for (size_t i = 0; i < targets.size(); ++i)
      tree += le(uint32_t(i + 1), 4) +
              le(targets[i] == kLeaf ? end : offsets[size_t(targets[i])] | 0x80000000u, 4);
  }
  return tree + le(address, 4) + le(data, 4) + std::string(8, '\0');
}

// A small file must not make --check do work out of all proportion to it: a tree whose
// directories all point at one below names N^3 resources in 24 N bytes (at N = 40 and leaves
// of 17 KB, 14 s and 2.2 GB), and overlapping directories can name billions. The tree is
// written over the resources of an image built with a large icon, so that it has room.
TEST_P(MksfxResources, CheckRefusesResourceTreesOutOfProportionToTheFile) {
  // Each 256x256 image is 40 + 262144 + 8192 = 270376 bytes. Two of them give well over the 524296
  // bytes that the directory of 65535 entries needs.
  WriteFileBytes(dir_ / "large.ico", IconFile({256, 256}));
  const Outcome made = Build("out.exe", "--icon '" + (dir_ / "large.ico") + "'");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string built = ReadFileBytes(dir_ / "out.exe");
  // The PE header's offset is read from byte 60, as the PE format defines. The section table
  // follows the optional header, whose size is read at pe + 20.
  const uint32_t pe = GetLe32(built, 60);
  const size_t optional = pe + 24, table = optional + GetLe16(built, pe + 20);
  // Data directories start at 112 in a PE32+ optional header (magic 0x20B) and at 96 in a PE32
  // one. The resource directory is entry 2, 16 bytes further on.
  const size_t resourceEntry = optional + (GetLe16(built, optional) == 0x20B ? 112 : 96) + 16;
  size_t section = table;
  while (built.compare(section, 8, std::string(".rsrc\0\0\0", 8)) != 0) section += 40;
  // From the section header, bytes 12, 16 and 20 give the section's virtual address, its size in
  // the file, and its offset in the file.
  const uint32_t address = GetLe32(built, section + 12), room = GetLe32(built, section + 16);
  const uint32_t start = GetLe32(built, section + 20);

  // In the last two cases, directory 1 splits into directory 2, with 65535 leaves, and directory
  // 3. Three leaves in directory 3 make 65538 resources, which is accepted, and a fourth makes one
  // too many.
  const std::vector<int> same(16, 1), below(16, 2), leaves(16, kLeaf), most(65535, kLeaf);
  struct Case {
    const char* what;
    std::vector<std::vector<int>> directories;
    const char* line;  // the resources line of --check
  } cases[] = {
      {"every entry pointing at the same directory below", {same, below, leaves},
       "FAILED: the resource directory reaches one of its directories twice"},
      {"two ids sharing their language directory", {{1}, {2, 2}, {kLeaf}},
       "FAILED: the resource directory reaches one of its directories twice"},
      {"as many resources as mksfx writes at most", {{1}, {2, 3}, most, {kLeaf, kLeaf, kLeaf}},
       "ok (none)"},
      {"one more", {{1}, {2, 3}, most, {kLeaf, kLeaf, kLeaf, kLeaf}},
       "FAILED: the resource directory holds more than 65538 resources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every leaf in the tree points at the same 16-byte data entry, placed at the section's own
    // start address.
    const std::string tree = ResourceTree(c.directories, address, 16);
    // The tree must fit in the section's bytes in the file, or the replacement would overwrite
    // whatever follows the section.
    ASSERT_LE(tree.size(), room);
    std::string image = built;
    image.replace(start, tree.size(), tree);
    // The directory's size is set to the section's full size in the file, so no stale size from
    // the built image can cut off the longer trees.
    image.replace(resourceEntry + 4, 4, built.substr(section + 16, 4));  // the whole section
    WriteFileBytes(dir_ / "hostile.exe", image);
    // If --check runs for 60 seconds, timeout ends it. Its output then lacks the expected line and
    // the case fails instead of hanging the suite.
    const Outcome checked =
        RunShell("timeout 60 '" + kMksfx + "' --check '" + (dir_ / "hostile.exe") + "'", dir_);
    EXPECT_NE(checked.out.find(std::string("\n  resources: ") + c.line + "\n"), std::string::npos)
        << checked.out << checked.err;
  }
}

// The stubs' headers fill one block with room for one more section header: they grow by one
// block, every section's data moves down by as much, and nothing else of the stub changes.
TEST_P(MksfxResources, GrowsTheHeadersAndMovesEverySectionWhole) {
  // The same layout must hold both with and without --crc-after-headers.
  for (const char* options : {"", "--crc-after-headers"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Build("out.exe", options).exitCode, 0);
    const std::string stub = ReadFileBytes(stub_);
    std::string image = ReadFileBytes(dir_ / "out.exe");
    // The two images are compared field by field at offsets read from the stub. The first
    // assertion makes sure the PE header sits at the same offset in both.
    const uint32_t pe = GetLe32(stub, 60);
    ASSERT_EQ(GetLe32(image, 60), pe);
    const size_t optional = pe + 24, table = optional + GetLe16(stub, pe + 20);
    const uint32_t fileAlignment = GetLe32(stub, optional + 36);
    // Byte 60 of the optional header is the size of all headers in the file, so the difference is
    // how far the headers grew.
    const uint32_t growth = GetLe32(image, optional + 60) - GetLe32(stub, optional + 60);
    EXPECT_EQ(growth, fileAlignment);
    const unsigned count = GetLe16(stub, pe + 6);
    // Exactly two section headers are added, .rsrc and the one named _tarnix_, as checked after
    // the loop.
    ASSERT_EQ(GetLe16(image, pe + 6), count + 2);
    // The headers up to the section table are the stub's but for the fields mksfx sets.
    for (const size_t field : {size_t(pe + 6), optional + 8, optional + 56, optional + 60,
                               optional + 64, optional + (GetLe16(stub, optional) == 0x20B ? 128 : 112)})
      for (size_t b = field; b < field + (field == pe + 6 ? 2 : 8); ++b)
        image[b] = stub[b];
    // The fields in the loop just above are overwritten with the stub's bytes: 2 bytes at pe + 6,
    // 8 bytes at each other offset, and the resource directory entry. Only after that can the
    // prefix be compared whole.
    EXPECT_EQ(image.substr(0, table), stub.substr(0, table));
    const std::string record("KVQ\1sfx\2", 8);
    // If the stub lacks this marker, recordAt is npos, which lies in no section, so no bytes are
    // blanked.
    const size_t recordAt = stub.find(record);
    for (unsigned i = 0; i < count; ++i) {
      const size_t header = table + 40 * i;
      SCOPED_TRACE(stub.substr(header, 8));
      // The first 20 bytes of a section header hold its name, its virtual size and address, and
      // its size in the file. None of these may change.
      EXPECT_EQ(image.substr(header, 20), stub.substr(header, 20));  // name, addresses, size
      const uint32_t raw = GetLe32(stub, header + 20), size = GetLe32(stub, header + 16);
      // A section with no bytes in the file has nothing to move, and its file offset is not
      // checked.
      if (size == 0) continue;
      EXPECT_EQ(GetLe32(image, header + 20), raw + growth);
      std::string moved = image.substr(raw + growth, size), kept = stub.substr(raw, size);
      // mksfx fills in sizeof(SfxConfig) bytes at the marker. Both copies are zeroed there, so
      // every other byte of the section must match.
      if (recordAt >= raw && recordAt < raw + size) {  // the record is filled in
        moved.replace(recordAt - raw, sizeof(SfxConfig), sizeof(SfxConfig), '\0');
        kept.replace(recordAt - raw, sizeof(SfxConfig), sizeof(SfxConfig), '\0');
      }
      EXPECT_TRUE(moved == kept);
    }
    // The added section headers come straight after the stub's own, in this order.
    EXPECT_EQ(image.substr(table + 40 * count, 8), std::string(".rsrc\0\0\0", 8));
    EXPECT_EQ(image.substr(table + 40 * (count + 1), 8), "_tarnix_");
    // Last of all, the grown image must pass mksfx's own check.
    const Outcome checked = RunShell("'" + kMksfx + "' --check '" + (dir_ / "out.exe") + "'", dir_);
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  }
}

TEST_P(MksfxResources, RefusesBadIconsAndVersionTexts) {
  WriteFileBytes(dir_ / "text.ico", "not an icon at all");
  // The whole 16x16 file is 22 + 1128 = 1150 bytes. Cutting it to 100 bytes keeps the entry but
  // leaves the image short.
  WriteFileBytes(dir_ / "cut.ico", IconFile({16}).substr(0, 100));
  struct Case {
    const char* options;
    int exitCode;
    const char* message;
  };
  // Malformed option text exits with code 2, as in the --version-info cases. Content the builder
  // rejects, such as a bad icon, version number or encoding, exits with code 1.
  const Case cases[] = {
      {"--icon text.ico", 1, "text.ico is not an icon file (.ico)"},
      {"--icon cut.ico", 1, "cut.ico: image 1 (16x16 32-bit) runs past the end of the file"},
      {"--icon missing.ico", 1, "missing.ico"},
      {"--version-info Version=1", 2, "--version-info takes KEY=VALUE, with KEY one of "
                                      "CompanyName, FileDescription, FileVersion"},
      {"--version-info FileVersion", 2, "not 'FileVersion'"},
      {"--version-info ProductVersion=", 2, "ProductVersion cannot be left out"},
      {"--version-info FileVersion=beta", 1, "FileVersion 'beta' must start with one to four "
                                             "numbers from 0 to 65535"},
      {"--version-info ProductVersion=1.65536", 1, "'1.65536' must start with one to four"},
      {"--version-info ProductName=\"$(printf '\\377')\"", 1, "the version text ProductName is not UTF-8"},
      // A lone surrogate, the overlong form of '/', a code point beyond U+10FFFF.
      {"--version-info CompanyName=\"$(printf 'a\\355\\240\\200')\"", 1,
       "the version text CompanyName is not UTF-8"},
      {"--version-info ProductName=\"$(printf 'a\\300\\257b')\"", 1,
       "the version text ProductName is not UTF-8"},
      {"--version-info LegalCopyright=\"$(printf '\\367\\277\\277\\277')\"", 1,
       "the version text LegalCopyright is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The shell first changes into the temporary folder, so the cases can name text.ico, src and
    // out.exe relatively. dir_ / "" gives that folder's path with a trailing separator.
    const Outcome built = RunShell("cd '" + std::string(dir_ / "") + "' && '" + kMksfx + "' --stub '" +
                                  stub_ + "' " + c.options + " src -o out.exe",
                              dir_);
    EXPECT_EQ(built.exitCode, c.exitCode);
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
  }
}

// Every test of this fixture runs twice, once for each stub file name under BIN_DIR.
INSTANTIATE_TEST_SUITE_P(Stubs, MksfxResources, ::testing::Values("sfxstub.exe", "sfxstub64.exe"));

}  // namespace
