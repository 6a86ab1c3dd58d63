// The password dialog, shown before a run of a password-protected self-extractor. Its
// template is unpacked afresh each time; only the confirmed password outlives it.
#include "base/report.h"
#include "base/text.h"
#include "decode/decode.h"
#include "ui/ui.h"

// The template is unpacked into this much room; the password is read with this limit,
// terminator included.
static const unsigned kTemplateRoom = 600;
static const int kPasswordRoom = 255;

// The confirmed password: the dialog's own copy, which outlives the dialog for the next runs.
static char* storedPassword;

// Where the template is unpacked: uninitialised data, on the 4-byte boundary the system wants a
// template on.
alignas(4) static unsigned char dialogTemplate[kTemplateRoom];

bool RunPasswordDialog(HWND owner, ExtractRun* run) {
  // The template is part of the stub: when it does not unpack, the stub's file is damaged.
  if (InflateToMemory(run->decoder, PasswordTemplate, PasswordTemplateSize, dialogTemplate,
                      kTemplateRoom) < 0) {
    HeaderCorrupt();
  }
  INT_PTR result = DialogBoxIndirectParamA(
      Ui.instance, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate), owner, PasswordDialogProc, 0);
  run->password = storedPassword;
  // A dialog that could not be created (-1) lets the run go on with the password it has.
  return LOBYTE(result) != 0;
}

// Replaces the stored password; false, with none stored, when there is no memory for it.
static bool StorePassword(const char* password) {
  unsigned size = TextLength(password) + 1;
  SysFree(storedPassword);
  storedPassword = static_cast<char*>(SysAlloc(size));
  if (storedPassword == nullptr) return false;
  TextCopy(storedPassword, password, size);
  return true;
}

static void AcceptPassword(HWND dialog) {
  char password[kPasswordRoom];
  // In the ANSI code page, as the builder made the archive's keys from it.
  GetDlgItemTextA(dialog, CTL_PASSWORD, password, kPasswordRoom);
  if (password[0] != 0 && StorePassword(password)) EndDialog(dialog, 1);
}

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: SetUpDialog(dialog); return TRUE;
    case WM_SETFONT: PassDialogFont(dialog, CTL_PASSWORD); break;
    case WM_COMMAND:
      if (wParam == IDOK) AcceptPassword(dialog);
      if (wParam == IDCANCEL) EndDialog(dialog, 0);
      break;
  }
  return FALSE;
}
