// File access for mksfx. The #ifdef'd parts are the only system-specific code of the tool.
#include "tools/mksfx/support/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace mksfx {

using sfxtools::AnsiConversion;
using sfxtools::CodePageFromUtf8;
using sfxtools::CodePageKind;
using sfxtools::FindCodePage;
using sfxtools::IsAscii;
using sfxtools::IsUtf8;
using sfxtools::kWindows1252;

namespace {

// Wraps the path in single quotes for messages, as its narrow string form.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Uses the wide-character _wstat64 on Windows, where a path holds wchar_t; errno is read for the
// message straight after the failing call.
time_t ModificationTime(const fs::path& path) {
#ifdef _WIN32
  struct _stat64 info;
  if (_wstat64(path.c_str(), &info) != 0)
#else
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
#endif
    throw Failure("cannot read the time of " + Quoted(path) + ": " + std::strerror(errno));
  return info.st_mtime;
}

// Both forms fill the caller's std::tm instead of a shared static one; false when the time cannot
// be shown as local time.
bool ToLocalTime(time_t when, std::tm& local) {
#ifdef _WIN32
  return localtime_s(&local, &when) == 0;
#else
  return localtime_r(&when, &local) != nullptr;
#endif
}

// Opening, inspecting and reading a file by its descriptor. A FIFO is opened without waiting
// for a writer, so that it can be refused at once; a regular file is then read as usual.
#ifdef _WIN32
using FileStatus = struct _stat64;
// _O_BINARY keeps the bytes as they are, with no line-end translation.
int OpenForReading(const fs::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
bool StatusOf(const fs::path& path, FileStatus& status) {
  return _wstat64(path.c_str(), &status) == 0;
}
bool StatusOfOpen(int descriptor, FileStatus& status) { return _fstat64(descriptor, &status) == 0; }
void RestoreBlockingReads(int) {}
long ReadSome(int descriptor, unsigned char* into, size_t size) {
  // At most 2^30 bytes per call, since _read takes its count as unsigned and returns an int;
  // InputFile::Read loops for the rest.
  return _read(descriptor, into, unsigned(std::min<size_t>(size, 1u << 30)));
}
void CloseFile(int descriptor) {
  if (descriptor >= 0) _close(descriptor);
}
#else
using FileStatus = struct stat;
int OpenForReading(const fs::path& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
bool StatusOf(const fs::path& path, FileStatus& status) { return stat(path.c_str(), &status) == 0; }
bool StatusOfOpen(int descriptor, FileStatus& status) { return fstat(descriptor, &status) == 0; }
// Clears only O_NONBLOCK and keeps every other status flag read with F_GETFL, so later reads of
// the regular file block as usual.
void RestoreBlockingReads(int descriptor) {
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
}
long ReadSome(int descriptor, unsigned char* into, size_t size) {
  return long(read(descriptor, into, size));
}
void CloseFile(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}
#endif

// Compares only the type bits under S_IFMT, so permission bits do not matter.
bool IsRegular(const FileStatus& status) { return (status.st_mode & S_IFMT) == S_IFREG; }

// What a file that is not a regular one is, for a message.
const char* KindOf(const FileStatus& status) {
  switch (status.st_mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a named pipe (FIFO)";
    case S_IFCHR: return "a device";
#ifndef _WIN32
    case S_IFBLK: return "a device";
    case S_IFSOCK: return "a socket";
#endif
    default: return "a special file";
  }
}

}  // namespace

InputFile::InputFile(const fs::path& path, const std::string& what) : path_(path), what_(what) {
  descriptor_ = OpenForReading(path);
  if (descriptor_ < 0) {
    // errno is saved before StatusOf, whose own call may change it.
    const int error = errno;
    FileStatus status;
    // Only to explain the failure: a socket cannot be opened at all, a folder not on Windows.
    if (StatusOf(path, status) && !IsRegular(status))
      throw Failure("cannot read " + Named() + ": it is " + KindOf(status) +
                    ", not a regular file");
    // Reached when the path could not be inspected or is a regular file, so the open's own error
    // is what is reported.
    throw Failure("cannot open " + Named() + ": " + std::strerror(error));
  }
  FileStatus status;
  if (!StatusOfOpen(descriptor_, status)) {
    const int error = errno;
    CloseFile(descriptor_);
    throw Failure("cannot read " + Named() + ": " + std::strerror(error));
  }
  if (!IsRegular(status)) {
    CloseFile(descriptor_);
    throw Failure("cannot read " + Named() + ": it is " + KindOf(status) + ", not a regular file");
  }
  // The size at open time; ReadWholeFile uses it only as a starting guess.
  size_ = uint64_t(status.st_size);
  // Runs only after the file is known to be regular; on Windows there is nothing to restore.
  RestoreBlockingReads(descriptor_);
}

InputFile::~InputFile() { CloseFile(descriptor_); }

size_t InputFile::Read(unsigned char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const long got = ReadSome(descriptor_, into + done, size - done);
    // A read cut by a signal is retried; a zero read ends the loop, so the result is below `size`
    // only at end of file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure("cannot read " + Named() + ": " + std::strerror(errno));
    if (got == 0) break;
    done += size_t(got);
  }
  return done;
}

std::string InputFile::Named() const {
  // With an empty what_ the message holds only the quoted path.
  return (what_.empty() ? "" : what_ + " ") + Quoted(path_);
}

Bytes ReadWholeFile(const fs::path& path, const std::string& what) {
  InputFile file(path, what);
  // The size is where reading starts; a file that grows meanwhile is read to its end.
  Bytes bytes(size_t(file.Size()) + 1);
  size_t length = 0;
  while (true) {
    length += file.Read(bytes.data() + length, bytes.size() - length);
    if (length < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  // Drops the spare byte and any unused part of a doubling.
  bytes.resize(length);
  return bytes;
}

void WriteFileAtomically(const fs::path& path, const Bytes& bytes) {
  fs::path partial = path;
  // The temporary file sits in the same folder as the target, so the rename stays on one file
  // system.
  partial += ".mksfx-partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure("cannot create " + Quoted(partial) + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the stream, so write errors still held in its buffer show up in the check
    // below.
    out.close();
    if (!out) {
      std::error_code ignored;
      // A failure to remove is ignored so that the write failure is the one reported.
      fs::remove(partial, ignored);
      throw Failure("cannot write " + Quoted(partial) + " (is the disk full?)");
    }
  }
  std::error_code error;
  // The partial file is moved under the final name only after it was written and closed without
  // error.
  fs::rename(partial, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw Failure("cannot rename the new file to " + Quoted(path) + ": " + error.message());
  }
}

DosStamp FileDosStamp(const fs::path& path) {
  // DOS time counts in 2-second steps; round up as common ZIP tools do.
  time_t when = ModificationTime(path);
  // An odd second count moves up by one: 45 becomes 46, stored below as 23 two-second steps.
  when += when & 1;
  std::tm local{};
  DosStamp stamp;
  // tm_year counts from 1900, so below 80 means before 1980; such times, and those that cannot be
  // made local, get year field 0, month 1, day 1 and a time left at 0.
  if (!ToLocalTime(when, local) || local.tm_year < 80) {
    stamp.date = (1 << 5) | 1;  // 1 January 1980, 00:00:00
    return stamp;
  }
  // Years after 2107 do not fit the seven-bit year field (127 = 2107 - 1980); they clamp to its
  // last day at 23:59 and 29 two-second steps, 58 seconds.
  if (local.tm_year > 207) {
    stamp.date = uint16_t((127 << 9) | (12 << 5) | 31);
    stamp.time = uint16_t((23 << 11) | (59 << 5) | 29);
    return stamp;
  }
  // Date bits are year-1980 (7), month (4), day (5); time bits hour (5), minute (6), seconds/2
  // (5). Example: 15 March 2024 10:30:46 gives date 44<<9 | 3<<5 | 15 = 22639 and time 10<<11 |
  // 30<<5 | 23 = 21463.
  stamp.date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  stamp.time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return stamp;
}

#ifdef _WIN32
// The system's active ANSI code page.
unsigned DefaultCodePage() { return GetACP(); }

// `wide` in code page `page`; empty when it cannot be converted.
std::string FromWide(UINT page, DWORD flags, const std::wstring& wide, BOOL* lossy) {
  // The first call, with no buffer, only asks for the size; the second fills text. `lossy` is set
  // when a character has no exact mapping in `page`.
  const int size = WideCharToMultiByte(page, flags, wide.data(), int(wide.size()), nullptr, 0,
                                       nullptr, lossy);
  std::string text(size_t(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(page, flags, wide.data(), int(wide.size()), &text[0], size, nullptr,
                        lossy);
  return text;
}

// Windows hands over names in UTF-16: one that is ASCII, or that the page holds when not every
// non-ASCII name is to be UTF-8, is stored in the page, any other as UTF-8.
StoredName EntryNameOf(const fs::path& relative, bool, unsigned codePage, bool unicodeNames) {
  const std::wstring wide = relative.generic_wstring();
  // An empty path gives an empty name with the UTF-8 flag off.
  if (wide.empty()) return {};
  const bool ascii = std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return c < 0x80; });
  if (ascii || !unicodeNames) {
    BOOL lossy = FALSE;
    const std::string name = FromWide(codePage, WC_NO_BEST_FIT_CHARS, wide, &lossy);
    // A conversion that comes out empty or lossy falls through to UTF-8, so a name the page lacks
    // is still stored, flagged as UTF-8.
    if (!name.empty() && !lossy) return {name, false};
  }
  // CP_UTF8 takes no lossy flag; WC_ERR_INVALID_CHARS fails on a lone surrogate instead.
  const std::string utf8 = FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, wide, nullptr);
  if (utf8.empty())
    throw Failure("the name " + Quoted(relative) + " is not Unicode text (it holds a lone "
                  "surrogate), so it cannot be stored");
  return {utf8, true};
}

// Through UTF-16, wiping the copy: the text may be a password.
AnsiConversion AnsiFromUtf8(unsigned char* text, size_t& size, unsigned codePage) {
  // Empty text is done as is; MB_ERR_INVALID_CHARS makes the size query return 0 for bytes that
  // are not UTF-8.
  if (size == 0) return AnsiConversion::kDone;
  const char* utf8 = reinterpret_cast<const char*>(text);
  const int wideSize = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, int(size),
                                           nullptr, 0);
  if (wideSize == 0) return AnsiConversion::kNotUtf8;
  std::vector<wchar_t> wide(static_cast<size_t>(wideSize));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, int(size), wide.data(), wideSize);
  BOOL lossy = FALSE;
  // Never longer than the UTF-8: one or two ANSI bytes for a character of one to four.
  const int ansiSize = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                                           reinterpret_cast<char*>(text), int(size), nullptr,
                                           &lossy);
  SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
  // On kUnmappable `size` is left unchanged, while `text` may already hold converted bytes.
  if (ansiSize == 0 || lossy) return AnsiConversion::kUnmappable;
  size = size_t(ansiSize);
  return AnsiConversion::kDone;
}

