// Folders, the current folder, the running program's own path and the environment on the host.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "platform/host/host_path.h"
#include "platform/host/machine.h"
#include "platform/host/rooted_calls.h"
#include "platform/platform.h"

namespace {

// Copies a result the Win32 way: its length when it fits, else 0.
unsigned CopyResult(const char* text, char* to, unsigned size) {
  size_t length = strlen(text);
  if (length >= size) return 0;
  memcpy(to, text, length + 1);
  return unsigned(length);
}

bool EndsInSeparator(const char* path) {
  size_t length = strlen(path);
  return length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/');
}

}  // namespace

// As the item's attributes: a file or a folder of that name. No Windows name holds a wildcard,
// so a path with one names nothing.
bool SysPathExists(const char* path) {
  if (strpbrk(path, "*?") != nullptr) return false;
  PathParts parts;
  if (UnderRoot(path, &parts)) return RootedExists(parts);
  std::string hostPath;
  struct stat status;
  return HostPath(path, &hostPath) && lstat(hostPath.c_str(), &status) == 0;
}

bool SysIsFolder(const char* path) {
  PathParts parts;
  if (UnderRoot(path, &parts)) return RootedIsFolder(parts);
  std::string hostPath;
  struct stat status;
  return HostPath(path, &hostPath) && stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool SysCreateFolder(const char* path) {
  PathParts parts;
  if (UnderRoot(path, &parts)) return RootedCreateFolder(parts);
  std::string hostPath;
  return HostPath(path, &hostPath) && mkdir(hostPath.c_str(), 0777) == 0;
}

unsigned SysCurrentFolder(char* to, unsigned size) {
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return 0;
  return CopyResult(folder, to, size);
}

bool SysSetCurrentFolder(const char* path) {
  std::string hostPath;
  return HostPath(path, &hostPath) && chdir(hostPath.c_str()) == 0;
}

unsigned RunningProgramPath(char* to, unsigned size) {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = 0;
  return CopyResult(path, to, size);
}

bool SysLongName(const char* path, char* name, unsigned size) {
  std::string hostPath;
  struct stat status;
  if (EndsInSeparator(path) || !HostPath(path, &hostPath) || lstat(hostPath.c_str(), &status) != 0) {
    return false;
  }
  size_t slash = hostPath.rfind('/');
  std::string last = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  if (last.size() >= size) return false;
  memcpy(name, last.c_str(), last.size() + 1);
  return true;
}

// As GetEnvironmentVariableA: the length, or the size needed (with the NUL) when it does not fit.
unsigned SysEnvironment(const char* name, char* to, unsigned size) {
  const char* value = getenv(name);
  if (value == nullptr) return 0;
  size_t length = strlen(value);
  if (length >= size) return unsigned(length + 1);
  memcpy(to, value, length + 1);
  return unsigned(length);
}

void SysSetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }
