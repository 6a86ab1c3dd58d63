// mksfx --span, run as a user runs it: the set of disk folders it writes, read back by
// mksfx --check and by unsfx (the stub's own core, asking for each disk), its floppy images,
// and the inputs it refuses without writing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kBin = BIN_DIR;

class MksfxSpan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StandInStubPath().empty()) GTEST_SKIP() << "i686-w64-mingw32-gcc is needed for a stub";
    // Many small entries, so that disk ends fall near headers and descriptors, and a few
    // larger ones whose data crosses several disks.
    for (int i = 0; i < 40; ++i)
      WriteFileBytes(source_ + "/small/f" + std::to_string(i) + ".txt", PseudoRandomBytes(size_t(i * 37), uint32_t(i)));
    WriteFileBytes(source_ + "/big/random.bin", PseudoRandomBytes(20000, 11));
    WriteFileBytes(source_ + "/big/text.txt", std::string(30000, 'x'));
  }

  Outcome Mksfx(const std::string& arguments) {
    return RunShell("'" + kBin + "/mksfx' --stub '" + StandInStubPath() + "' " + arguments, dir_);
  }
  Outcome Unsfx(const std::string& arguments) {
    return RunShell("'" + kBin + "/unsfx' " + arguments, dir_);
  }
  std::string Disk(int number, const std::string& file = "") const {
    return dir_ / ("out/setup.disk" + std::to_string(number) + (file.empty() ? "" : "/" + file));
  }
  int DiskCount() const {
    int count = 0;
    while (PathPresent(Disk(count + 1))) ++count;
    return count;
  }

  TempFolder dir_;
  const std::string source_ = dir_ / "src";
};

