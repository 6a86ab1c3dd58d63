// The stub's user-interface hooks over a terminal. There is no dialog, meter or cursor, so
// those hooks have nothing to show; a run is interrupted by SIGINT or SIGTERM alone.
#include "tools/unsfx/terminal.h"

#include <stdio.h>
#include <string.h>

#include "base/interface.h"
#include "base/state.h"
#include "extract/extract.h"
#include "platform/host/target_root.h"
#include "tools/unsfx/run_signals.h"
#include "tools/unsfx/utf8_names.h"

TerminalSettings Terminal;

namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The core's texts are UTF-8 here (ansi_page.h): only controls need escaping.
std::string Converted(const std::string& text) { return sfxtools::ReadableUtf8(text); }

// Whether `path` is a target path of the run: the unzip-to folder, its separators as the core
// writes them, then the entry's name. Before the name is joined to it, it is the name alone.
bool IsTargetPath(const std::string& path, size_t rootLength) {
  if (rootLength == 0 || path.size() < rootLength) return false;
  for (size_t i = 0; i < rootLength; ++i) {
    const char c = Terminal.run->folder[i];
    if (path[i] != c && !(IsPathSeparator(c) && IsPathSeparator(path[i]))) return false;
  }
  return true;
}

// A message names a path under the unzip-to folder only as the current entry's target path or
// one of its folders, spelt as the core spells it: shown as the path created, in UTF-8.
std::string Readable(const std::string& text) {
  if (Terminal.run == nullptr) return Converted(text);
  const std::string path = Terminal.run->targetPath;
  const size_t rootLength = strlen(Terminal.run->folder);
  const size_t at = IsTargetPath(path, rootLength) ? text.find(path.substr(0, rootLength)) : std::string::npos;
  if (at == std::string::npos) return Converted(text);
  size_t length = rootLength;
  while (length < path.size() && at + length < text.size() && text[at + length] == path[length]) ++length;
  // Whole names only: what follows a folder's path in the message is not part of it.
  while (length > rootLength && length < path.size() && !IsPathSeparator(path[length])) --length;
  return Converted(text.substr(0, at)) + HostShownPath(path.substr(0, length).c_str()) +
         Readable(text.substr(at + length));
}

// The only question with Yes, No and Cancel: whether to replace a file already there.
int AnswerOverwrite() {
  if (Terminal.overwrite) return IDYES;
  fprintf(stderr, "unsfx: kept the existing file '%s'\n", HostShownPath(Terminal.run->targetPath).c_str());
  return IDNO;
}

}  // namespace

// A question for a disk of the set is answered by putting that disk in; an overwrite question
// by the option; everything else with its safest answer (stop rather than go on). A box that
// follows a failure in the target folder says why, as the host platform put it (a link there,
// two names that became one, the system's own reason).
int ShowBox(void*, const char* text, const char* caption, unsigned style) {
  int answer = 0;
  if (Terminal.disks != nullptr && InsertAskedDisk(text, *Terminal.disks, &answer)) return answer;
  if ((style & 0xF) == MB_YESNOCANCEL) return AnswerOverwrite();
  fprintf(stderr, "%s: %s\n", caption, Readable(text).c_str());
  const std::string why = HostTakeRootRefusal();
  if (!why.empty()) fprintf(stderr, "unsfx: %s\n", why.c_str());
  switch (style & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

bool PollAbort() { return CaughtInterruption() != 0; }
void ShowCurrentFile(const char*) {}
void RefreshMeter(unsigned) {}
void RefreshMeterBeforeQuestion(unsigned) {}
void ShowWaitCursor(bool) {}
