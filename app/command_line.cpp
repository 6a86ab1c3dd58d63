// The command line: its split into program name and argument text, and the AUTO options.
#include "app/startup.h"
#include "app/unzip_folder.h"
#include "base/state.h"
#include "base/text.h"

char* SplitCommandLine(char* commandLine) {
  if (*commandLine == 0) return commandLine;
  char end = *commandLine == '"' ? '"' : ' ';
  char* at = commandLine + 1;
  while (*at != 0 && *at != end) ++at;
  // After a quoted name the blank that follows stays on the argument text.
  return *at == 0 ? at : at + 1;
}

// The keywords are fixed here rather than read from the message table: a refusal before the
// table is unpacked must already know whether the run is unattended. "AUTO" is the tail.
static const char kNoAutoKeyword[] = "NOAUTO";

// Letters in any case: the comparison ignores the bit that upper-casing clears.
static bool StartsWithKeyword(const char* text, const char* keyword) {
  while (*keyword != 0 && char(*text & ~0x20) == *keyword) ++text, ++keyword;
  return *keyword == 0;
}

enum AutoOption { kNoOption, kAutoOption, kNoAutoOption };

// Which AUTO option the argument text holds. Only the word after the first '-' or '/' counts;
// `word` gets its start, or null when it is shorter than the shorter keyword.
static AutoOption FindAutoOption(char* arguments, char** word) {
  char* option = arguments;
  *word = nullptr;
  while (*option != 0 && *option != '-' && *option != '/') ++option;
  if (*option == 0) return kNoOption;
  ++option;   // only the first option character is ever considered
  if (TextLength(option) < 4) return kNoOption;
  *word = option;
  if (StartsWithKeyword(option, kNoAutoKeyword)) return kNoAutoOption;
  return StartsWithKeyword(option, kNoAutoKeyword + 2) ? kAutoOption : kNoOption;
}

bool AsksAutoUnzip(char* arguments) {
  char* word;
  AutoOption option = FindAutoOption(arguments, &word);
  // Temporary mode has no folder to ask: unattended whatever the command line says.
  if (Config.flags & SFX_TEMP_FOLDER) return true;
  if (option == kNoOption) return (Config.flags & SFX_AUTO_UNZIP) != 0;
  return option == kAutoOption;
}

void ParseCommandLine(ExtractRun* run, char* arguments) {
  char* option;
  AutoOption found = FindAutoOption(arguments, &option);
  if (option == nullptr) return;
  for (char* c = option; *c != 0 && *c != ' '; ++c) *c = char(*c & ~0x20);

  if (found == kNoAutoOption) Process.autoUnzip = false;
  if (found != kAutoOption) return;
  Process.autoUnzip = true;

  char* folder = option + 4;
  while (*folder == ' ') ++folder;
  if (*folder == 0) return;
  // A quoted folder ends at its closing quote.
  if (*folder == '"') {
    char* close = ++folder;
    while (*close != 0 && *close != '"') ++close;
    *close = 0;
  }
  SetUnzipFolderExpanded(run, folder);
}
