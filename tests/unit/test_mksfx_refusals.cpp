// What the builder refuses because the self-extractor would fail on it on the user's machine,
// given to the builder's rooms directly: names Windows cannot create or takes for one, a
// --run program that could never start, and files that are not regular files. Each name case
// is met three ways: in a ZIP input, in a folder input, and by --check's walk of an image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/sfx_config.h"
#include "tests/unit/image_fixture.h"
#include "tools/common/code_page.h"
#include "tools/mksfx/check/image_check.h"
#include "tools/mksfx/compress/folder_reader.h"
#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/zip/archive_walk.h"
#include "tools/mksfx/zip/entry_rules.h"
#include "tools/mksfx/zip/zip_writer.h"

namespace {

const sfxtools::CodePage* Windows1252() {
  return sfxtools::FindCodePage(sfxtools::kWindows1252, sfxtools::CodePageKind::kAnsi);
}

// Each name becomes an entry of one byte (a folder entry when it ends in '/'), stored as UTF-8
// when it is UTF-8 beyond ASCII, otherwise in Windows-1252.
mksfx::ZipArchive ArchiveOf(const std::vector<std::string>& names) {
  mksfx::ZipArchive archive;
  for (const std::string& name : names) {
    mksfx::ZipEntry entry;
    entry.name = name;
    if (!sfxtools::IsAscii(name) && sfxtools::IsUtf8(name)) entry.MarkNameUtf8();
    if (!entry.IsFolder()) {
      entry.data = {'x'};
      entry.compressedSize = entry.uncompressedSize = 1;
      entry.crc32 = mksfx::Crc32(entry.data.data(), 1);
    }
    archive.entries.push_back(entry);
  }
  return archive;
}

// What RefuseUnextractable says of a ZIP input's entries; empty when it accepts them.
std::string ZipRefusal(const std::vector<std::string>& names) {
  try {
    mksfx::RefuseUnextractable(ArchiveOf(names), Windows1252());
  } catch (const mksfx::Failure& failure) {
    return failure.what();
  }
  return "";
}

struct Quiet : mksfx::CompressionProgress {
  void Begin(size_t, uint64_t) override {}
  void FileDone(uint64_t) override {}
  void Wait() override {}
  void End() override {}
};

// The same for a folder holding the names as files and folders.
std::string FolderRefusal(const std::vector<std::string>& names) {
  TempFolder folder;
  for (const std::string& name : names) {
    if (name.back() == '/')
      EXPECT_EQ(mkdir((folder / name).c_str(), 0755), 0) << name;
    else
      WriteFileBytes(folder / name, "x");
  }
  Quiet quiet;
  return ZipRefusal([&] {
    std::vector<std::string> stored;
    for (const mksfx::ZipEntry& entry :
         mksfx::ZipFolder(folder.path(), mksfx::Effort::Fast, 1, {}, quiet).entries)
      stored.push_back(entry.name);
    return stored;
  }());
}

// What --check's walk finds in an archive holding the names as they are.
std::string CheckProblems(const std::vector<std::string>& names) {
  const mksfx::Bytes zip = mksfx::WriteZip(ArchiveOf(names), 0).bytes;
  std::string problems;
  for (const std::string& problem : mksfx::WalkLikeStub(zip, 0, Windows1252()).problems)
    problems += problem + "\n";
  return problems;
}

struct NameCase {
  const char* what;
  std::vector<std::string> names;  // folders end in '/'
  std::vector<std::string> said;   // parts of the refusal; none: accepted
  bool inFolder = true;            // also as a folder input (a name Linux can hold)
};

void ExpectSaid(const std::string& message, const std::vector<std::string>& said) {
  if (said.empty()) {
    EXPECT_EQ(message, "");
  }
  for (const std::string& part : said) EXPECT_NE(message.find(part), std::string::npos) << message;
}

// Each case as a ZIP input, as a folder input where Linux can hold its names, and through the
// check of a built image's names.
void ExpectEveryWay(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSaid(ZipRefusal(c.names), c.said);
    if (c.inFolder) ExpectSaid(FolderRefusal(c.names), c.said);
    ExpectSaid(CheckProblems(c.names), c.said);
  }
}

