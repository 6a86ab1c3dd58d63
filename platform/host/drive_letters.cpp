// Drive letters as their front end sets them (drive_letters.h), and the host paths they lead to.
#include <ctype.h>
#include <map>
#include "platform/host/drive_letters.h"
#include "platform/host/host_path.h"
#include "platform/platform.h"

namespace {

struct Drive {
  std::string folder;
  unsigned type;
  bool hasLabel;
  std::string label;
};

std::map<char, Drive> drives;

bool HasDriveLetter(const char* path) { return isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'; }

const Drive* FindDrive(const char* path) {
  if (!HasDriveLetter(path)) return nullptr;
  auto found = drives.find(char(toupper(static_cast<unsigned char>(path[0]))));
  return found == drives.end() ? nullptr : &found->second;
}

}  // namespace

void HostSetDrive(char letter, const std::string& folder, unsigned type) {
  drives[char(toupper(static_cast<unsigned char>(letter)))] = Drive{folder, type, false, ""};
}

bool HostSetDriveLabel(char letter, const char* label) {
  auto found = drives.find(char(toupper(static_cast<unsigned char>(letter))));
  if (found == drives.end()) return false;
  Drive& drive = found->second;
  drive.hasLabel = label != nullptr;
  drive.label = label != nullptr ? label : "";
  return true;
}

void HostClearDrives() { drives.clear(); }

bool HostPath(const char* path, std::string* hostPath) {
  std::string result;
  const char* rest = path;
  if (HasDriveLetter(path)) {
    const Drive* drive = FindDrive(path);
    if (drive == nullptr) return false;
    result = drive->folder;
    rest = path + 2;
    if (*rest != 0 && *rest != '\\' && *rest != '/') result += '/';
  }
  for (; *rest != 0; ++rest) result += *rest == '\\' ? '/' : *rest;
  *hostPath = result;
  return true;
}

unsigned SysDriveType(const char* root) {
  const Drive* drive = FindDrive(root);
  return drive != nullptr ? drive->type : 1;   // 1: no root directory
}

bool SysVolumeLabel(const char* root, char* label, unsigned size) {
  const Drive* drive = FindDrive(root);
  if (drive == nullptr || !drive->hasLabel || drive->label.size() >= size) return false;
  drive->label.copy(label, drive->label.size());
  label[drive->label.size()] = 0;
  return true;
}
