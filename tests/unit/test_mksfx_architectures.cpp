// The builder on both real stubs: a self-extractor for 32-bit Windows (PE32) and one for 64-bit
// Windows (PE32+), each checked by mksfx --check and unpacked by unsfx, the stub's own code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kBin = BIN_DIR;

struct Architecture {
  const char* stub;
  const char* option;  // what picks this stub beside mksfx
  const char* checkLine;
};

const Architecture kArchitectures[] = {
    {"sfxstub.exe", "", "  executable: ok (PE32, i386 (32-bit Windows))\n"},
    {"sfxstub64.exe", "--x64", "  executable: ok (PE32+, x86-64 (64-bit Windows))\n"},
};

class MksfxArchitectures : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Architecture& architecture : kArchitectures)
      if (!PathPresent(kBin + "/" + architecture.stub))
        GTEST_SKIP() << kBin << "/" << architecture.stub << " is not built";
    WriteFileBytes(dir_ / "src/readme.txt", "read me\n");
    WriteFileBytes(dir_ / "src/data/numbers.bin", PseudoRandomBytes(5000, 3));
  }

  Outcome Mksfx(const std::string& arguments) {
    return RunShell("'" + kBin + "/mksfx' " + arguments, dir_);
  }

  TempFolder dir_;
};

TEST_F(MksfxArchitectures, EachStubGivesASelfExtractorThatChecksAndUnpacks) {
  for (const Architecture& architecture : kArchitectures) {
    SCOPED_TRACE(architecture.stub);
    const std::string output = dir_ / "setup.exe", unpacked = dir_ / "unpacked";
    RunShell("rm -rf '" + unpacked + "'", dir_);
    const Outcome built = Mksfx(std::string(architecture.option) + " '" + (dir_ / "src") +
                                "' -o '" + output + "'");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const Outcome checked = Mksfx("--check '" + output + "'");
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find(architecture.checkLine), std::string::npos) << checked.out;
    const Outcome extracted = RunShell("'" + kBin + "/unsfx' '" + output + "' '" + unpacked + "'", dir_);
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ReadTree(unpacked), ReadTree(dir_ / "src"));
    // --stub naming the same stub gives the same bytes (same output name: it is in the
    // version texts).
    RunShell("mkdir -p '" + (dir_ / "named") + "'", dir_);
    const Outcome named = Mksfx("--stub '" + kBin + "/" + architecture.stub + "' '" +
                                (dir_ / "src") + "' -o '" + (dir_ / "named/setup.exe") + "'");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(ReadFileBytes(dir_ / "named/setup.exe") == ReadFileBytes(output));
  }
}

TEST_F(MksfxArchitectures, RefusesAStubForAnotherMachineAndTwoChoicesOfStub) {
  // The 64-bit stub relabelled for ARM64: the same layout, but no stub of ours.
  std::string foreign = ReadFileBytes(kBin + "/sfxstub64.exe");
  const size_t pe = uint8_t(foreign[60]) | uint8_t(foreign[61]) << 8;
  foreign[pe + 4] = char(0x64);
  foreign[pe + 5] = char(0xAA);
  WriteFileBytes(dir_ / "arm64.exe", foreign);
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--stub arm64.exe src -o out.exe",
       "neither a 32-bit executable for i386 (PE32) nor a 64-bit one for x86-64 (PE32+)"},
      {"--x64 --stub arm64.exe src -o out.exe", "give either --x64 or --stub, not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome built = RunShell("cd '" + std::string(dir_ / "") + "' && '" + kBin + "/mksfx' " +
                                       c.arguments,
                                   dir_);
    EXPECT_NE(built.exitCode, 0);
    EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
    EXPECT_FALSE(PathPresent(dir_ / "out.exe"));
  }
}

}  // namespace