// Both namings, with and without a password: each disk holds no more than asked, bears its
// label, passes --check, and unpacks to the folder, from the sibling folders and from files
// given in order.
TEST_F(MksfxSpan, ASetUnpacksToTheFolder) {
  WriteFileBytes(dir_ / "password.txt", "geheim\n");
  struct Case {
    std::string options;
    std::string archive;   // the file each later disk holds
  } cases[] = {
      {"--span 8000 --first-disk 40000", "SETUP.EXE"},
      {"--span 8000 --first-disk 40000 --span-zip", "SETUP.ZIP"},
      {"--span 5000 --first-disk 40000 --password-file '" + std::string(dir_ / "password.txt") + "'", "SETUP.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    RunShell("rm -rf out unpacked*", dir_);
    const Outcome built = Mksfx(c.options + " '" + source_ + "' -o '" + (dir_ / "out/setup.exe") + "'");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_FALSE(PathPresent(dir_ / "out/setup.exe"));
    const int disks = DiskCount();
    ASSERT_GE(disks, 3);
    for (int k = 1; k <= disks; ++k) {
      char label[24];
      snprintf(label, sizeof label, "PKBACK# %03d", k);
      EXPECT_EQ(ReadFileBytes(Disk(k, ".windows-label")), std::string(label) + "\n");
      EXPECT_NE(built.out.find(label), std::string::npos) << "the labels are printed";
      if (k > 1) {
        EXPECT_LE(ReadFileBytes(Disk(k, c.archive)).size(), 8000u);
      }
    }
    const Outcome checked = RunShell("'" + kBin + "/mksfx' --check '" + Disk(1) + "'", dir_);
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    const std::string password = c.options.find("password") != std::string::npos
                                     ? "--password-file '" + std::string(dir_ / "password.txt") + "' " : "";
    const Outcome unpacked = Unsfx(password + "'" + Disk(1) + "' '" + (dir_ / "unpacked") + "'");
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(ReadTree(dir_ / "unpacked"), ReadTree(source_));

    std::string files = "'" + Disk(1, "SETUP.EXE") + "'";
    for (int k = c.archive == "SETUP.EXE" ? 2 : 1; k <= disks; ++k) files += " '" + Disk(k, c.archive) + "'";
    const Outcome fromFiles = Unsfx(password + files + " '" + (dir_ / "unpacked2") + "'");
    EXPECT_EQ(fromFiles.exitCode, 0) << fromFiles.err;
    EXPECT_EQ(ReadTree(dir_ / "unpacked2"), ReadTree(source_));
  }
}

// --check finds a disk that ends inside a record the stub reads whole, and a wrong label.
TEST_F(MksfxSpan, CheckFindsLayoutAndLabelFaults) {
  ASSERT_EQ(Mksfx("--span 6000 --first-disk 40000 '" + source_ + "' -o '" + (dir_ / "out/setup.exe") + "'").exitCode, 0);
  // Move disk 3's first bytes, which begin a record or its data, one by one to the end of
  // disk 2 until the end of disk 2 falls inside a local header.
  std::string disk2 = ReadFileBytes(Disk(2, "SETUP.EXE")), disk3 = ReadFileBytes(Disk(3, "SETUP.EXE"));
  const size_t header = disk3.find("PK\3\4");
  ASSERT_NE(header, std::string::npos);
  WriteFileBytes(Disk(2, "SETUP.EXE"), disk2 + disk3.substr(0, header + 10));
  WriteFileBytes(Disk(3, "SETUP.EXE"), disk3.substr(header + 10));
  WriteFileBytes(Disk(4, ".windows-label"), "PKBACK#004\n");
  const Outcome checked = RunShell("'" + kBin + "/mksfx' --check '" + Disk(1, "SETUP.EXE") + "'", dir_);
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_NE(checked.out.find("disk 2 ends inside the local header of"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("disk 4 is labelled \"PKBACK#004\""), std::string::npos) << checked.out;
}

// Bad input: a clear message, and no disk folder or image written.
TEST_F(MksfxSpan, RefusesBadInputWritingNothing) {
  const std::string zip = BuildZip({{"a.txt", "a"}, {"b.txt", "b"}});
  std::string split = zip;
  split[split.size() - 22 + 4] = 1;   // the end record says it lies on the second disk
  WriteFileBytes(dir_ / "split.zip", split);
  struct Case {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"--span 4k '" + source_ + "'", "disk 1 is too small"},
      {"--span 1.3M '" + source_ + "'", "--span takes a floppy size"},
      {"--span 2G8 '" + source_ + "'", "--span takes a floppy size"},
      {"--span 100000 --disk-images '" + source_ + "'", "--disk-images writes floppy images"},
      {"--span-zip '" + source_ + "'", "go with --span SIZE"},
      {"--span 1440k '" + std::string(dir_ / "split.zip") + "'", "split over several disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome built = Mksfx(c.arguments + " -o '" + (dir_ / "out/setup.exe") + "'");
    EXPECT_NE(built.exitCode, 0);
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(dir_ / "out"));
  }
}

// Each floppy image shows its files and its label to mtools.
TEST_F(MksfxSpan, DiskImagesBearTheirLabels) {
  if (!HaveTool("mdir")) GTEST_SKIP() << "mtools is not installed";
  WriteFileBytes(source_ + "/big/more.bin", PseudoRandomBytes(400000, 12));
  const Outcome built = Mksfx("--span 360k --span-zip --disk-images '" + source_ + "' -o '" + (dir_ / "out/setup.exe") + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  ASSERT_EQ(DiskCount(), 2);
  for (int k = 1; k <= 2; ++k) {
    const std::string image = dir_ / ("out/setup-" + std::to_string(k) + ".img");
    EXPECT_EQ(ReadFileBytes(image).size(), 368640u);
    const Outcome label = RunShell("mlabel -i '" + image + "' -s ::", dir_);
    EXPECT_NE(label.out.find("PKBACK# 00" + std::to_string(k)), std::string::npos) << label.out;
    const Outcome listed = RunShell("mdir -i '" + image + "' ::", dir_);
    EXPECT_NE(listed.out.find("SETUP    ZIP"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("SETUP    EXE") != std::string::npos, k == 1) << listed.out;
  }
}

}  // namespace
