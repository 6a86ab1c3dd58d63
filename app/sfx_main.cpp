// The spine of the program: from a bare process to the main dialog and back. The exit code
// is 0 whatever happens, unless the run is unattended (ExitCodes in sfx.h).
#include "app/abort.h"
#include "app/sfx.h"
#include "app/text.h"

// Makes the folder that holds the self-extractor current (for a file in a drive's root, the
// drive alone: that drive's current folder).
static void EnterOwnFolder() {
  char path[512];
  if (SysModulePath(path, sizeof path) == 0) return;
  char* lastSeparator = nullptr;
  for (char* c = path; *c != 0; ++c) {
    if (*c == '\\') lastSeparator = c;
  }
  if (lastSeparator != nullptr) *lastSeparator = 0;
  SysSetCurrentFolder(path);
}

// SelfPath with its last component in long form; when the long form does not fit, the name
// stays as the module file name gave it.
static void FindSelfPath() {
  SysModulePath(SelfPath, sizeof SelfPath);
  char longName[kFolderChars + 1];
  if (!SysLongName(SelfPath, longName, sizeof longName)) return;
  char* name = SelfPath;
  for (char* c = SelfPath; *c != 0; ++c) {
    if (IsSeparator(*c)) name = c + 1;
  }
  unsigned folderLength = unsigned(name - SelfPath);
  if (folderLength + TextLength(longName) < sizeof SelfPath) TextCopy(name, longName, sizeof SelfPath - folderLength);
}

static bool HasInfoOption(const char* arguments) {
  for (const char* at = arguments; *at != 0; ++at) {
    const char* option = "-info";
    const char* c = at;
    while (*option != 0 && *c == *option) ++c, ++option;
    if (*option == 0) return true;
  }
  return false;
}

// Shows the opening message; false when the user declined to go on.
static bool GreetUser() {
  if (OpeningMessage == nullptr) return true;
  const char* caption = (Config.flags & SFX_HAS_CAPTION) && *SfxCaption != 0 ? SfxCaption : kSfxCaption;
  unsigned buttons = MB_OK;
  if (Config.flags & SFX_MSG_ASK) buttons = (Config.flags & SFX_MSG_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
  int answer = SysMessageBox(nullptr, OpeningMessage, caption, buttons | MB_TASKMODAL);
  if (answer == IDNO || answer == IDCANCEL) return false;
  SysFree(OpeningMessage);
  OpeningMessage = nullptr;
  return true;
}

// The main dialog runs from a private copy of its template: 1024 bytes from entry 52 on.
static void RunDialogFromTable() {
  const unsigned kTemplateCopy = 1024;
  unsigned char* copy = static_cast<unsigned char*>(SysAlloc(kTemplateCopy));
  if (copy == nullptr) return;
  const unsigned char* from = reinterpret_cast<const unsigned char*>(MessageText(MSG_MAIN_TEMPLATE));
  for (unsigned i = 0; i < kTemplateCopy; ++i) copy[i] = from[i];
  RunMainDialog(copy);
  SysFree(copy);
}

static void Shutdown() {
  ReleaseExtractBuffers();
  SysFree(SfxCaption);
  SysFree(InfoText);
  SysFree(MessageBuffer);
  SysFree(MessageTable);
  SfxCaption = InfoText = MessageBuffer = MessageTable = nullptr;
  ReleaseInterface();
}

int SfxMain(void* instance, void*, char* arguments, int) {
  PrepareInterface(instance);
  EnterOwnFolder();
  SysSetErrorMode();
  SysVersion version = SysGetVersion();
  SfxCaption = static_cast<char*>(SysAlloc(kCaptionSize));
  InfoText = static_cast<char*>(SysAlloc(kInfoTextSize));
  MessageBuffer = static_cast<char*>(SysAlloc(kMessageBufferSize));
  FindSelfPath();
  // Known before the image is read, so that a refusal can already tell a waiting script; the
  // argument text stays as it is for -info and ParseCommandLine.
  bool unattended = AsksAutoUnzip(arguments);
  int declined = unattended ? kExitDeclined : kExitDone;
  ExitCode = unattended ? kExitRefused : kExitDone;

  AbortPoint startup;
  ArmAbortPoint(&startup);
  if (SetAbortTarget(startup) != 0) {
    LandAbortPoint(&startup);
    return ExitCode;   // a failure before or outside a run ends the program
  }
  InitImage();
  if (!CheckEntryPoint()) {
    ShowMessageBox(MessageText(MSG_DAMAGED), MB_OK | MB_ICONERROR);
    return ExitCode;
  }
  if (HasInfoOption(arguments)) {
    ShowMessageBox(InfoText, MB_OK);
    return declined;
  }
  if (version.win9xFamily && version.major < 4) {
    ShowMessageBox(MessageText(MSG_NEEDS_WIN95), MB_OK);
    return ExitCode;
  }
  Win4OrLater = version.major >= 4;
  if (Config.complete == 0) {
    ShowMessageBox(MessageText(MSG_INCOMPLETE), MB_OK | MB_ICONERROR);
    return ExitCode;
  }
  OverwriteWithoutPrompt = (Config.flags & SFX_OVERWRITE) != 0;
  AskPassword = (Config.flags & SFX_ASK_PASSWORD) != 0;
  RegisterMeterClass(instance);
  if (!GreetUser()) return declined;
  if (Config.flags & SFX_AUTO_UNZIP) AutoUnzip = true;
  ParseCommandLine(arguments);
  // Closing the dialog before a run has finished leaves the archive unextracted; the dialog
  // records a finished unattended run.
  ExitCode = AutoUnzip ? kExitAbandoned : kExitDone;
  RunDialogFromTable();
  Shutdown();
  return ExitCode;
}
