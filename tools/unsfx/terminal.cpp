// The stub's user-interface hooks over a terminal. There is no dialog, meter or cursor, so
// those hooks have nothing to show; a run cannot be interrupted but by a signal.
#include "tools/unsfx/terminal.h"

#include <stdio.h>

#include "base/interface.h"
#include "tools/unsfx/utf8_names.h"

TerminalSettings Terminal;
bool MeterShown;

namespace {

std::string Readable(const std::string& text) {
  std::string readable;
  size_t from = 0;
  while (true) {
    const size_t found = Terminal.staging.empty() ? std::string::npos : text.find(Terminal.staging, from);
    bool kept = false;
    readable += Utf8Name(text.substr(from, found - from), Terminal.page, kept);
    if (found == std::string::npos) return readable;
    readable += Terminal.target;
    from = found + Terminal.staging.size();
  }
}

}  // namespace

// A question for a disk of the set is answered by putting that disk in; an overwrite question
// by the option; everything else with its safest answer (stop rather than go on).
int ShowBox(void*, const char* text, const char* caption, unsigned style) {
  int answer = 0;
  if (Terminal.disks != nullptr && InsertAskedDisk(text, *Terminal.disks, &answer)) return answer;
  fprintf(stderr, "%s: %s\n", caption, Readable(text).c_str());
  switch (style & 0xF) {
    case MB_YESNOCANCEL: return Terminal.overwrite ? IDYES : IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

bool PollAbort() { return false; }
void ShowCurrentFile() {}
void RefreshMeter(unsigned) {}
void ShowWaitCursor(bool) {}
