// The run's unzip-to folder, set in one place.
#include "app/unzip_folder.h"
#include "app/default_folder.h"
#include "base/text.h"

void SetUnzipFolder(ExtractRun* run, const char* text) {
  TextCopy(run->folder, text, sizeof run->folder);
  run->folderUnexpanded = false;
}

void SetUnzipFolderExpanded(ExtractRun* run, const char* text) {
  // The system writes what it could expand even when it fails: the text is then kept as given.
  bool expanded = SysExpandFolderText(text, run->folder, sizeof run->folder);
  if (!expanded) TextCopy(run->folder, text, sizeof run->folder);
  run->folderUnexpanded = !expanded;
}

bool TakeTypedFolder(ExtractRun* run, const char* text) {
  if (FolderNameUnusable(text) || (run->folderUnexpanded && TextEqual(text, run->folder)))
    return false;
  SetUnzipFolder(run, text);
  return true;
}

void CompleteUnzipFolder(ExtractRun* run) {
  char folder[kFolderTextSize];
  if (run->folder[0] == 0) {
    if (!DefaultFolder(folder)) return;
  } else if (!TextEqual(run->folder, ".") || SysCurrentFolder(folder, sizeof folder) == 0) {
    return;
  }
  SetUnzipFolder(run, folder);
}
