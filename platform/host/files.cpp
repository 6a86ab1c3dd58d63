// Files on the host, through POSIX descriptors, buffered: the core reads and writes in
// 2048-byte pieces, and a system call for each piece costs more than the piece itself (above
// all on virtual machines). A read is served from a large block read ahead; writes gather in
// a large buffer that goes out when it is full, when the file is committed and when it is
// closed. A handle is the address of the file's record, so that 0 stays "no file" as on Win32.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "platform/host/host_path.h"
#include "platform/host/machine.h"
#include "platform/host/rooted_calls.h"
#include "platform/platform.h"

namespace {

const unsigned kBlockSize = 256 * 1024;

struct HostFile {
  int descriptor;
  bool writing;
  off_t position;     // where the next read starts (reading)
  off_t blockStart;   // the file offset of block[0] (reading)
  unsigned held;      // bytes in block: read ahead, or written and not yet put down
  unsigned char block[kBlockSize];
};

HostFile* Record(FileHandle file) { return reinterpret_cast<HostFile*>(file); }

FileHandle Open(int descriptor, bool writing) {
  if (descriptor < 0) return 0;
  HostFile* file = new HostFile;
  file->descriptor = descriptor;
  file->writing = writing;
  file->position = file->blockStart = 0;
  file->held = 0;
  return reinterpret_cast<FileHandle>(file);
}

// The gathered writes, put down; false when the disk did not take them all (what it took
// stays on disk, as with an unbuffered write that comes up short).
bool PutDown(HostFile* file) {
  const unsigned held = file->held;
  file->held = 0;
  return held == 0 || WriteThrough(file->descriptor, file->block, held) == long(held);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

unsigned WriteWhileTaken(int descriptor, const unsigned char* from, unsigned count) {
  unsigned done = 0;
  while (done < count) {
    ssize_t put = write(descriptor, from + done, count - done);
    if (put <= 0) break;
    done += unsigned(put);
  }
  return done;
}

FileHandle SysOpenRead(const char* path, bool) {
  std::string hostPath;
  if (!HostPath(path, &hostPath)) return 0;
  int descriptor = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode))) {
    close(descriptor);   // a folder cannot be opened as a file on Win32
    return 0;
  }
  return Open(descriptor, false);
}

FileHandle SysCreateFile(const char* path) {
  PathParts parts;
  if (UnderRoot(path, &parts)) return Open(RootedCreateFile(parts), true);
  std::string hostPath;
  if (!HostPath(path, &hostPath)) return 0;
  return Open(open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), true);
}

long SysRead(FileHandle handle, void* to, unsigned count) {
  HostFile* file = Record(handle);
  unsigned char* into = static_cast<unsigned char*>(to);
  unsigned done = 0;
  while (done < count) {
    const off_t offset = file->position - file->blockStart;
    if (offset < 0 || offset >= off_t(file->held)) {
      ssize_t got = pread(file->descriptor, file->block, kBlockSize, file->position);
      if (got < 0) return kIoError;
      file->blockStart = file->position;
      file->held = unsigned(got);
      if (got == 0) break;
      continue;
    }
    unsigned piece = unsigned(file->held - offset);
    if (piece > count - done) piece = count - done;
    __builtin_memcpy(into + done, file->block + offset, piece);
    done += piece;
    file->position += piece;
  }
  return long(done);
}

// Gathered: a write that the disk will not take shows when the buffer is put down, at the
// latest in SysCommitFile, still while the same entry is being written.
long SysWrite(FileHandle handle, const void* from, unsigned count) {
  HostFile* file = Record(handle);
  const unsigned char* bytes = static_cast<const unsigned char*>(from);
  unsigned done = 0;
  while (done < count) {
    unsigned piece = kBlockSize - file->held;
    if (piece > count - done) piece = count - done;
    __builtin_memcpy(file->block + file->held, bytes + done, piece);
    file->held += piece;
    done += piece;
    if (file->held == kBlockSize && !PutDown(file)) return kIoError;
  }
  return long(done);
}

bool SysCommitFile(FileHandle handle) { return PutDown(Record(handle)); }

long SysSeek(FileHandle handle, long offset, SeekOrigin origin) {
  HostFile* file = Record(handle);
  if (file->writing) {
    if (!PutDown(file)) return kIoError;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t landed = lseek(file->descriptor, off_t(offset), kWhence[origin]);
    return landed < 0 ? kIoError : long(landed);
  }
  off_t base = 0;
  struct stat status;
  if (origin == kSeekCur) base = file->position;
  if (origin == kSeekEnd) {
    if (fstat(file->descriptor, &status) != 0) return kIoError;
    base = status.st_size;
  }
  if (base + offset < 0) return kIoError;
  file->position = base + offset;
  return long(file->position);
}

void SysClose(FileHandle handle) {
  HostFile* file = Record(handle);
  PutDown(file);   // a failure here has nobody to tell; what the disk took stays
  close(file->descriptor);
  delete file;
}

// Local time, as on Win32; a date or time that does not exist (31 April) has no conversion,
// and the file keeps the time of its writing.
void SysSetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime) {
  int year = 1980 + (dosDate >> 9), month = (dosDate >> 5) & 0xF, day = dosDate & 0x1F;
  int hour = dosTime >> 11, minute = (dosTime >> 5) & 0x3F, second = (dosTime & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return;
  }
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  // Gathered writes go down first, or putting them down would stamp the file anew.
  PutDown(Record(file));
  futimens(Record(file)->descriptor, times);
}
