// The program of the --run command, which the stub starts once the archive is extracted
// (RunCommandProblem in entry_rules.h). The stub splits the command as here: blanks skipped,
// then a word up to the next blank, or up to the closing quote after an opening one.
#include <unordered_set>

#include "tools/mksfx/zip/entry_rules.h"
#include "tools/mksfx/zip/windows_case.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

using sfxtools::CodePage;
using sfxtools::ReadableName;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string ProgramOf(const std::string& command) {
  size_t at = command.find_first_not_of(' ');
  if (at == std::string::npos) return "";
  char end = ' ';
  if (command[at] == '"') end = command[at++];
  if (command.compare(at, 2, "./") == 0 || command.compare(at, 2, ".\\") == 0) at += 2;
  return command.substr(at, command.find(end, at) - at);
}

bool HasUpwardFolder(const std::string& program) {
  for (size_t start = 0; start <= program.size();) {
    size_t end = start;
    while (end < program.size() && !IsSeparator(program[end])) ++end;
    if (program.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// The name the system looks for: ".exe" added when the last part has no '.'.
std::string WithAssumedExtension(const std::string& program) {
  size_t last = program.size();
  while (last > 0 && !IsSeparator(program[last - 1])) --last;
  return program.find('.', last) == std::string::npos ? program + ".exe" : program;
}

}  // namespace

std::string RunCommandProblem(const std::string& command, const std::vector<EntryName>& names,
                              const CodePage* page) {
  const std::string program = ProgramOf(command);
  const std::string shown = "its program '" + ReadableName(program, page) + "'";
  if (program.empty()) return "it names no program";
  if (program.find(':') != std::string::npos)
    return shown + " names a drive, outside the extracted folder";
  if (IsSeparator(program[0]))
    return shown + " starts with a separator, outside the extracted folder";
  if (HasUpwardFolder(program)) return shown + " leads out of the extracted folder ('..')";
  const bool bare = program[0] != '.' && program.find_first_of("/\\") == std::string::npos;
  if (bare) return "";
  std::unordered_set<std::u32string> files;
  for (const EntryName& entry : names)
    if (!entry.name.empty() && !IsSeparator(entry.name.back()))
      files.insert(WindowsComparedForm(entry.name, (entry.flags & kFlagUtf8) != 0, page));
  if (files.count(WindowsComparedForm(WithAssumedExtension(program), false, page)) != 0) return "";
  return shown +
         " is not in the archive; a program named with a folder or a leading '.' is "
         "taken only from the extracted folder";
}

}  // namespace mksfx
