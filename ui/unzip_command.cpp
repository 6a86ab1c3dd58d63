// The Unzip command runs a whole extraction inside the dialog's command handling; the meter
// takes the status line's place, at once for big archives and after a short delay for small
// ones, so that a quick run does not flash it.
#include "app/default_folder.h"
#include "base/report.h"
#include "base/text.h"
#include "ui/ui.h"

// Archives whose end record lies below this offset get the delay.
static const int32_t kDelayedMeterLimit = 0x80000;
static const UINT kMeterDelay = 500;   // milliseconds

static void ShowMeter(HWND dialog) {
  ShowItem(dialog, CTL_STATUS, SW_HIDE);
  MeterShown = true;
  ShowItem(dialog, CTL_METER, SW_SHOW);
}

static void SetMeter(HWND dialog, UINT message, WPARAM value) {
  SendDlgItemMessageA(dialog, CTL_METER, message, value, 0);
}

static void PrepareMeter(HWND dialog) {
  MeterShown = false;
  if (GetDlgItem(dialog, CTL_METER) == nullptr) return;
  SetMeter(dialog, MTR_SETPOS, 0);
  SetMeter(dialog, MTR_SETRANGE, 100);
  if (int32_t(Config.endRecordStart) < kDelayedMeterLimit && !(Config.flags & SFX_SPANNED))
    MeterTimer = SetTimer(dialog, IDT_METER, kMeterDelay, nullptr);
  if (MeterTimer == 0) ShowMeter(dialog);
}

static void StopMeterTimer(HWND dialog) {
  if (MeterTimer != 0) KillTimer(dialog, IDT_METER);
  MeterTimer = 0;
}

static void Repaint(HWND dialog) {
  InvalidateRect(dialog, nullptr, FALSE);
  UpdateWindow(dialog);
}

// False when the folder field cannot be used; the user has been told why.
static bool AcceptFolder(HWND dialog) {
  GetItemText(dialog, CTL_FOLDER, UnzipToFolder, kFolderChars + 1);
  const char* problem = nullptr;
  if (UnzipToFolder[0] == 0) {
    problem = MessageText(MSG_NO_FOLDER);
  } else if (FolderNameUnusable(UnzipToFolder)) {
    problem = MessageText(MSG_UNUSABLE_FOLDER);
  }
  if (problem != nullptr) ShowMessageBox(problem, MB_ICONERROR);
  return problem == nullptr;
}

static void ReportResult(HWND dialog, int result) {
  if (result != 0) {
    SetItemText(dialog, CTL_STATUS, MessageText(MSG_ABORTED));
    EndDialog(dialog, 1);
    return;
  }
  char text[300];
  FormatText(text, sizeof text, MessageText(MSG_FILES_DONE), int(Context.FilesDone));
  SetItemText(dialog, CTL_STATUS, text);
  if (AutoUnzip) {
    ExitCode = kExitDone;   // the one outcome an unattended run reports as success
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  } else {
    ShowMessageBox(text, MB_OK);
  }
}

static void Extract(HWND dialog) {
  PrepareMeter(dialog);
  Context.BytesDone = 0;
  Context.LastMark = 0;
  Context.FilesDone = 0;
  int result = ExtractAll();
  StopMeterTimer(dialog);
  SetMeter(dialog, MTR_SETPOS, 100);
  Repaint(dialog);
  if (MeterShown) ShowItem(dialog, CTL_METER, SW_HIDE);
  Repaint(dialog);
  SetItemText(dialog, CTL_STATUS, "");
  ReportResult(dialog, result);
}

static void EnableUnzip(HWND dialog, BOOL enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable); }

void RunUnzipCommand(HWND dialog) {
  // From the first Unzip on, Enter means Close.
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EnableUnzip(dialog, FALSE);
  OverwriteWithoutPrompt = SendDlgItemMessageA(dialog, CTL_OVERWRITE, BM_GETCHECK, 0, 0) != 0;
  if (AcceptFolder(dialog)) {
    SetItemText(dialog, CTL_STATUS, "");
    if (RunPasswordDialog(dialog)) Extract(dialog);
  }
  EnableUnzip(dialog, TRUE);
}

void MeterTimerTick(HWND dialog, WPARAM timer) {
  // While a box owned by the dialog is up, ticks wait and the timer keeps running.
  if (timer != IDT_METER || GetLastActivePopup(dialog) != dialog) return;
  StopMeterTimer(dialog);
  HWND meter = GetDlgItem(dialog, CTL_METER);
  if (meter == nullptr || !Context.ExtractionRunning || Context.BytesDone >= Config.totalSize / 3)
    return;
  ShowMeter(dialog);
  InvalidateRect(meter, nullptr, FALSE);
}
