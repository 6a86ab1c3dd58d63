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

// The queue is looked at once per block of output, and at most once per tick of the clock.
// Some systems (Wine) make every look a round trip to a server and give up the processor when
// the queue is empty, which costs more than the 2048-byte piece written in between; reading
// the tick count costs no system call. Counting pieces bounds the looks by the work, so a run
// slowed by its machine makes no more of them; the tick keeps a fast run to as few as before.
// A new file counts as a whole block: creating it costs more round trips than a look, and a
// short run of a few small files still looks as often as before. A block of 16 pieces (32 KB)
// takes a few milliseconds however the output is made, unless it waits for its input: the
// slowest output is a stored entry read from a slow disk, where every piece is a read of its
// own. Waiting for a whole block there would leave a click unanswered for as long as 32 KB
// takes to read (a second at floppy speed), so a look also comes once kLongestWait has passed
// without one: it follows the first piece read after that, as soon as the read ends.
static const unsigned kPiecesPerLook = 16;
static const DWORD kLongestWait = 32;   // milliseconds: two ticks
static unsigned piecesSinceLook;
static DWORD lastLook;

void LookAtNextPiece() { piecesSinceLook = kPiecesPerLook; }

bool PollAbort() {
  DWORD now = GetTickCount();
  ++piecesSinceLook;
  if (now == lastLook) return false;
  if (piecesSinceLook < kPiecesPerLook && now - lastLook < kLongestWait) return false;
  piecesSinceLook = 0;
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