// Windows drops a trailing blank or dot from a name it creates, but not from a folder in the
// middle of a path: "dir " is created as "dir", then "dir /x.txt" is not found.
TEST(BuilderRefusals, ComponentsEndingInABlankOrADot) {
  const std::vector<NameCase> cases = {
      {"a folder ending in a blank",
       {"dir /x.txt"},
       {"entry 'dir /x.txt': the component 'dir ' ends in a blank, which Windows drops"}},
      {"a folder ending in two dots",
       {"dir../x.txt"},
       {"entry 'dir../x.txt': the component 'dir..' ends in a dot"}},
      {"a folder ending in a dot and a blank",
       {"dir. /x.txt"},
       {"entry 'dir. /x.txt': the component 'dir. ' ends in a blank"}},
      {"a folder entry ending in a blank", {"dir /"}, {"entry 'dir /': the component 'dir '"}},
      {"a file ending in a dot", {"a/x.txt."}, {"the component 'x.txt.' ends in a dot"}},
      {"a dot and a blank, which Windows reads as the folder itself only at the end",
       {"a/. /x"},
       {"the component '. ' ends in a blank"}},
      {"with backslashes", {"dir \\x.txt"}, {"the component 'dir ' ends in a blank"}, false},
      {"dots and blanks inside a name are fine", {"a. b/c .d.txt"}, {}},
      {"a folder '.' is the folder itself", {"a/./x.txt"}, {}, false},
      {"'..' is refused as before, for leading outside",
       {"a/../x.txt"},
       {"the component '..'", "outside the unzip-to folder"},
       false},
  };
  ExpectEveryWay(cases);
}

// Windows tells neither capitals from small letters (by its own table, beyond ASCII too) nor
// '/' from '\': two such names are one file, and a file cannot stand where a folder goes.
TEST(BuilderRefusals, EntriesWindowsTakesForOne) {
  const std::vector<NameCase> cases = {
      {"two files in two cases",
       {"README", "readme"},
       {"entries 'README' and 'readme': they are one file on Windows, which does not tell "
        "capital letters from small ones"}},
      {"in a folder",
       {"Docs/Read.txt", "docs/READ.TXT"},
       {"entries 'Docs/Read.txt' and 'docs/READ.TXT': they are one file"}},
      {"accented letters of Windows-1252",
       {"caf\xE9.txt", "CAF\xC9.TXT", "\x9A.txt", "\x8A.txt"},
       {"entries 'caf\xC3\xA9.txt' and 'CAF\xC3\x89.TXT'",
        "entries '\xC5\xA1.txt' and '\xC5\xA0.txt'"},
       false},
      {"y with diaeresis and its capital, beyond Latin-1",
       {"\xFF", "\x9F"},
       {"entries '\xC3\xBF' and '\xC5\xB8'"},
       false},
      {"Cyrillic, stored as UTF-8",
       {"\xD0\x9F\xD0\xA0\xD0\x98.txt", "\xD0\xBF\xD1\x80\xD0\xB8.txt"},
       {"entries '\xD0\x9F\xD0\xA0\xD0\x98.txt' and '\xD0\xBF\xD1\x80\xD0\xB8.txt'"}},
      {"a file where a folder goes",
       {"Docs/a.txt", "docs"},
       {"entries 'Docs/a.txt' and 'docs': the file 'docs' and the folder 'Docs' are one name"}},
      {"a folder entry and a file",
       {"Docs/", "docs"},
       {"entries 'Docs/' and 'docs': the file 'docs' and the folder 'Docs' are one name"}},
      {"a file, then a folder of the same spelling",
       {"a", "a/b"},
       {"entries 'a' and 'a/b': the file 'a' and the folder 'a' are one name on Windows"},
       false},
      {"'/' and '\\' alike", {"a/b.txt", "A\\B.TXT"}, {"entries 'a/b.txt' and 'A\\B.TXT'"}, false},
      {"one folder, named in two cases", {"Docs/a", "docs/b"}, {}},
      {"a folder entry named twice", {"Docs/", "docs/", "DOCS/x"}, {}, false},
      {"the dotless i is no small I in Windows' table",
       {"\xC4\xB1", "I", "i"},
       {"entries 'I' and 'i'"},
       false},
  };
  ExpectEveryWay(cases);
  EXPECT_EQ(ZipRefusal({"\xC4\xB1", "I"}), "");  // the dotless i and I
  const std::string counted = ZipRefusal({"x:", "a", "A", "b", "B"});
  EXPECT_EQ(counted.rfind("the self-extractor could not extract 1 entry and 2 pairs of entries "
                          "that Windows takes for one:",
                          0),
            0u)
      << counted;
}

