// The scripted machine back to the start, for a test's script.
#include "platform/host/drive_letters.h"
#include "tests/host_machine/host_script.h"

void HostResetMachine() {
  HostClearDrives();
  HostLimitWrites(-1);
  HostFailAllocation(0);
  HostSetVersion(4, false);
  HostScriptProgram(false, 2);   // not started: the system's "file not found"
  HostTakeProgramRuns();
}
