// Keeps the dialog alive during a run, which blocks its own message loop: pending messages are
// dispatched at every output flush, and a click or key press on the dialog becomes the
// question whether to abort.
#include "base/report.h"
#include "ui/ui.h"

// Clicks and keys count only when aimed at the dialog or one of its controls.
static bool AimedAtDialog(HWND window) {
  return window != nullptr && (window == MainWindow || GetParent(window) == MainWindow);
}

static bool AskAbort() {
  return ShowMessageBox(MessageText(MSG_ASK_ABORT), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool PollAbort() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    switch (message.message) {
      case WM_SETCURSOR:
      case WM_NCMOUSEMOVE:
      case WM_MOUSEMOVE:
        SetCursor(WaitCursor);
        break;
      case WM_CHAR:
        if ((message.lParam & 0x80000000) == 0) break;   // dropped
        [[fallthrough]];
      case WM_VKEYTOITEM:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
      case WM_KEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The message is consumed either way: it never reaches its window.
        if (AimedAtDialog(message.hwnd)) return AskAbort();
        break;
      default:
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
  }
  return false;
}