AnsiConversion AnsiFromArgument(unsigned char* text, size_t& size, unsigned codePage) {
  // When the target page is the system's own, the argument is already in it; otherwise it goes
  // from CP_ACP through UTF-16, and kNotUtf8 here means bytes that are not valid in the system
  // page.
  if (size == 0 || codePage == GetACP()) return AnsiConversion::kDone;
  const char* ansi = reinterpret_cast<const char*>(text);
  const int wideSize = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, int(size),
                                           nullptr, 0);
  if (wideSize == 0) return AnsiConversion::kNotUtf8;
  std::vector<wchar_t> wide(static_cast<size_t>(wideSize));
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, int(size), wide.data(), wideSize);
  BOOL lossy = FALSE;
  const int needed = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                                         nullptr, 0, nullptr, &lossy);
  // The size is asked for first because the result overwrites `text` in place; a result longer
  // than the original is refused before anything is written.
  if (needed == 0 || lossy || size_t(needed) > size) return AnsiConversion::kUnmappable;
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                      reinterpret_cast<char*>(text), needed, nullptr, nullptr);
  size = size_t(needed);
  return AnsiConversion::kDone;
}

std::string ArgumentEncoding() { return "text of the system's ANSI code page"; }
#else
unsigned DefaultCodePage() { return kWindows1252; }

StoredName EntryNameOf(const fs::path& relative, bool keepBytes, unsigned codePage,
                       bool unicodeNames) {
  // generic_string gives '/' separators and the bytes as the file system holds them.
  const std::string text = relative.generic_string();
  // Kept and ASCII names are stored unflagged, with their bytes unchanged.
  if (keepBytes || IsAscii(text)) return {text, false};
  if (!IsUtf8(text))
    throw Failure("the name " + Quoted(relative) +
                  " is not UTF-8, so it cannot be converted for Windows (--raw-names keeps "
                  "names as they are)");
  if (unicodeNames) return {text, true};
  // Converted on a copy so that `text` stays whole for the UTF-8 fallback when the page lacks a
  // character.
  std::string name = text;
  size_t size = name.size();
  if (AnsiFromUtf8(reinterpret_cast<unsigned char*>(&name[0]), size, codePage) !=
      AnsiConversion::kDone)
    return {text, true};
  // AnsiFromUtf8 only shrinks `size`; the string is cut to match.
  name.resize(size);
  return {name, false};
}

// Options accept only code pages with a table, and the default has one.
AnsiConversion AnsiFromUtf8(unsigned char* text, size_t& size, unsigned codePage) {
  return CodePageFromUtf8(*FindCodePage(codePage, CodePageKind::kAnsi), text, size);
}

AnsiConversion AnsiFromArgument(unsigned char* text, size_t& size, unsigned codePage) {
  // Linux hands arguments over as UTF-8, so this is the same conversion.
  return AnsiFromUtf8(text, size, codePage);
}

std::string ArgumentEncoding() { return "UTF-8"; }
#endif

fs::path ProgramFolder(const char* argv0) {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 2];
  // A length equal to the buffer size means the path was cut, so that case falls back to argv0 as
  // well.
  const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
  if (length > 0 && length < std::size(buffer)) return fs::path(buffer).parent_path();
#else
  std::error_code error;
  // /proc/self/exe links to the running program; when it cannot be read, argv0 is used.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
#endif
  // A relative argv0 is resolved against the current folder.
  return fs::absolute(fs::path(argv0)).parent_path();
}

}  // namespace mksfx
