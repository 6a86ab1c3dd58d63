// unsfx creates every item in place inside the folder it is given: never through a symbolic
// link already there, never one entry over another whose name became the same in UTF-8, and a
// run cut short by a file-size limit or a signal says so, naming the file it left, with nothing
// hidden left behind, in the folder or in $TMPDIR.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/image_fixture.h"
#include "tests/unit/tool_runner.h"

namespace {

const std::string kUnsfx = std::string(BIN_DIR) + "/unsfx";

bool IsLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

class UnsfxTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StandInStubPath().empty()) GTEST_SKIP() << "i686-w64-mingw32-gcc is needed for a stub";
  }

  // A self-extractor of the folder `source` under dir_.
  std::string Build(const std::string& source, const std::string& options = "") {
    const std::string image = dir_ / (source + ".exe");
    const Outcome built = RunShell("'" BIN_DIR "/mksfx' --stub '" + StandInStubPath() + "' " + options +
                                       " '" + (dir_ / source) + "' -o '" + image + "'",
                                   dir_);
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return image;
  }

  Outcome Unsfx(const std::string& options, const std::string& image, const std::string& target) {
    return RunShell("'" + kUnsfx + "' " + options + " '" + image + "' '" + target + "'", dir_);
  }

  TempFolder dir_;
};

// A link the target already holds is never followed: an entry whose path goes through a link
// to a folder is refused, naming the link; a link where a file goes is kept, or replaced by the
// file itself with --overwrite, and what it points at is left alone either way.
TEST_F(UnsfxTarget, LinksAlreadyInTheTargetAreNeverFollowed) {
  const struct {
    const char* what;
    const char* entry;      // the archive's one file
    const char* link;       // in the target, pointing into outside/
    const char* linkTo;
    const char* options;
    int exitCode;
    const char* refusedLink;   // named in the refusal; null when the run succeeds
  } cases[] = {
      {"the entry's folder is a link", "sub/evil.txt", "sub", "../outside", "", 1, "sub"},
      {"a folder deeper down is a link", "a/b/c/evil.txt", "a/b", "../../outside", "--overwrite", 1, "a/b"},
      {"the file is a link, kept", "f.txt", "f.txt", "../outside/f.txt", "", 0, nullptr},
      {"the file is a link, replaced", "f.txt", "f.txt", "../outside/f.txt", "--overwrite", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunShell("cd '" + dir_.path() + "' && rm -rf src target outside", dir_);
    WriteFileBytes(dir_ / "src/" + c.entry, "from the archive\n");
    WriteFileBytes(dir_ / "outside/f.txt", "outside\n");
    const std::string target = dir_ / "target", link = target + "/" + c.link;
    RunShell("mkdir -p \"$(dirname '" + link + "')\" && ln -s '" + c.linkTo + "' '" + link + "'", dir_);
    const Outcome unpacked = Unsfx(c.options, Build("src"), target);

    EXPECT_EQ(unpacked.exitCode, c.exitCode) << unpacked.err;
    EXPECT_EQ(ReadTree(dir_ / "outside"), (std::map<std::string, std::string>{{"f.txt", "outside\n"}}));
    if (c.refusedLink != nullptr) {
      EXPECT_NE(unpacked.err.find("'" + target + "/" + c.refusedLink + "' is a symbolic link"),
                std::string::npos) << unpacked.err;
      EXPECT_EQ(unpacked.out, "");
    }
    if (std::string(c.entry) == "f.txt") {
      const bool replaced = std::string(c.options) == "--overwrite";
      EXPECT_EQ(IsLink(link), !replaced);
      if (replaced) {
        EXPECT_EQ(ReadFileBytes(link), "from the archive\n");
      }
    }
  }
}

// Windows tells the names \xC1 and \xC3\x81 apart; in UTF-8 both are "Á". The second entry must
// neither replace the first nor be counted as kept: it fails, and the run with it.
// Names the builder stored as UTF-8 are written, and named in messages, as they are; the code
// page's conversion is for the names stored in it, here Windows-1251 beside a Japanese name and
// a Greek folder.
TEST_F(UnsfxTarget, Utf8NamesAreWrittenAsTheyAreBesideConvertedOnes) {
  WriteFileBytes(dir_ / "src/\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\xAC.txt", "ja\n");
  WriteFileBytes(dir_ / "src/\xCE\xB1\xCE\xB2/\xF0\x9F\x98\x80", "emoji\n");
  WriteFileBytes(dir_ / "src/\xD0\x96.txt", "ru\n");
  const std::string image = Build("src", "--codepage 1251");
  const Outcome unpacked = Unsfx("", image, dir_ / "target");
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(ReadTree(dir_ / "target"), ReadTree(dir_ / "src"));
  // A message names such a file as it was written.
  const Outcome again = Unsfx("", image, dir_ / "target");
  EXPECT_NE(again.err.find("kept the existing file '" + (dir_ / "target") + "/\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\xAC.txt'"),
            std::string::npos) << again.err;
}

TEST_F(UnsfxTarget, NamesWithBytesThePageLeavesUndefinedStayApart) {
  WriteFileBytes(dir_ / "src/\xC1", "first\n");
  WriteFileBytes(dir_ / "src/\xC3\x81", "second\n");
  const std::string image = Build("src", "--raw-names");
  const std::string target = dir_ / "target";
  const Outcome unpacked = Unsfx("", image, target);
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  // 0x81 has no character in Windows-1252: Windows reads it as U+0081, and so does unsfx.
  EXPECT_EQ(ReadTree(target), (std::map<std::string, std::string>{{"\xC3\x81", "first\n"},
                                                                  {"\xC3\x83\xC2\x81", "second\n"}}));
}

// A file larger than the process may write (ulimit -f) ends the run as a full disk does, with
// the message naming the file where it lies, rather than killing unsfx with SIGXFSZ.
TEST_F(UnsfxTarget, AFileSizeLimitEndsTheRunAsAFullDisk) {
  WriteFileBytes(dir_ / "src/a.txt", "small\n");
  WriteFileBytes(dir_ / "src/big.bin", PseudoRandomBytes(200000, 5));
  const std::string image = Build("src"), target = dir_ / "target";
  const Outcome unpacked = RunShell("ulimit -f 64 && '" + kUnsfx + "' '" + image + "' '" + target + "'", dir_);
  EXPECT_EQ(unpacked.exitCode, 1) << unpacked.err;
  EXPECT_NE(unpacked.err.find("Error writing to " + target + "/big.bin."), std::string::npos) << unpacked.err;
  std::map<std::string, std::string> tree = ReadTree(target);
  EXPECT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.count("big.bin"), 1u);
  EXPECT_EQ(tree["a.txt"], "small\n");
}

