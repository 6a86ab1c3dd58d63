// The Unzip command runs a whole extraction inside the dialog's command handling; the meter
// takes the status line's place, at once for big archives and after a short delay for small
// ones, so that a quick run does not flash it.
#include "app/installer.h"
#include "app/unzip_folder.h"
#include "base/report.h"
#include "base/text.h"
#include "ui/ui.h"

// Archives whose end record lies below this offset get the delay.
static const int32_t kDelayedMeterLimit = 0x80000;
static const UINT kMeterDelay = 500;   // milliseconds

static void ShowMeter(HWND dialog) {
  ShowItem(dialog, CTL_STATUS, SW_HIDE);
  Ui.meterShown = true;
  ShowItem(dialog, CTL_METER, SW_SHOW);
}

static void SetMeter(HWND dialog, UINT message, WPARAM value) {
  SendDlgItemMessageA(dialog, CTL_METER, message, value, 0);
}

static void PrepareMeter(HWND dialog) {
  Ui.meterShown = false;
  if (GetDlgItem(dialog, CTL_METER) == nullptr) return;
  SetMeter(dialog, MTR_SETPOS, 0);
  SetMeter(dialog, MTR_SETRANGE, 100);
  if (int32_t(Config.endRecordStart) < kDelayedMeterLimit && !(Config.flags & SFX_SPANNED))
    Ui.meterTimer = SetTimer(dialog, IDT_METER, kMeterDelay, nullptr);
  if (Ui.meterTimer == 0) ShowMeter(dialog);
}

static void StopMeterTimer(HWND dialog) {
  if (Ui.meterTimer != 0) KillTimer(dialog, IDT_METER);
  Ui.meterTimer = 0;
}

// The folder field's text becomes the run's folder; false when it cannot be used, and the user
// has been told why.
static bool AcceptFolder(HWND dialog, ExtractRun* run) {
  char folder[kFolderTextSize];
  GetItemText(dialog, CTL_FOLDER, folder, sizeof folder);
  int problem = MSG_NO_FOLDER;
  if (folder[0] != 0) {
    if (TakeTypedFolder(run, folder)) return true;
    problem = MSG_UNUSABLE_FOLDER;
  }
  ShowMessageBox(MessageText(problem), MB_ICONERROR);
  return false;
}

// A failed run, an unattended one and one after which a program runs close the dialog; the
// count of files stays on the status line of one that does not.
static void ReportResult(HWND dialog, const ExtractRun* run, int result) {
  char text[300];
  const char* status = MessageText(MSG_ABORTED);
  if (result == 0) {
    FormatText(text, sizeof text, MessageText(MSG_FILES_DONE), int(run->filesDone));
    status = text;
  }
  SetItemText(dialog, CTL_STATUS, status);
  if (result == 0 && !NoteCompleteRun()) {
    ShowMessageBox(text, MB_OK);
  } else {
    EndDialog(dialog, 1);
  }
}

// Whether a run has taken place in this dialog. Before the first, the record decides whether
// the password is asked for; after one, the last entry that run read decides, so that a later
// run asks exactly when that entry was encrypted.
static bool extractedBefore;

static bool PasswordWanted(const ExtractRun* run) {
  return extractedBefore ? run->encrypted : (Config.flags & SFX_ASK_PASSWORD) != 0;
}

static void Extract(HWND dialog, ExtractRun* run) {
  PrepareMeter(dialog);
  int result = ExtractAll(run);
  extractedBefore = true;
  StopMeterTimer(dialog);
  SetMeter(dialog, MTR_SETPOS, 100);
  // The full bar, and then the dialog without it, come on screen by painting only what
  // changed: invalidating the whole dialog painted every control again, twice, to show the
  // same pixels (under Wine about 90 server round trips each time).
  UpdateWindow(dialog);
  if (Ui.meterShown) ShowItem(dialog, CTL_METER, SW_HIDE);
  UpdateWindow(dialog);
  SetItemText(dialog, CTL_STATUS, "");
  ReportResult(dialog, run, result);
}

static void EnableUnzip(HWND dialog, BOOL enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable); }

void RunUnzipCommand(HWND dialog, ExtractRun* run) {
  // From the first Unzip on, Enter means Close.
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EnableUnzip(dialog, FALSE);
  run->overwrite = SendDlgItemMessageA(dialog, CTL_OVERWRITE, BM_GETCHECK, 0, 0) != 0;
  if (AcceptFolder(dialog, run)) {
    SetItemText(dialog, CTL_STATUS, "");
    if (!PasswordWanted(run) || RunPasswordDialog(dialog, run)) Extract(dialog, run);
  }
  EnableUnzip(dialog, TRUE);
}

void MeterTimerTick(HWND dialog, WPARAM timer, const ExtractRun* run) {
  // While a box owned by the dialog is up, ticks wait and the timer keeps running.
  if (timer != IDT_METER || GetLastActivePopup(dialog) != dialog) return;
  StopMeterTimer(dialog);
  HWND meter = GetDlgItem(dialog, CTL_METER);
  if (meter == nullptr || !run->running || run->bytesDone >= Config.totalSize / 3)
    return;
  ShowMeter(dialog);
  InvalidateRect(meter, nullptr, FALSE);
}