// The program is the command's first word. A bare name may come from the system's folders or
// PATH; a name with a folder, or one starting with '.', only from the extracted folder, where
// the archive must hold it; nothing may lead outside it.
TEST(BuilderRefusals, RunProgramsTheSelfExtractorCouldNeverStart) {
  const std::vector<std::string> entries = {"Setup.exe",   "bin/Install.cmd", "bin/tool.exe",
                                            ".hidden.exe", "tools/",          "My Setup/go.exe"};
  const struct {
    const char* command;
    const char* said;  // part of the problem; null: it may start
  } cases[] = {
      {"setup.exe /quiet", nullptr},
      {"msiexec /i app.msi", nullptr},
      {"./setup.exe /quiet", nullptr},
      {"./other.exe", nullptr},  // a bare name once "./" is dropped: the system may find it
      {".hidden.exe", nullptr},
      {".\\.HIDDEN.EXE", nullptr},
      {"bin\\install.cmd", nullptr},
      {"bin/tool", nullptr},  // the system adds ".exe"
      {"\"My Setup\\go.exe\" /s", nullptr},
      {"  ./bin/tool.exe", nullptr},
      {".other.exe", "its program '.other.exe' is not in the archive"},
      {".\\.other.exe /x", "its program '.other.exe' is not in the archive"},
      {"bin/none.exe", "its program 'bin/none.exe' is not in the archive"},
      {"bin\\install", "its program 'bin\\install' is not in the archive"},
      {"tools\\", "is not in the archive"},
      {"\"My Setup\\gone.exe\"", "its program 'My Setup\\gone.exe' is not in the archive"},
      {"C:\\Windows\\notepad.exe", "names a drive"},
      {"c:notepad", "names a drive"},
      {"\\setup.exe", "starts with a separator"},
      {"/bin/tool.exe", "starts with a separator"},
      {"..\\setup.exe", "leads out of the extracted folder"},
      {"bin/../Setup.exe", "leads out of the extracted folder"},
      {"\"\" /quiet", "names no program"},
  };
  std::vector<mksfx::EntryName> names;
  for (const std::string& entry : entries) names.push_back({entry, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string problem = mksfx::RunCommandProblem(c.command, names, Windows1252());
    if (c.said == nullptr) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    }
  }

  // --check makes the same check of the command an image stores, where it runs one.
  mksfx::ImageReport report;
  report.config.flags = SFX_RUN_PROGRAM;
  report.texts.command = ".other.exe";
  report.checks.push_back({"settings texts", "", ""});
  report.archiveWalked = true;
  for (const std::string& entry : entries) report.walk.entries.push_back({entry});
  mksfx::CheckRunProgram(report);
  ASSERT_EQ(report.FailedChecks(), std::vector<std::string>{"run program"});
  EXPECT_NE(report.checks.back().failure.find("its program '.other.exe' is not in the archive"),
            std::string::npos);
}

// Opens a FIFO for writing and closes it again whenever a reader waits on it, until it ends:
// a reader that waits for a writer, rather than refusing the FIFO, then meets its end and the
// test fails instead of waiting for ever.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string& path)
      : thread_([this, path] {
          while (!done_) {
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            usleep(20000);
          }
        }) {}
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A FIFO, a device or a socket may never end or may wait for ever: the files the builder reads
// whole (the input, the stub, the icon, the texts, a --check target) are refused, by name and
// kind, before a byte is read.
TEST(BuilderRefusals, FilesThatAreNotRegularFiles) {
  TempFolder folder;
  const std::string fifo = folder / "fifo", socketPath = folder / "socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const FifoWriter writer(fifo);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  WriteFileBytes(folder / "regular.txt", "regular");
  const struct {
    std::string path;
    const char* said;  // part of the refusal; null: read
  } cases[] = {
      {fifo, "it is a named pipe (FIFO), not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
      {socketPath, "it is a socket, not a regular file"},
      {folder.path(), "it is a folder, not a regular file"},
      {folder / "regular.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string refusal;
    try {
      const mksfx::Bytes bytes = mksfx::ReadWholeFile(c.path, "the input");
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "regular");
    } catch (const mksfx::Failure& failure) {
      refusal = failure.what();
    }
    const std::string expected = c.said ? "cannot read the input '" + c.path + "': " + c.said : "";
    EXPECT_EQ(refusal, expected);
  }
  close(listener);
}

}  // namespace