// unsfx with its stderr on a pipe of one page: what it writes beyond that waits for the test.
// Its temporary folder ($TMPDIR) is `temporary`, so that the test sees what it leaves there.
struct Started {
  pid_t pid;
  int errors;   // the pipe's reading end
};

Started StartWithErrorPipe(const std::vector<std::string>& arguments, const std::string& temporary) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096), 4096);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::string temporaryVariable = "TMPDIR=" + temporary;
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (strncmp(*variable, "TMPDIR=", 7) != 0) environment.push_back(*variable);
  }
  environment.push_back(temporaryVariable.data());
  environment.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

std::string ReadAll(int descriptor) {
  std::string all;
  char piece[4096];
  for (ssize_t got; (got = read(descriptor, piece, sizeof piece)) > 0;) all.append(piece, size_t(got));
  return all;
}

// A run stopped part-way by a signal, without a race: the target holds every file of the
// archive but its last, so unsfx reports the files it keeps on stderr, more than the pipe holds,
// and the signal comes while the test has read only the first of it.
struct StoppedRun {
  int status;            // as waitpid has it
  std::string errors;    // all of stderr
  std::set<std::string> temporaryWhileHeld;   // the names in $TMPDIR as the signal came
  std::set<std::string> temporaryAfter;
};

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename());
  return names;
}

class UnsfxStopped : public UnsfxTarget {
 protected:
  // The source: 200 files the target already holds, then last.bin.
  void MakeSource() {
    for (int i = 0; i < 200; ++i) {
      const std::string name = "kept-" + std::to_string(1000 + i) + ".txt";
      WriteFileBytes(dir_ / "src/" + name, "archive\n");
    }
    WriteFileBytes(dir_ / "src/last.bin", PseudoRandomBytes(100000, 9));
  }

  StoppedRun Stop(const std::string& given, int signal) {
    const std::string target = dir_ / "target", temporary = dir_ / "tmp";
    RunShell("rm -rf '" + target + "' '" + temporary + "' && mkdir '" + temporary + "' && cp -r '" +
                 (dir_ / "src") + "' '" + target + "' && rm '" + target + "/last.bin'", dir_);
    const Started unsfx = StartWithErrorPipe({kUnsfx, given, target}, temporary);
    StoppedRun stopped = {};
    char first[4096];
    const ssize_t got = read(unsfx.errors, first, sizeof first);
    EXPECT_GT(got, 0);
    stopped.temporaryWhileHeld = NamesIn(temporary);
    kill(unsfx.pid, signal);
    stopped.errors = std::string(first, size_t(got > 0 ? got : 0)) + ReadAll(unsfx.errors);
    close(unsfx.errors);
    waitpid(unsfx.pid, &stopped.status, 0);
    stopped.temporaryAfter = NamesIn(temporary);
    return stopped;
  }

  // unsfx ended as the signal ends a program, naming the one file left incomplete, and left
  // nothing in $TMPDIR.
  void ExpectStoppedIn(const StoppedRun& stopped, int signal) {
    EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == signal) << stopped.status;
    const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    const std::string target = dir_ / "target";
    EXPECT_NE(stopped.errors.find(std::string("unsfx: stopped by ") + name + " while writing '" +
                                  target + "/last.bin', which is left incomplete\n"),
              std::string::npos) << stopped.errors;
    std::map<std::string, std::string> tree = ReadTree(target);
    EXPECT_EQ(tree.size(), 201u);
    EXPECT_EQ(tree.count("last.bin"), 1u);
    EXPECT_LT(tree["last.bin"].size(), 100000u);
    EXPECT_EQ(stopped.temporaryAfter, std::set<std::string>{});
  }
};

// A signal part-way through: the run stops at the next piece it writes, unsfx names the file
// left incomplete and ends as the signal ends a program.
TEST_F(UnsfxStopped, ASignalStopsTheRunAndSaysWhere) {
  MakeSource();
  const std::string image = Build("src");
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ExpectStoppedIn(Stop(image, signal), signal);
  }
}

// A set of disks is gathered in a folder of unsfx's own in $TMPDIR for the run; a signal stops
// that run as it stops any other, and the folder goes with unsfx all the same.
TEST_F(UnsfxStopped, ASignalLeavesNoDiskSetFolderBehind) {
  MakeSource();
  Build("src", "--span 40k");
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const StoppedRun stopped = Stop(dir_ / "src.disk1", signal);
    ExpectStoppedIn(stopped, signal);
    ASSERT_EQ(stopped.temporaryWhileHeld.size(), 1u);
    EXPECT_EQ(stopped.temporaryWhileHeld.begin()->rfind("unsfx-disks-", 0), 0u) << *stopped.temporaryWhileHeld.begin();
  }
}

// An installer image is unpacked as any other, into the folder given also in temporary mode;
// its command is named, never run, and an image without one names none.
TEST_F(UnsfxTarget, NamesTheCommandAnInstallerImageWouldRun) {
  WriteFileBytes(dir_ / "src/setup.cmd", "@echo off\n");
  const struct {
    const char* options;
    const char* named;   // null: no such line
  } cases[] = {
      {"--run 'setup.cmd /quiet'", "would run: setup.cmd /quiet\n"},
      {"--run 'setup.cmd /quiet' --temp", "would run: setup.cmd /quiet\n"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    RunShell("rm -rf '" + (dir_ / "target") + "'", dir_);
    const Outcome unpacked = Unsfx("", Build("src", c.options), dir_ / "target");
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(ReadFileBytes(dir_ / "target/setup.cmd"), "@echo off\n");
    if (c.named != nullptr) {
      EXPECT_EQ(unpacked.out, std::string(c.named) + "1 file(s) unzipped successfully\n");
    } else {
      EXPECT_EQ(unpacked.out.find("would run"), std::string::npos);
    }
  }
}

// The folder is given on a Linux command line, where '%' names nothing: a path holding what the
// self-extractor would read as a variable is a folder of that very name.
TEST_F(UnsfxTarget, TakesAFolderPathWithPercentSignsAsItStands) {
  WriteFileBytes(dir_ / "src/a.txt", "alpha\n");
  const std::string target = dir_ / "out%PATH%";
  const Outcome unpacked = Unsfx("", Build("src"), target);
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(ReadTree(target), (std::map<std::string, std::string>{{"a.txt", "alpha\n"}}));
}

}  // namespace
