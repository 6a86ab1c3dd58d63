// The reporting operations: every failure shows its box and unwinds to the target in force.
#include "app/abort.h"
#include "app/sfx.h"
#include "app/text.h"

const char kSfxCaption[] = "Tarnix Self-Extractor";
const char kHeaderCorruptText[] =
    "Tarnix Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

void FatalMessage(const char* text) {
  SysMessageBox(MainWindow, text, kSfxCaption, MB_OK | MB_ICONERROR);
  Unwind(kUnwindAbort);
}

void HeaderCorrupt() { FatalMessage(kHeaderCorruptText); }

void FatalFormat(int message, const char* text) {
  FormatText(MessageBuffer, kMessageBufferSize, MessageText(message), text);
  FatalMessage(MessageBuffer);
}

void ReadFailure(int code) {
  unsigned length = FormatText(MessageBuffer, kMessageBufferSize, MessageText(MSG_READ_ERROR),
                               SelfPath);
  FormatText(MessageBuffer + length, kMessageBufferSize - length, " <%d>", code);
  FatalMessage(MessageBuffer);
}

void SilentAbort() { Unwind(kUnwindAbort); }

bool AskOkCancel(const char* text, bool warning) {
  unsigned style = warning ? MB_OKCANCEL | MB_ICONEXCLAMATION : MB_OKCANCEL;
  return SysMessageBox(MainWindow, text, kSfxCaption, style) == IDOK;
}
