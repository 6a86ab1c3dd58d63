// Programs on the host. Linux cannot run the Windows program an image names, so nothing is
// started: unsfx shows the command instead, and a test scripts what a start would give and
// reads back what was asked for.
#include <stdlib.h>
#include "platform/host/host_script.h"
#include "platform/platform.h"

namespace {
bool programStarts;
unsigned programExitCode;
std::vector<HostProgramRun> programRuns;
}  // namespace

void HostScriptProgram(bool starts, unsigned exitCode) {
  programStarts = starts;
  programExitCode = exitCode;
}

std::vector<HostProgramRun> HostTakeProgramRuns() {
  std::vector<HostProgramRun> runs;
  runs.swap(programRuns);
  return runs;
}

bool SysRunProgram(const char* commandLine, const char* folder, bool waitForAll,
                   unsigned* exitCode) {
  programRuns.push_back(HostProgramRun{commandLine, folder, waitForAll});
  *exitCode = programExitCode;
  return programStarts;
}

void SysSetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }
