// Run Tarnix: hands the self-extractor's own file to the installed archive manager, whose
// open command the registry holds, in place of the command's arguments.
#include "base/report.h"
#include "base/text.h"
#include "platform/win32/system_text.h"
#include "ui/ui.h"

// The registry value is read with this limit; the command is built in room for the longest
// value and the longest quoted path, so neither a long value nor a long path can overrun it.
// The value and the path are in the core's text, UTF-8 on Windows NT.
static const LONG kValueRoom = kFolderChars + 1;
static const unsigned kCommandRoom = 2 * kFolderTextSize + 8;
static const char kCommandKey[] = "tarnix\\shell\\open\\command";

// The registry's value in `value` (kFolderTextSize bytes); false when there is none.
static bool ReadCommandValue(char* value) {
  LONG size = kValueRoom;
  if (!OnWindowsNt()) return RegQueryValueA(HKEY_CLASSES_ROOT, kCommandKey, value, &size) == ERROR_SUCCESS;
  WCHAR key[sizeof kCommandKey];
  WCHAR wide[kValueRoom];
  size = sizeof wide;
  return RegQueryValueW(HKEY_CLASSES_ROOT, ToWide(kCommandKey, key, sizeof kCommandKey), wide, &size) ==
             ERROR_SUCCESS &&
         TakeWideResult(lstrlenW(wide), wide, kValueRoom, value, kFolderTextSize) != 0;
}

// The manager's command for our file in `command`; false when none is registered.
static bool ComposeCommand(char* command) {
  char value[kFolderTextSize];
  if (!ReadCommandValue(value)) return false;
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

// Started as WinExec starts a command, by the system's search for its first token.
static bool StartCommand(char* command) {
  if (!OnWindowsNt()) return WinExec(command, SW_SHOWNORMAL) > 31;
  static WCHAR wideCommand[kCommandRoom];
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, ToWide(command, wideCommand, kCommandRoom), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool RunArchiveManager() {
  char command[kCommandRoom];
  if (GetKeyState(VK_SHIFT) >= 0 && ComposeCommand(command)) return StartCommand(command);
  ShowMessageBox(MessageText(MSG_NO_MANAGER), MB_OK);
  return false;
}
