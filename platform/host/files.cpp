// Files on the host, through POSIX descriptors. A handle is the descriptor plus one, so that
// 0 stays "no file" as on Win32.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "platform/host/host_script.h"
#include "platform/platform.h"

namespace {

long writeAllowance = -1;   // bytes the disk still takes; -1: no limit

int Descriptor(FileHandle file) { return int(file) - 1; }

FileHandle Handle(int descriptor) { return descriptor < 0 ? 0 : FileHandle(descriptor) + 1; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

void HostLimitWrites(long bytes) { writeAllowance = bytes; }

FileHandle SysOpenRead(const char* path, bool) {
  std::string hostPath;
  if (!HostPath(path, &hostPath)) return 0;
  int descriptor = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode))) {
    close(descriptor);   // a folder cannot be opened as a file on Win32
    return 0;
  }
  return Handle(descriptor);
}

FileHandle SysCreateFile(const char* path) {
  std::string hostPath;
  if (!HostPath(path, &hostPath)) return 0;
  return Handle(open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

long SysRead(FileHandle file, void* to, unsigned count) {
  unsigned done = 0;
  while (done < count) {
    ssize_t got = read(Descriptor(file), static_cast<char*>(to) + done, count - done);
    if (got < 0) return kIoError;
    if (got == 0) break;
    done += unsigned(got);
  }
  return long(done);
}

long SysWrite(FileHandle file, const void* from, unsigned count) {
  unsigned allowed = count;
  if (writeAllowance >= 0 && long(allowed) > writeAllowance) allowed = unsigned(writeAllowance);
  unsigned done = 0;
  while (done < allowed) {
    ssize_t put = write(Descriptor(file), static_cast<const char*>(from) + done, allowed - done);
    if (put <= 0) return done == 0 ? kIoError : long(done);
    done += unsigned(put);
  }
  if (writeAllowance >= 0) writeAllowance -= long(done);
  return long(done);
}

long SysSeek(FileHandle file, long offset, SeekOrigin origin) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t landed = lseek(Descriptor(file), off_t(offset), kWhence[origin]);
  return landed < 0 ? kIoError : long(landed);
}

void SysClose(FileHandle file) { close(Descriptor(file)); }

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
  futimens(Descriptor(file), times);
}
