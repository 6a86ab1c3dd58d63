// Run Tarnix: hands the self-extractor's own file to the installed archive manager, whose
// open command the registry holds, in place of the command's arguments.
#include "base/report.h"
#include "base/text.h"
#include "ui/ui.h"

// The registry value is read with this limit; the command is built in room for the longest
// value and the longest quoted path, so neither a long value nor a long path can overrun it.
static const LONG kValueRoom = kFolderChars + 1;
static const unsigned kCommandRoom = kFolderChars + kFolderChars + 8;

// The manager's command for our file in `command`; false when none is registered.
static bool ComposeCommand(char* command) {
  char value[kFolderChars + 4];
  LONG size = kValueRoom;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, "tarnix\\shell\\open\\command", value, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The program ends at the first space, quoted or not; a value without one is the program.
  char* end = value;
  while (*end != 0 && *end != ' ') ++end;
  *end = 0;
  unsigned length = FormatText(command, kCommandRoom, "%s \"%s\"", value, Process.selfPath);
  // The first disk of a spanned set holds the archive under the .zip name: the path's last
  // three characters become zip.
  if ((Config.flags & SFX_SPANNED) && !(Config.flags & SFX_SPANNED_EXE) && TextLength(Process.selfPath) >= 3) {
    TextCopy(command + length - 4, "zip\"", 5);
  }
  return true;
}

bool RunArchiveManager() {
  char command[kCommandRoom];
  if (GetKeyState(VK_SHIFT) >= 0 && ComposeCommand(command)) {
    return WinExec(command, SW_SHOWNORMAL) > 31;
  }
  ShowMessageBox(MessageText(MSG_NO_MANAGER), MB_OK);
  return false;
}
