// The main dialog: its set-up and the dispatch of its commands. The Unzip command and the
// meter timer live in unzip_command.cpp, Browse in folder_browser.cpp.
#include "ui/ui.h"
#include "app/abort.h"
#include "app/text.h"
#include "ui/default_folder.h"

// The longest self-extractor name that the introduction text quotes.
static const unsigned kIntroNameLimit = 24;
static const unsigned kTextRoom = 300;   // introduction text and window title

bool DialogFontInUse() { return UseDialogFont && DialogFont != nullptr; }

void CentreWindow(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  int left = (GetSystemMetrics(SM_CXSCREEN) + frame.left - frame.right) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) + frame.top - frame.bottom) / 2;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

static void SendDialogFont(HWND control) {
  if (control != nullptr) SendMessageA(control, WM_SETFONT, WPARAM(DialogFont), TRUE);
}

// Only the two texts that may hold double-byte names take the dialog font.
static void PassDialogFont(HWND dialog) {
  if (!DialogFontInUse()) return;
  SendDialogFont(GetDlgItem(dialog, CTL_INTRO));
  SendDialogFont(GetDlgItem(dialog, CTL_STATUS));
}

static void SetIntroAndTitle(HWND dialog) {
  const char* name = BaseName(SelfPath);
  char text[kTextRoom];
  const char* quoted = TextLength(name) > kIntroNameLimit ? MessageText(MSG_THIS_FILE) : name;
  FormatText(text, sizeof text, MessageText(MSG_INTRO), quoted);
  SetDlgItemTextA(dialog, CTL_INTRO, text);
  FormatText(text, sizeof text, "%s - %s", kSfxCaption, name);
  const char* title = text;
  if (Config.flags & SFX_TITLE_FROM_CAPTION) title = *SfxCaption != 0 ? SfxCaption : MessageText(MSG_SETUP);
  SendMessageA(dialog, WM_SETTEXT, 0, LPARAM(title));
}

// An empty folder gets the default; "." stands for the folder that holds the self-extractor,
// which start-up made current.
static void CompleteUnzipToFolder() {
  if (UnzipToFolder[0] == 0) {
    DefaultFolder(UnzipToFolder);
  } else if (TextEqual(UnzipToFolder, ".")) {
    SysCurrentFolder(UnzipToFolder, sizeof UnzipToFolder);
  }
}

static void InitMainDialog(HWND dialog) {
  if (DialogFontInUse()) SendMessageA(dialog, WM_SETFONT, WPARAM(DialogFont), TRUE);
  CentreWindow(dialog);
  if (!ShellBrowseForFolder || !ShellGetMalloc || !ShellGetPathFromIdList || !Win4OrLater)
    DestroyWindow(GetDlgItem(dialog, CTL_BROWSE));
  SendDlgItemMessageA(dialog, CTL_OVERWRITE, BM_SETCHECK, OverwriteWithoutPrompt, 0);
  ShowWindow(GetDlgItem(dialog, CTL_METER), SW_HIDE);
  Context.ExtractionRunning = false;
  SetIntroAndTitle(dialog);
  SendDlgItemMessageA(dialog, CTL_FOLDER, EM_LIMITTEXT, kFolderChars, 0);
  CompleteUnzipToFolder();
  SetDlgItemTextA(dialog, CTL_FOLDER, UnzipToFolder);
  MainWindow = dialog;
  ShowWindow(GetDlgItem(dialog, CTL_SPARE_CHECK), SW_HIDE);
  SetDlgItemTextA(dialog, CTL_STATUS, "");
  if (AutoUnzip) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
}

// The help text quotes the whole file name, so it is formed in room for the longest one.
static void ShowHelp() {
  char text[kMessageBufferSize];
  FormatText(text, sizeof text, MessageText(MSG_HELP), BaseName(SelfPath));
  SysMessageBox(MainWindow, text, kSfxCaption, MB_OK);
}

static void RunCommand(HWND dialog, WPARAM command) {
  switch (command) {
    case IDOK: RunUnzipCommand(dialog); break;
    case IDCANCEL: EndDialog(dialog, 1); break;
    case CTL_HELP: ShowHelp(); break;
    case CTL_ABOUT: SysMessageBox(MainWindow, MessageText(MSG_ABOUT), kSfxCaption, MB_OK); break;
    case CTL_RUN_MANAGER:
      if (RunArchiveManager()) EndDialog(dialog, 1);
      break;
    case CTL_BROWSE: BrowseForFolder(dialog); break;
  }
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitMainDialog(dialog); return TRUE;
    case WM_SETFONT: PassDialogFont(dialog); break;
    case WM_COMMAND: RunCommand(dialog, wParam); break;
    case WM_TIMER: MeterTimerTick(dialog, wParam); break;
  }
  return FALSE;
}
