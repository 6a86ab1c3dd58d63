// The run's unzip-to folder, set in one place.
#include "app/unzip_folder.h"
#include "app/default_folder.h"
#include "base/text.h"

bool SetUnzipFolder(ExtractRun* run, const char* text, char end) {
  char given[kFolderChars + 1];
  TextCopy(given, text, sizeof given);
  char* at = given;
  while (*at != 0 && *at != end) ++at;
  *at = 0;
  if (SysExpandFolderText(given, run->folder, sizeof run->folder)) return true;
  TextCopy(run->folder, given, sizeof run->folder);
  return false;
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
