// mksfx compresses a folder's files on several threads and shows how far it has come: the
// bytes it writes must not depend on the number of threads, and the progress line must appear
// only where someone watches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kMksfx = std::string(BIN_DIR) + "/mksfx";

// Text that Deflate shrinks, but not to nothing: words drawn from a small list.
std::string Prose(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "folder ", "window ", "meter ",  "stream ",
                                       "block ",   "table ",  "symbol ", "header ", "disk "};
  const std::string noise = PseudoRandomBytes(size, seed);
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += kWords[uint8_t(noise[i]) % 10];
  text.resize(size);
  return text;
}

// Runs a command on a pseudo-terminal; prints the seconds it took on the first line, then
// everything the terminal showed.
const char kTerminalScript[] = R"(
import os, pty, sys, time
start = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
shown = b''
while True:
    try:
        piece = os.read(fd, 4096)
    except OSError:
        break
    if not piece:
        break
    shown += piece
_, status = os.waitpid(pid, 0)
sys.stdout.write('%.2f\n' % (time.monotonic() - start))
sys.stdout.buffer.write(shown)
sys.exit(os.waitstatus_to_exitcode(status))
)";

class MksfxSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = std::string(BIN_DIR) + "/sfxstub.exe";
    if (!PathPresent(stub_)) stub_ = std::string(SOURCE_DIR) + "/build/bin/sfxstub.exe";
    if (!PathPresent(kMksfx) || !PathPresent(stub_)) GTEST_SKIP() << "needs mksfx and the stub";
  }

  // The output's name is an input (the version texts hold it): one name, a folder per build.
  Outcome Build(const std::string& source, const std::string& into, const std::string& options) {
    mkdir((dir_ / into).c_str(), 0755);
    return RunShell("'" + kMksfx + "' --stub '" + stub_ + "' " + options + " '" + source +
                        "' -o '" + (dir_ / into) + "/setup.exe'",
                    dir_);
  }

  // The compressed bytes of all entries; checks that the entries come in name order.
  size_t CompressedBytes(const std::string& image) {
    const Outcome listed = RunShell(
        "python3 -c \"import zipfile,sys; i=zipfile.ZipFile(sys.argv[1]).infolist(); "
        "n=[e.filename for e in i]; print(sum(e.compress_size for e in i), n==sorted(n))\" '" +
            image + "'",
        dir_);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(" True"), std::string::npos) << "entries out of name order";
    return std::strtoul(listed.out.c_str(), nullptr, 10);
  }

  TempFolder dir_;
  std::string stub_;
};

// Files of many sizes, so that the largest-first order differs from the name order and the
// threads finish in a different order from the one the entries are written in.
TEST_F(MksfxSpeed, SameBytesWhateverTheNumberOfThreads) {
  const std::string source = dir_ / "src";
  WriteFileBytes(source + "/docs/manual.txt", Prose(40000, 1));
  WriteFileBytes(source + "/docs/notes.txt", Prose(3000, 2));
  WriteFileBytes(source + "/bin/tool.bin", PseudoRandomBytes(40000, 3));  // stored
  WriteFileBytes(source + "/empty.txt", "");
  mkdir((source + "/emptydir").c_str(), 0755);
  for (int i = 0; i < 12; ++i)
    WriteFileBytes(source + "/many/file" + std::to_string(i) + ".txt", Prose(200 + 700 * i, 10 + i));

  struct Effort {
    const char* option;
    size_t compressed = 0;
  } efforts[] = {{"--fast"}, {""}, {"--strong"}, {"--best"}};
  for (Effort& effort : efforts) {
    SCOPED_TRACE(std::string("effort: ") + effort.option);
    std::string first;
    for (const char* threads : {"1", "2", "7"}) {
      const std::string into = std::string(effort.option) + "threads" + threads;
      const Outcome built = Build(source, into, std::string(effort.option) + " --threads " + threads);
      ASSERT_EQ(built.exitCode, 0) << built.err;
      EXPECT_EQ(built.err, "");
      const std::string image = ReadFileBytes(dir_ / into + "/setup.exe");
      if (first.empty()) {
        first = image;
        // Every file under its own name, whichever thread compressed it.
        const std::string out = dir_ / into + "/out";
        const Outcome unzipped = RunShell("unzip -q '" + (dir_ / into) + "/setup.exe' -d '" + out + "'", dir_);
        ASSERT_EQ(unzipped.exitCode, 0) << unzipped.out << unzipped.err;
        EXPECT_EQ(ReadTree(out), ReadTree(source));
        effort.compressed = CompressedBytes(dir_ / into + "/setup.exe");
      } else {
        EXPECT_TRUE(image == first) << threads << " threads gave other bytes than 1";
      }
    }
  }
  // Each step up compresses more tightly: the option reached the encoder.
  EXPECT_LT(efforts[1].compressed, efforts[0].compressed);
  EXPECT_LT(efforts[2].compressed, efforts[1].compressed);
  EXPECT_LE(efforts[3].compressed, efforts[2].compressed);
}

TEST_F(MksfxSpeed, ShowsProgressOnATerminalOnlyWhenTheBuildTakesAWhile) {
  // Long enough with zopfli on one thread for the line to appear (it waits a second).
  const std::string source = dir_ / "src";
  for (int i = 0; i < 3; ++i)
    WriteFileBytes(source + "/part" + std::to_string(i) + ".txt", Prose(110000, 20 + i));
  WriteFileBytes(dir_ / "terminal.py", kTerminalScript);
  mkdir((dir_ / "shown").c_str(), 0755);
  mkdir((dir_ / "quiet").c_str(), 0755);
  const std::string build = "'" + kMksfx + "' --stub '" + stub_ + "' --best --threads 1 '" +
                            source + "' -o '" + dir_.path() + "/";
  const auto onTerminal = [&](const std::string& command) {
    const Outcome run = RunShell("python3 '" + (dir_ / "terminal.py") + "' " + command, dir_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t lineEnd = run.out.find('\n');
    return std::make_pair(std::atof(run.out.substr(0, lineEnd).c_str()),
                          run.out.substr(lineEnd + 1));
  };

  const auto [seconds, shown] = onTerminal(build + "shown/setup.exe'");
  if (seconds < 1.3) GTEST_SKIP() << "the build took only " << seconds << " s here";
  // Redrawn in place, ending with every file and byte done, then a line end.
  EXPECT_NE(shown.find("\r[" + std::string(24, '#') + "] 100%  3/3 files  0.3/0.3 MB\r\n"),
            std::string::npos)
      << shown;

  // Standard error elsewhere, standard output still on the terminal: not a trace of it.
  const auto [quietSeconds, quiet] =
      onTerminal("sh -c \"" + build + "quiet/setup.exe' 2>'" + (dir_ / "err.txt") + "'\"");
  EXPECT_GE(quietSeconds, 1.3);
  EXPECT_EQ(quiet.find("files"), std::string::npos) << quiet;
  EXPECT_EQ(ReadFileBytes(dir_ / "err.txt"), "");
  EXPECT_NE(quiet.find("3 entries"), std::string::npos) << quiet;
}

}  // namespace
