// The reporting operations: every failure shows its box and unwinds to the innermost guarded
// run.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"

const char kSfxCaption[] = "Tarnix Self-Extractor";
const char kHeaderCorruptText[] =
    "Tarnix Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

int ShowMessageBox(const char* text, unsigned style) {
  return ShowBox(Process.mainWindow, text, kSfxCaption, style);
}

void FatalMessage(const char* text) {
  ShowMessageBox(text, MB_OK | MB_ICONERROR);
  Unwind(kUnwindAbort);
}

void FatalError(int message) { FatalMessage(MessageText(message)); }

void HeaderCorrupt() { FatalMessage(kHeaderCorruptText); }

const char* ComposeMessage(int message, const char* text) {
  FormatText(Process.messageBuffer, kMessageBufferSize, MessageText(message), text);
  return Process.messageBuffer;
}

void FatalFormat(int message, const char* text) { FatalMessage(ComposeMessage(message, text)); }

void ReadFailure(ReadFailureCode code) {
  unsigned length = TextLength(ComposeMessage(MSG_READ_ERROR, Process.selfPath));
  FormatText(Process.messageBuffer + length, kMessageBufferSize - length, " <%d>", int(code));
  FatalMessage(Process.messageBuffer);
}

void SilentAbort() { Unwind(kUnwindAbort); }

bool AskOkCancel(const char* text, bool warning) {
  return ShowMessageBox(text, warning ? MB_OKCANCEL | MB_ICONEXCLAMATION : MB_OKCANCEL) == IDOK;
}
