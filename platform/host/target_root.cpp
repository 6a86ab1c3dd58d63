// The target folder as a root: paths under it are walked from its descriptor with openat, each
// component opened with O_NOFOLLOW and O_DIRECTORY, so a link already in the target (to a
// folder outside, say) ends the walk instead of leading out of it. The folders of the last walk
// stay open: entries come folder by folder, so most walks reuse them and cost no system call.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_map>

#include "platform/host/host_path.h"
#include "platform/host/rooted_calls.h"
#include "platform/host/target_root.h"

namespace {

struct OpenFolder {
  std::string name;    // as the core spells it
  std::string shown;   // as created on the host
  int descriptor;
};

struct Made {
  std::string name;   // the core's path under the root that made it
  bool folder;
};

struct Root {
  std::string prefix;
  int descriptor = -1;
  std::vector<OpenFolder> walked;   // the folders of the last walk, outermost first
  // What this run made, by host path under the root: two names of the archive may convert to
  // one, and the second entry must not take the first one's place.
  std::unordered_map<std::string, Made> made;
  std::string refusal;
};

Root root;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string CorePath(const PathParts& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// The host path under the root of the first `count` components.
std::string ShownRelative(const PathParts& parts, size_t count) {
  std::string shown;
  for (size_t i = 0; i < count; ++i) shown += (i > 0 ? "/" : "") + parts[i];
  return shown;
}

std::string ShownPath(const std::string& relative) {
  return relative.empty() ? root.prefix : root.prefix + (IsSeparator(root.prefix.back()) ? "" : "/") + relative;
}

void Refuse(const std::string& relative, const char* why) {
  root.refusal = "'" + ShownPath(relative) + "' " + why;
}

void RefuseWithError(const std::string& relative, int error) {
  root.refusal = "'" + ShownPath(relative) + "': " + strerror(error);
}

// Says why `shown` in `folder` could not be opened as a folder; a missing one is no refusal.
void ExplainFailedStep(int folder, const std::string& shown, const std::string& relative, int error) {
  struct stat status;
  if (error == ENOENT) return;
  if (fstatat(folder, shown.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
    return Refuse(relative, "is a symbolic link; a link already in the target folder is never followed");
  }
  if (error == ENOTDIR) return Refuse(relative, "is a file, where a folder is needed");
  RefuseWithError(relative, error);
}

// A converted name that would step out of its folder, or into another, is no name here.
bool IsPlainName(const std::string& shown) {
  return shown != ".." && shown.find('/') == std::string::npos;
}

void CloseWalkedFrom(size_t depth) {
  while (root.walked.size() > depth) {
    close(root.walked.back().descriptor);
    root.walked.pop_back();
  }
}

// The folder reached through the first `depth` components, or -1. A walk that shares its first
// folders with the last one goes on from there.
int WalkTo(const PathParts& parts, size_t depth) {
  size_t kept = 0;
  while (kept < depth && kept < root.walked.size() && root.walked[kept].name == parts[kept]) ++kept;
  if (kept < depth) CloseWalkedFrom(kept);
  for (size_t i = kept; i < depth; ++i) {
    const int parent = i == 0 ? root.descriptor : root.walked[i - 1].descriptor;
    const std::string shown = parts[i];
    const std::string relative = ShownRelative(parts, i + 1);
    if (!IsPlainName(shown)) {
      Refuse(relative, "is not a name a file or folder can have");
      return -1;
    }
    const int folder = openat(parent, shown.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
      ExplainFailedStep(parent, shown, relative, errno);
      return -1;
    }
    root.walked.push_back(OpenFolder{parts[i], shown, folder});
  }
  return depth == 0 ? root.descriptor : root.walked[depth - 1].descriptor;
}

// The folders of the last walk, or the root, exist without another look.
bool AlreadyWalked(const PathParts& parts) {
  if (parts.size() > root.walked.size()) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (root.walked[i].name != parts[i]) return false;
  }
  return true;
}

// What this run made at `relative` for another of the core's paths than `parts`; null when
// it made nothing there, or made it for this very path (an archive may hold a name twice).
const Made* MadeForAnother(const std::string& relative, const PathParts& parts) {
  auto found = root.made.find(relative);
  if (found == root.made.end() || found->second.name == CorePath(parts)) return nullptr;
  return &found->second;
}

void Remember(const std::string& relative, const PathParts& parts, bool folder) {
  root.made.emplace(relative, Made{CorePath(parts), folder});
}

void RefuseMadeForAnother(const std::string& relative) {
  Refuse(relative, "was made earlier in this run for another entry, whose name becomes the same "
                   "name here");
}

// The last component of a path: the folder that holds it, walked to, and its names.
struct Leaf {
  int folder;
  std::string shown;      // as created in `folder`
  std::string relative;   // the host path under the root
};

// False, with the refusal when there is one, when the leaf's folder cannot be walked to or its
// name would lead elsewhere.
bool FindLeaf(const PathParts& parts, Leaf* leaf) {
  if (parts.empty()) return false;
  leaf->folder = WalkTo(parts, parts.size() - 1);
  if (leaf->folder < 0) return false;
  leaf->shown = parts.back();
  leaf->relative = ShownRelative(parts, parts.size());
  if (IsPlainName(leaf->shown)) return true;
  Refuse(leaf->relative, "is not a name a file or folder can have");
  return false;
}

int CreateExclusive(int folder, const std::string& shown) {
  return openat(folder, shown.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

void HostSetRoot(const char* prefix, int folder) {
  HostClearRoot();
  root.prefix = prefix;
  root.descriptor = folder;
}

void HostClearRoot() {
  CloseWalkedFrom(0);
  if (root.descriptor >= 0) close(root.descriptor);
  root = Root();
}

std::string HostTakeRootRefusal() {
  std::string refusal;
  refusal.swap(root.refusal);
  return refusal;
}

bool UnderRoot(const char* path, PathParts* parts) {
  if (root.descriptor < 0 || root.prefix.empty()) return false;
  const char* at = path;
  for (const char c : root.prefix) {
    if (!(c == *at || (IsSeparator(c) && IsSeparator(*at)))) return false;
    ++at;
  }
  if (*at != 0 && !IsSeparator(*at) && !IsSeparator(root.prefix.back())) return false;
  parts->clear();
  std::string part;
  for (;; ++at) {
    if (*at == 0 || IsSeparator(*at)) {
      if (!part.empty()) parts->push_back(part);
      part.clear();
      if (*at == 0) break;
    } else {
      part += *at;
    }
  }
  return true;
}

std::string HostShownPath(const char* path) {
  PathParts parts;
  if (UnderRoot(path, &parts)) return ShownPath(ShownRelative(parts, parts.size()));
  std::string hostPath;
  return HostPath(path, &hostPath) ? hostPath : path;
}

bool RootedExists(const PathParts& parts) {
  if (AlreadyWalked(parts)) return true;
  Leaf leaf;
  const bool found = FindLeaf(parts, &leaf);
  // A question, not a failure: whatever the walk met is told by the call that fails on it.
  root.refusal.clear();
  struct stat status;
  return found && MadeForAnother(leaf.relative, parts) == nullptr &&
         fstatat(leaf.folder, leaf.shown.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool RootedIsFolder(const PathParts& parts) {
  const bool folder = WalkTo(parts, parts.size()) >= 0;
  root.refusal.clear();
  return folder;
}

// Two folders of the archive whose names convert to one are merged, as folders already in the
// target are: what they hold is checked file by file.
bool RootedCreateFolder(const PathParts& parts) {
  root.refusal.clear();
  Leaf leaf;
  if (!FindLeaf(parts, &leaf)) return false;   // the root itself is there already
  if (mkdirat(leaf.folder, leaf.shown.c_str(), 0777) == 0) {
    Remember(leaf.relative, parts, true);
    return true;
  }
  const int error = errno;
  const Made* other = error == EEXIST ? MadeForAnother(leaf.relative, parts) : nullptr;
  if (other != nullptr && other->folder) return true;
  if (other != nullptr) {
    RefuseMadeForAnother(leaf.relative);
  } else {
    RefuseWithError(leaf.relative, error);
  }
  return false;
}

int RootedCreateFile(const PathParts& parts) {
  root.refusal.clear();
  Leaf leaf;
  if (!FindLeaf(parts, &leaf)) return -1;
  if (MadeForAnother(leaf.relative, parts) != nullptr) {
    RefuseMadeForAnother(leaf.relative);
    return -1;
  }
  int file = CreateExclusive(leaf.folder, leaf.shown);
  struct stat status;
  if (file < 0 && errno == EEXIST &&
      fstatat(leaf.folder, leaf.shown.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(status.st_mode)) {
      Refuse(leaf.relative, "is a folder, where a file is to be made");
      return -1;
    }
    // Removed and made anew: a link there is replaced, not followed, and a file with other
    // hard links leaves their data alone.
    if (unlinkat(leaf.folder, leaf.shown.c_str(), 0) == 0) file = CreateExclusive(leaf.folder, leaf.shown);
  }
  if (file < 0) {
    RefuseWithError(leaf.relative, errno);
    return -1;
  }
  Remember(leaf.relative, parts, false);
  return file;
}
