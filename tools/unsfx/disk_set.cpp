/*
 * Presents the disks of a spanned self-extractor to the stub through drive A:, with no real
 * floppies. PrepareDiskSet finds each disk's archive file, either from the files given or from the
 * sibling folders NAME.disk2, NAME.disk3, and so on. It then makes a private scratch folder with
 * one subfolder per disk, each holding a symbolic link under the name the stub opens, and mounts
 * disk 1 with Process.selfPath pointing at it. InsertAskedDisk later mounts whichever disk a box
 * asks for, and DiskSet's destructor removes the scratch folder.
 */
#include "tools/unsfx/disk_set.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/interface.h"
#include "base/messages.h"
#include "base/state.h"
#include "base/text.h"
#include "platform/host/drive_letters.h"

namespace fs = std::filesystem;

namespace {

const char kDiskSuffix[] = ".disk";

// The cast to unsigned char keeps bytes above 127 out of the negative range that std::toupper does
// not accept.
std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The name the stub opens on a disk: its own name with everything from the last '.' replaced.
std::string DiskFileName(const std::string& program, bool exe) {
  // For example, "SETUP.EXE" with exe false gives "SETUP.ZIP". A name with no '.' makes rfind
  // return npos, so substr keeps the whole name and the extension is appended.
  return program.substr(0, program.rfind('.')) + (exe ? ".EXE" : ".ZIP");
}

// The file `name` in `folder`, whatever the case of its letters (a floppy copied on Linux may
// show its names in lower case); empty when there is none.
std::string FindInFolder(const fs::path& folder, const std::string& name) {
  // An error in opening or advancing ends the loop instead of throwing, so an unreadable folder
  // reads as holding no such file. When two names differ only in case, the first in directory
  // order wins.
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (Upper(it->path().filename().string()) == Upper(name)) return it->path().string();
  return "";
}

// Disk `number`'s folder beside disk 1's folder NAME.disk1; empty when disk 1's is not so named.
fs::path SiblingFolder(const fs::path& firstFolder, unsigned number) {
  const std::string name = firstFolder.filename().string();
  const std::string first = std::string(kDiskSuffix) + "1";
  // For example, folder "GAME.disk1" with number 3 gives "GAME.disk3" in the same parent. A name
  // that is only ".disk1", or one ending ".disk10", is refused.
  if (name.size() <= first.size() || name.compare(name.size() - first.size(), first.size(), first) != 0)
    return {};
  return firstFolder.parent_path() /
         (name.substr(0, name.size() - first.size()) + kDiskSuffix + std::to_string(number));
}

// The link points at the target's absolute path, so it resolves whatever the working directory is.
// When making the folder fails, no link is attempted.
bool Link(const std::string& target, const fs::path& link) {
  std::error_code error;
  fs::create_directories(link.parent_path(), error);
  if (!error) fs::create_symlink(fs::absolute(target), link, error);
  if (error) fprintf(stderr, "unsfx: cannot prepare the disk set: %s\n", error.message().c_str());
  return !error;
}

// The archive file of each disk, disk 1 first.
bool FindArchiveFiles(const fs::path& program, const std::vector<std::string>& laterFiles,
                      bool exeNaming, std::vector<std::string>* files) {
  // Each disk's file carries disk 1's program name with .EXE or .ZIP, the name the stub asks for
  // on every disk. With .EXE naming, disk 1's archive is the program itself.
  const std::string archiveName = DiskFileName(program.filename().string(), exeNaming);
  if (exeNaming) files->push_back(program.string());
  // Files given on the command line are taken in their order, with no folder search and no
  // existence check here.
  if (!laterFiles.empty()) {
    files->insert(files->end(), laterFiles.begin(), laterFiles.end());
    return true;
  }
  // The path is made absolute and normalized so that a relative program path such as
  // "GAME.disk1/SETUP.EXE" still has a parent folder whose name can be checked.
  const fs::path firstFolder = fs::absolute(program).lexically_normal().parent_path();
  if (SiblingFolder(firstFolder, 1).empty()) {
    fprintf(stderr, "unsfx: '%s' starts a set of disks, but its folder is not named NAME.disk1: "
                    "give the later disks' files after it, in order\n", program.string().c_str());
    return false;
  }
  // With .ZIP naming, the search starts at NAME.disk1 itself. The first missing folder ends the
  // set, so a gap in the numbering drops every later disk.
  for (unsigned number = exeNaming ? 2 : 1;; ++number) {
    const fs::path folder = SiblingFolder(firstFolder, number);
    if (!fs::is_directory(folder)) break;
    const std::string file = FindInFolder(folder, archiveName);
    if (file.empty()) {
      fprintf(stderr, "unsfx: %s holds no %s\n", folder.string().c_str(), archiveName.c_str());
      return false;
    }
    files->push_back(file);
  }
  return true;
}

// A new folder of our own in the temporary folder the user chose ($TMPDIR), else in /tmp.
bool MakeScratchFolder(std::string* made) {
  const char* chosen = getenv("TMPDIR");
  // An empty TMPDIR falls back to /tmp, just as an unset one does.
  const std::string base = chosen != nullptr && *chosen != 0 ? chosen : "/tmp";
  std::string folder = base + "/unsfx-disks-XXXXXX";
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder readable
  // only by its owner.
  if (mkdtemp(folder.data()) == nullptr) {
    fprintf(stderr, "unsfx: cannot make a private folder for the disks in %s: %s\n", base.c_str(),
            strerror(errno));
    return false;
  }
  *made = folder;
  return true;
}

// `number` is 1-based and indexes folders at number - 1. Disk 3, for instance, is labelled
// "PKBACK# 003".
void PutDiskIn(const DiskSet& set, unsigned number) {
  char label[16];
  snprintf(label, sizeof label, "PKBACK# %03u", number);
  HostSetDrive('A', set.folders[number - 1], 2);
  HostSetDriveLabel('A', label);
}

}  // namespace

