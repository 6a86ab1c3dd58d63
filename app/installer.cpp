// Installer mode: after a complete extraction, the program the image names; in temporary mode,
// a folder of the process's own around it.
#include "app/installer.h"
#include "app/unzip_folder.h"
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "platform/format.h"

// The folder this process created, "" when none; it alone is ever deleted, whatever the run's
// folder became since.
static char temporaryFolder[kFolderTextSize];

bool NoteCompleteRun() {
  if (Process.autoUnzip) Process.exitCode = kExitDone;
  Process.programDue = (Config.flags & SFX_RUN_PROGRAM) != 0;
  return Process.autoUnzip || Process.programDue;
}

void EnterTemporaryFolder(ExtractRun* run) {
  if (!SysCreateTempFolder(temporaryFolder, sizeof temporaryFolder)) {
    temporaryFolder[0] = 0;
    FatalFormat(MSG_CANT_CREATE_FOLDER, MessageText(MSG_TEMP));
  }
  SetUnzipFolder(run, temporaryFolder);
}

void RunInstallerProgram(const ExtractRun* run) {
  if (!Process.programDue) return;
  // The run's folder may be relative to the self-extractor's own folder, which is current;
  // entering it gives its full path, and the program starts from it.
  char folder[kFolderTextSize];
  SysSetCurrentFolder(run->folder);   // "" fails and leaves the current one
  if (SysCurrentFolder(folder, sizeof folder) == 0) folder[0] = 0;
  SysSetEnvironment("TARNIX_SFX_PATH", Process.selfPath);
  SysSetEnvironment("TARNIX_SFX_FOLDER", folder);
  unsigned code;
  bool started = SysRunProgram(Process.command, folder, true, &code);
  // Stepping out of the folder leaves it free to be deleted.
  SysSetCurrentFolder("..");
  if (started) {
    if (Process.autoUnzip) Process.exitCode = int(code);
    return;
  }
  if (Process.autoUnzip) Process.exitCode = kExitProgramNotStarted;
  // The code is the system's reason, which the message shows with the command.
  FormatText(Process.messageBuffer, kMessageBufferSize, MessageText(MSG_RUN_FAILED), code,
             Process.command);
  ShowMessageBox(Process.messageBuffer, MB_ICONERROR);
}

// A folder still held after the retries is left: a script learns it from the exit code where
// the run would otherwise report success, since a program's own failure says more.
void RemoveTemporaryFolder() {
  if (temporaryFolder[0] != 0 && !SysRemoveTree(temporaryFolder) && Process.exitCode == kExitDone) {
    Process.exitCode = kExitFolderLeft;
  }
}
