// The host has no dialog: start-up's and the run's calls into the user interface are recorded,
// and the abort poll answers as scripted.
#include "app/host_interface.h"
#include "app/sfx.h"
#include "extract/extract.h"

namespace {

long polls;
long abortAtPoll;   // 0: never
std::vector<unsigned> meterRefreshes;
std::vector<std::string> shownFiles;
bool waitCursorShown;

}  // namespace

int HostMainDialogRuns;
bool MeterShown;

void PrepareInterface(void*) {}
void RegisterMeterClass(void*) {}
void RunMainDialog(const void*) { ++HostMainDialogRuns; }
void ReleaseInterface() {}

bool PollAbort() {
  ++polls;
  return abortAtPoll != 0 && polls == abortAtPoll;
}

void ShowCurrentFile() { shownFiles.push_back(Context.DisplayName); }
void RefreshMeter(unsigned percent) { meterRefreshes.push_back(percent); }
void ShowWaitCursor(bool wait) { waitCursorShown = wait; }

void HostAbortAtPoll(long poll) { abortAtPoll = poll == 0 ? 0 : polls + poll; }
long HostPollCount() { return polls; }
const std::vector<unsigned>& HostMeterRefreshes() { return meterRefreshes; }
const std::vector<std::string>& HostShownFiles() { return shownFiles; }
bool HostWaitCursorShown() { return waitCursorShown; }

void HostResetScript() {
  HostResetMachine();
  polls = abortAtPoll = 0;
  meterRefreshes.clear();
  shownFiles.clear();
  waitCursorShown = false;
  MeterShown = false;
}
