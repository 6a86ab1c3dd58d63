// The checks a self-extractor makes of itself before it shows anything of its own, shared by
// the stub, the Linux extractor and the tests, so that all of them refuse the same images.
#include "app/startup.h"
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"

static bool HasInfoOption(const char* arguments) {
  for (const char* at = arguments; *at != 0; ++at) {
    const char* option = "-info";
    const char* c = at;
    while (*option != 0 && *c == *option) ++c, ++option;
    if (*option == 0) return true;
  }
  return false;
}

struct StartUpChecks {
  ExtractRun* run;
  const char* arguments;
  ExitCodes declined;
  bool passed;
};

static void CheckSelf(void* data) {
  StartUpChecks* checks = static_cast<StartUpChecks*>(data);
  // Known before the image's texts are read: they become the core's text.
  SysVersion version = SysGetVersion();
  Process.wideFiles = !version.win9xFamily;
  InitImage(checks->run);
  if (!CheckEntryPoint()) {
    ShowMessageBox(MessageText(MSG_DAMAGED), MB_OK | MB_ICONERROR);
    return;
  }
  if (HasInfoOption(checks->arguments)) {
    ShowMessageBox(Process.infoText, MB_OK);
    Process.exitCode = checks->declined;
    return;
  }
  if (version.win9xFamily && version.major < 4) {
    ShowMessageBox(MessageText(MSG_NEEDS_WIN95), MB_OK);
    return;
  }
  Process.win4OrLater = version.major >= 4;
  if (Config.complete == 0) {
    ShowMessageBox(MessageText(MSG_INCOMPLETE), MB_OK | MB_ICONERROR);
    return;
  }
  checks->run->overwrite = (Config.flags & SFX_OVERWRITE) != 0;
  checks->passed = true;
}

bool StartUp(ExtractRun* run, const char* arguments, ExitCodes declined) {
  StartUpChecks checks = {run, arguments, declined, false};
  RunGuarded(CheckSelf, &checks);
  return checks.passed;
}
