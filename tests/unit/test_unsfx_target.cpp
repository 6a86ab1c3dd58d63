// unsfx creates every item in place inside the folder it is given: never through a symbolic
// link already there, never one entry over another whose name became the same in UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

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
TEST_F(UnsfxTarget, TwoNamesThatBecomeOneFailTheSecondEntry) {
  WriteFileBytes(dir_ / "src/\xC1", "first\n");
  WriteFileBytes(dir_ / "src/\xC3\x81", "second\n");
  const std::string image = Build("src", "--raw-names");
  for (const char* options : {"", "--overwrite"}) {
    SCOPED_TRACE(options);
    const std::string target = dir_ / "target";
    RunShell("rm -rf '" + target + "'", dir_);
    const Outcome unpacked = Unsfx(options, image, target);
    EXPECT_EQ(unpacked.exitCode, 1) << unpacked.err;
    EXPECT_EQ(unpacked.out, "");
    EXPECT_NE(unpacked.err.find("'" + target + "/\xC3\x81' was made earlier in this run for another entry"),
              std::string::npos) << unpacked.err;
    EXPECT_EQ(ReadTree(target), (std::map<std::string, std::string>{{"\xC3\x81", "first\n"}}));
  }
}

}  // namespace
