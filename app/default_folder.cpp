// The default unzip-to folder: the user's temporary folder, as the environment or the Windows
// folder gives it.
#include "app/default_folder.h"
#include "base/messages.h"
#include "base/state.h"
#include "base/text.h"
#include "extract/extract.h"

bool FolderNameUnusable(const char* text) {
  // UTF-8, the core's text on Windows NT, has no double-byte characters.
  if (text == nullptr || CoreTextIsUtf8()) return false;
  for (const char* at = text; *at != 0;) {
    const char* next = SysCharNext(at);
    // A trail byte of 0x5C or 0x2F is part of a character, but the file system reads a
    // separator there.
    if (next - at > 1 && (IsSeparator(at[0]) || IsSeparator(at[1]))) return true;
    at = next;
  }
  return false;
}

bool EnvironmentFolder(const char* name, char* folder) {
  unsigned length = SysEnvironment(name, folder, kFolderTextSize);
  return length != 0 && length < kFolderTextSize && !FolderNameUnusable(folder);
}

bool EnsureTempSubfolder(char* folder, unsigned size) {
  AppendSeparator(folder, size);
  TextAppend(folder, MessageText(MSG_TEMP), size);
  if (!SysPathExists(folder)) return SysCreateFolder(folder);
  return SysIsFolder(folder);
}

bool WindowsTempFolder(char* folder) {
  // Room for that leaves space for the separator and TEMP within the candidate.
  const unsigned kWindowsFolderRoom = kCandidateSize - 6;
  unsigned length = SysWindowsFolder(folder, kWindowsFolderRoom);
  if (length == 0 || length >= kWindowsFolderRoom) return false;
  return EnsureTempSubfolder(folder, kCandidateSize) && !FolderNameUnusable(folder);
}

void TrimTrailingSeparator(char* text) {
  unsigned length = TextLength(text);
  if (length > 2 && text[length - 1] == '\\' && text[length - 2] != '\\' &&
      text[length - 2] != ':') {
    text[length - 1] = 0;
  }
}

bool DefaultFolder(char* folder) {
  char candidate[kCandidateSize];
  if (!EnvironmentFolder("TMP", candidate) && !EnvironmentFolder("TEMP", candidate) &&
      !WindowsTempFolder(candidate)) {
    return false;
  }
  TrimTrailingSeparator(candidate);
  TextCopy(folder, candidate, kFolderTextSize);
  return true;
}
