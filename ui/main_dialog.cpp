// The main dialog: its set-up and the dispatch of its commands. The Unzip command and the
// meter timer live in unzip_command.cpp, Browse in folder_browser.cpp.
#include "app/unzip_folder.h"
#include "base/report.h"
#include "base/text.h"
#include "ui/ui.h"

// The longest self-extractor name that the introduction text quotes.
static const unsigned kIntroNameLimit = 24;
static const unsigned kTextRoom = kFolderTextSize + 100;   // introduction text and window title

static void SetIntroAndTitle(HWND dialog) {
  const char* name = BaseName(Process.selfPath);
  char text[kTextRoom];
  const char* quoted = TextLength(name) > kIntroNameLimit ? MessageText(MSG_THIS_FILE) : name;
  FormatText(text, sizeof text, MessageText(MSG_INTRO), quoted);
  SetItemText(dialog, CTL_INTRO, text);
  FormatText(text, sizeof text, "%s - %s", kSfxCaption, name);
  const char* title = text;
  if (Config.flags & SFX_TITLE_FROM_CAPTION) title = *Process.caption != 0 ? Process.caption : MessageText(MSG_SETUP);
  SetShownText(dialog, title);
}

// The run the dialog's commands work with, given when the dialog is made.
static ExtractRun* dialogRun;

static void InitMainDialog(HWND dialog, ExtractRun* run) {
  dialogRun = run;
  SetUpDialog(dialog);
  if (!Ui.browseForFolder || !Ui.getMalloc || !Ui.pathFromIdList || !Process.win4OrLater)
    DestroyWindow(GetDlgItem(dialog, CTL_BROWSE));
  SendDlgItemMessageA(dialog, CTL_OVERWRITE, BM_SETCHECK, run->overwrite, 0);
  ShowItem(dialog, CTL_METER, SW_HIDE);
  SetIntroAndTitle(dialog);
  SendDlgItemMessageA(dialog, CTL_FOLDER, EM_LIMITTEXT, kFolderChars, 0);
  CompleteUnzipFolder(run);
  SetItemText(dialog, CTL_FOLDER, run->folder);
  Process.mainWindow = dialog;
  ShowItem(dialog, CTL_SPARE_CHECK, SW_HIDE);
  SetItemText(dialog, CTL_STATUS, "");
  if (Process.autoUnzip) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
}

// The help text quotes the whole file name, so it is formed in the message buffer, which
// holds the longest one.
static void ShowHelp() {
  ShowMessageBox(ComposeMessage(MSG_HELP, BaseName(Process.selfPath)), MB_OK);
}

static void RunCommand(HWND dialog, WPARAM command) {
  switch (command) {
    case IDOK: RunUnzipCommand(dialog, dialogRun); break;
    case IDCANCEL: EndDialog(dialog, 1); break;
    case CTL_HELP: ShowHelp(); break;
    case CTL_ABOUT: ShowMessageBox(MessageText(MSG_ABOUT), MB_OK); break;
    case CTL_RUN_MANAGER:
      if (RunArchiveManager()) EndDialog(dialog, 1);
      break;
    case CTL_BROWSE: BrowseForFolder(dialog); break;
  }
}

// Only the two texts that may hold double-byte names take the dialog font.
static void PassFontToTexts(HWND dialog) {
  PassDialogFont(dialog, CTL_INTRO);
  PassDialogFont(dialog, CTL_STATUS);
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitMainDialog(dialog, reinterpret_cast<ExtractRun*>(lParam)); return TRUE;
    case WM_SETFONT: PassFontToTexts(dialog); break;
    case WM_COMMAND: RunCommand(dialog, wParam); break;
    case WM_TIMER: MeterTimerTick(dialog, wParam, dialogRun); break;
  }
  return FALSE;
}
