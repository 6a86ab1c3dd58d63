// The run's unzip-to folder, set in one place.
#include "app/unzip_folder.h"
#include "app/default_folder.h"
#include "base/text.h"

void SetUnzipFolder(ExtractRun* run, const char* text, char end) {
  TextCopy(run->folder, text, sizeof run->folder);
  char* at = run->folder;
  while (*at != 0 && *at != end) ++at;
  *at = 0;
}

void CompleteUnzipFolder(ExtractRun* run) {
  char folder[kFolderChars + 1];
  if (run->folder[0] == 0) {
    if (!DefaultFolder(folder)) return;
  } else if (!TextEqual(run->folder, ".") || SysCurrentFolder(folder, sizeof folder) == 0) {
    return;
  }
  SetUnzipFolder(run, folder);
}
