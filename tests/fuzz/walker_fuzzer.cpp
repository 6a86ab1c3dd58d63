// The extraction run over arbitrary archives. Whatever the bytes, the run must end (0, 1 or 2)
// without a crash, a sanitizer report or a hang, and nothing may appear outside the folder it
// unzips to.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/unzip_folder.h"
#include "base/messages.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"

namespace {

std::string root, archivePath, outPath;
ExtractRun run;

void RemoveTree(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    if (DIR* folder = opendir(path.c_str())) {
      while (dirent* item = readdir(folder)) {
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0) RemoveTree(path + "/" + item->d_name);
      }
      closedir(folder);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// The root holds the archive and the unzip-to folder, and nothing else may appear there.
void CheckNothingEscaped() {
  DIR* folder = opendir(root.c_str());
  while (dirent* item = readdir(folder)) {
    std::string name = item->d_name;
    if (name != "." && name != ".." && name != "archive.zip" && name != "out") {
      fprintf(stderr, "extraction wrote outside its folder: %s\n", name.c_str());
      abort();
    }
  }
  closedir(folder);
}

void PrepareOnce() {
  char pattern[] = "/tmp/walker-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  root = pattern;
  archivePath = root + "/archive.zip";
  outPath = root + "/out";
  if (!PrepareRun(&run) || !UnpackResources(run.decoder)) abort();
  TextCopy(Process.selfPath, archivePath.c_str(), sizeof Process.selfPath);
  atexit([] { RemoveTree(root); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (root.empty()) PrepareOnce();
  RemoveTree(outPath);
  FILE* file = fopen(archivePath.c_str(), "wb");
  fwrite(data, 1, size, file);
  fclose(file);

  HostResetScript();
  static char password[] = "secret";
  run.password = (size & 1) ? password : nullptr;   // the length picks the cases, not the bytes
  Config.zipStart = 0;
  Config.totalSize = uint32_t(size * 3);
  run.archiveFile = SysOpenRead(archivePath.c_str(), true);
  SetUnzipFolder(&run, outPath.c_str());
  run.overwrite = (size & 2) != 0;
  int result = ExtractAll(&run);
  if (result < 0 || result > 2 || run.outputFile != 0 || run.running) abort();
  SysClose(run.archiveFile);
  run.archiveFile = 0;
  CheckNothingEscaped();
  return 0;
}
