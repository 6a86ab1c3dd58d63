#include "tools/unsfx/utf8_names.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string Utf8Name(const std::string& ansi, const mksfx::CodePage* page, bool& kept) {
  std::string utf8;
  if (page != nullptr && mksfx::Utf8FromCodePage(*page, ansi, utf8)) return utf8;
  kept = !mksfx::IsAscii(ansi);
  return ansi;
}

std::string MakeStagingFolder(const std::string& target) {
  std::error_code error;
  fs::create_directories(target, error);
  std::string pattern = target + "/.unsfx-XXXXXX";
  if (error || mkdtemp(&pattern[0]) == nullptr) {
    fprintf(stderr, "unsfx: cannot make a folder to unpack into in '%s'\n", target.c_str());
    return "";
  }
  return pattern;
}

namespace {

class Mover {
 public:
  Mover(const mksfx::CodePage* page, bool overwrite) : page_(page), overwrite_(overwrite) {}

  void MoveChildren(const fs::path& from, const fs::path& to) {
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(from, error))
      Move(item.path(), to / Converted(item.path().filename().string()));
    if (error) Fail("cannot list", from);
  }

  MoveTally tally;

 private:
  std::string Converted(const std::string& name) {
    bool kept = false;
    std::string utf8 = Utf8Name(name, page_, kept);
    if (kept) fprintf(stderr, "unsfx: the name '%s' is not text of the self-extractor's code page; "
                              "its bytes are kept\n", name.c_str());
    return utf8;
  }

  void Fail(const char* what, const fs::path& path) {
    fprintf(stderr, "unsfx: %s '%s'\n", what, path.c_str());
    ++tally.failed;
  }

  void Move(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(from))) {
      fs::create_directory(to, error);
      if (!fs::is_directory(to)) return Fail("cannot make the folder", to);
      return MoveChildren(from, to);
    }
    if (fs::exists(fs::symlink_status(to))) {
      if (fs::is_directory(to)) return Fail("a folder stands where this file goes:", to);
      if (!overwrite_) {
        fprintf(stderr, "unsfx: kept the existing file '%s'\n", to.c_str());
        ++tally.keptExisting;
        return;
      }
    }
    fs::rename(from, to, error);
    if (error) Fail("cannot move the file into place:", to);
  }

  const mksfx::CodePage* page_;
  bool overwrite_;
};

}  // namespace

MoveTally MoveIntoPlace(const std::string& staging, const std::string& target,
                        const mksfx::CodePage* page, bool overwrite) {
  Mover mover(page, overwrite);
  mover.MoveChildren(staging, target);
  std::error_code error;
  fs::remove_all(staging, error);
  if (error) fprintf(stderr, "unsfx: cannot remove '%s'\n", staging.c_str());
  return mover.tally;
}
