/*
 * Runs shell commands for tests with their output caught in files and tells whether a tool is on
 * the path. It also builds a small Windows program once per run with the cross compiler and stamps
 * it with stamp_entry.
 */
#include "tests/unit/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

Outcome RunShell(const std::string& command, const TempFolder& scratch) {
  const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  // The parentheses make the redirections apply to the whole command, including every part joined
  // by &&.
  const int status = std::system(("(" + command + ") >'" + out + "' 2>'" + err + "'").c_str());
  // A command ended by a signal gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

const std::string& StandInStubPath() {
  static TempFolder folder;
  static const std::string path = [] {
    if (!HaveTool("i686-w64-mingw32-gcc")) return std::string();
    WriteFileBytes(folder / "stub.c",
                   "#include <windows.h>\n"
                   "__attribute__((used)) volatile unsigned char Record[60] =\n"
                   "    {'K','V','Q',1,'s','f','x',2, [44] = 8};\n"
                   "int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) "
                   "{ return Record[0]; }\n");
    const std::string exe = folder / "stub.exe";
    // stamp_entry runs only when the compiler succeeds; a failure of either fails the test and
    // gives an empty path.
    const Outcome built = RunShell("i686-w64-mingw32-gcc -Os -s -mwindows -o '" + exe + "' '" +
                                       (folder / "stub.c") + "' && '" BIN_DIR "/stamp_entry' '" +
                                       exe + "'",
                                   folder);
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return built.exitCode == 0 ? exe : std::string();
  }();
  return path;
}
