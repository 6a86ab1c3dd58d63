// What both dialogs do to themselves and their controls, in one place each. Every control is
// reached through its dialog and id.
#include "platform/win32/system_text.h"
#include "ui/ui.h"

// A control's text in UTF-16, on Windows NT: the longest is a folder or the status line's
// label with a long name.
static const unsigned kItemTextUnits = kTargetPathChars + 1;
static WCHAR itemText[kItemTextUnits];

bool DialogFontInUse() { return Ui.useDialogFont && Ui.dialogFont != nullptr; }

void CentreWindow(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  int left = (GetSystemMetrics(SM_CXSCREEN) + frame.left - frame.right) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) + frame.top - frame.bottom) / 2;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetUpDialog(HWND dialog) {
  // The dialog passes the font on to the controls that need it when it gets WM_SETFONT.
  if (DialogFontInUse()) SendMessageA(dialog, WM_SETFONT, WPARAM(Ui.dialogFont), TRUE);
  CentreWindow(dialog);
}

void PassDialogFont(HWND dialog, int id) {
  if (DialogFontInUse()) SendDlgItemMessageA(dialog, id, WM_SETFONT, WPARAM(Ui.dialogFont), TRUE);
}

void SetShownText(HWND window, const char* text) {
  if (OnWindowsNt()) {
    SendMessageW(window, WM_SETTEXT, 0, LPARAM(ToWide(text, itemText, kItemTextUnits)));
  } else {
    SendMessageA(window, WM_SETTEXT, 0, LPARAM(text));
  }
}

void SetItemText(HWND dialog, int id, const char* text) { SetShownText(GetDlgItem(dialog, id), text); }

void GetItemText(HWND dialog, int id, char* text, int size) {
  if (!OnWindowsNt()) {
    SendDlgItemMessageA(dialog, id, WM_GETTEXT, WPARAM(size), LPARAM(text));
    return;
  }
  LRESULT units = SendDlgItemMessageW(dialog, id, WM_GETTEXT, kItemTextUnits, LPARAM(itemText));
  TakeWideResult(DWORD(units), itemText, kItemTextUnits, text, unsigned(size));
}

void ShowItem(HWND dialog, int id, int command) { ShowWindow(GetDlgItem(dialog, id), command); }
