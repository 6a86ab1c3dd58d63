// Programs as a test scripts them: nothing is started; each run asked for is recorded, and
// answered as scripted.
#include "platform/platform.h"
#include "tests/host_machine/host_script.h"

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
