// Whole-file input and output, and the few facts about files and text that differ between
// Linux and Windows. The system-specific code of mksfx lives in support/file_io.cpp,
// terminal.cpp and compress/parallel_jobs.cpp.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/common/code_page.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

// A regular file open for reading. Anything else is refused before a byte is read: a FIFO, a
// device or a socket may never end or may wait for ever, and a folder holds no bytes. The
// kind is taken from the open file itself, so that nothing can be put in its place between
// a look and the open. `what` names the file in messages ("the password file"), or is empty.
class InputFile {
 public:
  InputFile(const std::filesystem::path& path, const std::string& what = "");
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to `size` bytes straight into `into`, with no buffer in between that could keep
  // a copy; fewer only at the end of the file.
  size_t Read(unsigned char* into, size_t size);
  uint64_t Size() const { return size_; }

 private:
  std::string Named() const;  // "the password file 'x'" or "'x'"

  std::filesystem::path path_;
  std::string what_;
  int descriptor_ = -1;
  uint64_t size_ = 0;
};

// The whole of a regular file (see InputFile).
Bytes ReadWholeFile(const std::filesystem::path& path, const std::string& what = "");

// Writes to a temporary file beside `path` and renames it into place, so that a failure
// never leaves a half-written file under the final name.
void WriteFileAtomically(const std::filesystem::path& path, const Bytes& bytes);

struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
// The file's last modification time as a local DOS date and time (2-second steps,
// clamped to the years 1980 to 2107).
DosStamp FileDosStamp(const std::filesystem::path& path);

// The ANSI code page names are converted to when --codepage does not say: Windows-1252 on
// Linux, the system's own ANSI code page on Windows.
unsigned DefaultCodePage();

// An entry name as the builder stores it: bytes of the ANSI code page the stub reads names
// in, or, for a name that page cannot hold, UTF-8 under the flag that says so.
struct StoredName {
  std::string bytes;
  bool utf8 = false;
};

// A relative path as an entry name: '/' separators, in ANSI code page `codePage` when the
// page holds it and `unicodeNames` is not set, otherwise (when it is not ASCII) as UTF-8. The
// name is converted from the system's form (UTF-8 on Linux) unless `keepBytes` is set, which
// on Windows has no effect. Throws Failure, naming the file, when a name is not text.
StoredName EntryNameOf(const std::filesystem::path& relative, bool keepBytes, unsigned codePage,
                       bool unicodeNames);

// Converts UTF-8 text in place to ANSI code page `codePage`; sets `size` to the new length.
sfxtools::AnsiConversion AnsiFromUtf8(unsigned char* text, size_t& size, unsigned codePage);

// The same for a command-line argument, which Linux hands over in UTF-8 and Windows in the
// system's ANSI code page (kNotUtf8 then says it is not text of that page).
sfxtools::AnsiConversion AnsiFromArgument(unsigned char* text, size_t& size, unsigned codePage);
// The encoding of command-line arguments, for messages: "UTF-8", or on Windows "text of the
// system's ANSI code page".
std::string ArgumentEncoding();

// The folder that holds the running mksfx; `argv0` is the fallback where the system
// cannot say.
std::filesystem::path ProgramFolder(const char* argv0);

}  // namespace mksfx
