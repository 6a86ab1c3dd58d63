// Messages that name an entry. A name stored as UTF-8 is shown as the characters it holds: the
// wide-character message box is one of the few wide calls Windows 95 has too.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "extract/extract.h"
#include "extract/run.h"

int ShowEntryMessage(const ExtractRun* run, int message, unsigned style) {
  const char* text = Process.messageBuffer;
  if (!run->utf8Name) return ShowMessageBox(text, style);
  // The message texts are ASCII up to their first placeholder, where the entry's text begins.
  unsigned utf8At = run->nameStart;
  for (const char* model = MessageText(message); *model != '%'; ++model) ++utf8At;
  return ShowMixedBox(Process.mainWindow, text, utf8At, kSfxCaption, style);
}

void FatalEntryMessage(const ExtractRun* run, int message, const char* text) {
  ComposeMessage(message, text);
  ShowEntryMessage(run, message, MB_OK | MB_ICONERROR);
  SilentAbort();
}
