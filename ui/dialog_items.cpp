// What both dialogs do to themselves and their controls, in one place each. Every control is
// reached through its dialog and id.
#include "ui/ui.h"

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

void SetItemText(HWND dialog, int id, const char* text) {
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, LPARAM(text));
}

void GetItemText(HWND dialog, int id, char* text, int size) {
  SendDlgItemMessageA(dialog, id, WM_GETTEXT, WPARAM(size), LPARAM(text));
}

void ShowItem(HWND dialog, int id, int command) { ShowWindow(GetDlgItem(dialog, id), command); }
