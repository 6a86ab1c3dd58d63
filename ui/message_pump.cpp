// Keeps the dialog alive during a run, which blocks its own message loop: pending messages are
// dispatched during the output flushes, and a click or key press on the dialog becomes the
// question whether to abort.
#include "base/report.h"
#include "ui/ui.h"

// Clicks and keys count only when aimed at the dialog or one of its controls.
static bool AimedAtDialog(HWND window) {
  return window != nullptr && (window == Process.mainWindow || GetParent(window) == Process.mainWindow);
}

static bool AskAbort() {
  return ShowMessageBox(MessageText(MSG_ASK_ABORT), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The tick count when the queue was last looked at. Some systems (Wine) make every look a
// round trip to a server and give up the processor when the queue is empty, which costs more
// than the 2048-byte piece written in between; the tick count costs no system call. Looking
// once per tick (10 to 16 ms) still answers a click or key at once and keeps the painting
// and the meter's timer going.
static DWORD lastLook;

bool PollAbort() {
  DWORD now = GetTickCount();
  if (now == lastLook) return false;
  lastLook = now;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    switch (message.message) {
      case WM_SETCURSOR:
      case WM_NCMOUSEMOVE:
      case WM_MOUSEMOVE:
        SetCursor(Ui.waitCursor);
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
