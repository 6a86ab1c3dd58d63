// The command line: its split into program name and argument text, and the AUTO options.
#include "app/sfx.h"
#include "app/text.h"

char* SplitCommandLine(char* commandLine) {
  if (*commandLine == 0) return commandLine;
  char end = *commandLine == '"' ? '"' : ' ';
  char* at = commandLine + 1;
  while (*at != 0 && *at != end) ++at;
  // After a quoted name the blank that follows stays on the argument text.
  return *at == 0 ? at : at + 1;
}

static bool StartsWith(const char* text, const char* prefix) {
  while (*prefix != 0 && *text == *prefix) ++text, ++prefix;
  return *prefix == 0;
}

void ParseCommandLine(char* arguments) {
  char* option = arguments;
  while (*option != 0 && *option != '-' && *option != '/') ++option;
  if (*option == 0) return;
  ++option;   // only the first option character is ever considered
  if (TextLength(option) < 4) return;
  for (char* c = option; *c != 0 && *c != ' '; ++c) *c = char(*c & ~0x20);

  if (StartsWith(option, MessageText(MSG_NOAUTO))) {
    AutoUnzip = false;
    return;
  }
  if (!StartsWith(option, MessageText(MSG_AUTO))) return;
  AutoUnzip = true;

  const char* folder = option + 4;
  while (*folder == ' ') ++folder;
  if (*folder == 0) return;
  bool quoted = *folder == '"';
  if (quoted) ++folder;
  // A longer text is cut to the folder's 260 characters rather than overrun it.
  TextCopy(UnzipToFolder, folder, sizeof UnzipToFolder);
  if (quoted) {
    char* quote = UnzipToFolder;
    while (*quote != 0 && *quote != '"') ++quote;
    *quote = 0;
  }
}
