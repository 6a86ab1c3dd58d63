// A folder of the program's own under $TMPDIR, and removing a tree without following links.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "platform/host/host_path.h"
#include "platform/platform.h"

namespace {

// Open descriptors nftw may hold while it walks.
const int kWalkDescriptors = 16;

int RemoveItem(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);   // best effort: what cannot go stays, and the walk goes on
  return 0;
}

}  // namespace

// mkdtemp creates the folder, private to the user, and never takes one that is already there.
bool SysCreateTempFolder(char* path, unsigned size) {
  const char* base = getenv("TMPDIR");
  std::string folder = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tnxXXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  if (folder.size() >= size) {
    rmdir(folder.c_str());
    return false;
  }
  memcpy(path, folder.c_str(), folder.size() + 1);
  return true;
}

// Depth first, so that a folder is empty when its turn comes; a symbolic link is removed as a
// link (FTW_PHYS), its target never entered.
bool SysRemoveTree(const char* folder) {
  std::string hostPath;
  if (!HostPath(folder, &hostPath)) return false;
  nftw(hostPath.c_str(), RemoveItem, kWalkDescriptors, FTW_DEPTH | FTW_PHYS);
  return access(hostPath.c_str(), F_OK) != 0;
}
