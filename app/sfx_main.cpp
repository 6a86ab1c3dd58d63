// The spine of the program: from a bare process to the main dialog and back. The exit code
// is 0 whatever happens, unless the run is unattended (ExitCodes in base/state.h).
#include "app/installer.h"
#include "app/startup.h"
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"

// Makes the folder that holds the self-extractor current (for a file in a drive's root, the
// drive alone: that drive's current folder).
static void EnterOwnFolder() {
  char path[kFolderTextSize];
  if (SysModulePath(path, sizeof path) == 0) return;
  char* lastSeparator = nullptr;
  for (char* c = path; *c != 0; ++c) {
    if (*c == '\\') lastSeparator = c;
  }
  if (lastSeparator != nullptr) *lastSeparator = 0;
  SysSetCurrentFolder(path);
}

// The self-extractor's path with its last component in long form; when the long form does not
// fit, the name stays as the module file name gave it.
static void FindSelfPath() {
  char* path = Process.selfPath;
  const unsigned size = sizeof Process.selfPath;
  SysModulePath(path, size);
  char longName[kFolderTextSize];
  if (!SysLongName(path, longName, sizeof longName)) return;
  char* name = path;
  for (char* c = path; *c != 0; ++c) {
    if (IsSeparator(*c)) name = c + 1;
  }
  unsigned folderLength = unsigned(name - path);
  if (folderLength + TextLength(longName) < size) TextCopy(name, longName, size - folderLength);
}

// Shows the opening message; false when the user declined to go on.
static bool GreetUser() {
  if (*Process.openingMessage == 0) return true;
  const char* caption = kSfxCaption;
  if ((Config.flags & SFX_HAS_CAPTION) && *Process.caption != 0) caption = Process.caption;
  unsigned buttons = MB_OK;
  if (Config.flags & SFX_MSG_ASK) buttons = (Config.flags & SFX_MSG_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
  int answer = ShowBox(nullptr, Process.openingMessage, caption, buttons | MB_TASKMODAL);
  return answer != IDNO && answer != IDCANCEL;
}

// The main dialog runs from a private copy of its template: 1024 bytes from its entry on, on
// the 4-byte boundary the system wants a template on. Uninitialised data, which takes no room
// in the file and no call to make.
alignas(4) static unsigned char templateCopy[1024];

static void RunDialogFromTable(ExtractRun* run) {
  const unsigned char* from = reinterpret_cast<const unsigned char*>(MessageText(MSG_MAIN_TEMPLATE));
  for (unsigned i = 0; i < sizeof templateCopy; ++i) templateCopy[i] = from[i];
  RunMainDialog(templateCopy, run);
  Process.mainWindow = nullptr;   // gone: a later box has no owner
}

// Everything after the start-up checks, under one guarded run: a failure outside an extraction
// run ends the program.
struct Launch {
  ExtractRun* run;
  void* instance;
  char* arguments;
  ExitCodes declined;   // the exit code for No at the opening question
};

static void GreetAndRun(void* data) {
  Launch* launch = static_cast<Launch*>(data);
  RegisterMeterClass(launch->instance);
  if (!GreetUser()) {
    Process.exitCode = launch->declined;
    return;
  }
  if (Config.flags & SFX_AUTO_UNZIP) Process.autoUnzip = true;
  ParseCommandLine(launch->run, launch->arguments);
  // Temporary mode asks no folder: the dialog unzips at once, as unattended.
  bool temporary = (Config.flags & SFX_TEMP_FOLDER) != 0;
  if (temporary) Process.autoUnzip = true;
  // Closing the dialog before a run has finished leaves the archive unextracted; the dialog
  // records a finished unattended run.
  Process.exitCode = Process.autoUnzip ? kExitAbandoned : kExitDone;
  if (temporary) EnterTemporaryFolder(launch->run);
  RunDialogFromTable(launch->run);
  RunInstallerProgram(launch->run);
}

int SfxMain(void* instance, void*, char* arguments, int) {
  SysLimitLibrarySearch();
  PrepareInterface(instance);
  EnterOwnFolder();
  SysSetErrorMode();
  FindSelfPath();
  // Known before the image is read, so that a refusal can already tell a waiting script; the
  // argument text stays as it is for -info and ParseCommandLine.
  bool unattended = AsksAutoUnzip(arguments);
  // The one run of the process: the dialog's Unzip command extracts with it.
  ExtractRun run = {};
  Launch launch = {&run, instance, arguments, unattended ? kExitDeclined : kExitDone};
  Process.exitCode = unattended ? kExitRefused : kExitDone;
  if (StartUp(&run, arguments, launch.declined)) RunGuarded(GreetAndRun, &launch);
  // However start-up or the dialog ended, the run's memory and files go with it, and then
  // a temporary folder.
  ReleaseRun(&run);
  RemoveTemporaryFolder();
  return Process.exitCode;
}