std::string ProgramOfSet(const std::string& given) {
  std::error_code error;
  if (!fs::is_directory(given, error)) return given;
  for (const fs::directory_entry& entry : fs::directory_iterator(given, error)) {
    const std::string name = entry.path().filename().string();
    // The size check above 4 means a file named only ".EXE" is not taken. If there is no match,
    // `given` is returned unchanged.
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".EXE") return entry.path().string();
  }
  return given;
}

bool PrepareDiskSet(const std::string& program, const std::vector<std::string>& laterFiles,
                    bool exeNaming, DiskSet* set) {
  std::vector<std::string> files;
  if (!FindArchiveFiles(program, laterFiles, exeNaming, &files)) return false;
  if (!MakeScratchFolder(&set->scratch)) return false;
  const std::string name = fs::path(program).filename().string();
  for (size_t k = 0; k < files.size(); ++k) {
    const fs::path folder = fs::path(set->scratch) / ("disk" + std::to_string(k + 1));
    // The folder is recorded before its link is made, and the destructor removes the whole scratch
    // folder, so a failure part-way leaves nothing behind.
    set->folders.push_back(folder.string());
    if (!Link(files[k], folder / DiskFileName(name, exeNaming))) return false;
  }
  // Disk 1 also holds the program under its own name, when the archive is in NAME.ZIP files.
  if (!exeNaming && !Link(program, fs::path(set->folders.front()) / DiskFileName(name, true)))
    return false;
  PutDiskIn(*set, 1);
  // selfPath names the program on A: in DOS spelling, so the stub reads itself from the disk that
  // is mounted.
  TextCopy(Process.selfPath, ("A:\\" + DiskFileName(name, true)).c_str(), sizeof Process.selfPath);
  return true;
}

bool InsertAskedDisk(const char* asked, const DiskSet& set, int* answer) {
  char text[kMessageBufferSize];
  for (unsigned number = 1; number <= set.folders.size(); ++number) {
    // Both texts share one buffer, so the insert comparison has to happen before the bad-disk text
    // overwrites it.
    FormatText(text, sizeof text, MessageText(MSG_INSERT_DISK), int(number), "A:");
    const bool insert = TextEqual(asked, text);
    FormatText(text, sizeof text, MessageText(MSG_BAD_DISK), int(number));
    if (!insert && !TextEqual(asked, text)) continue;
    PutDiskIn(set, number);
    *answer = insert ? IDOK : IDRETRY;
    return true;
  }
  return false;
}

DiskSet::~DiskSet() {
  std::error_code ignored;
  // remove_all deletes the links themselves, not the files they point to. The scratch path is
  // empty when the scratch folder was never made.
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}
