// The tests' user interface: what a run shows and asks is recorded, message boxes are answered
// from a queue that a test fills, and the abort poll answers as the test scripts it. The
// machine's part of a test's script (drives, a disk that fills up, the system's version) is in
// tests/host_machine/host_script.h.
//
// When the queue is empty a box gets its default button, the answer Enter would give: the
// first button (IDOK, IDYES, IDABORT), or the second or third with MB_DEFBUTTON2 or
// MB_DEFBUTTON3. Every box shown is recorded.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/host_machine/host_script.h"

struct HostBox {
  void* owner;
  std::string caption;
  std::string text;
  unsigned style;
  int answer;
};

// Puts an answer at the end of the queue. `onShow` runs while the box is up, before it is
// answered: a test swaps disks or changes files there, as a user would.
void HostQueueAnswer(int answer, std::function<void()> onShow = nullptr);
const std::vector<HostBox>& HostBoxes();

// How often start-up reached the main dialog, for tests of the start-up order.
extern int HostMainDialogRuns;
// What the stand-in main dialog does: nothing, as when it is closed before any run (at first),
// or one Unzip as the stub's dialog runs it: the extraction, then a complete run reported to
// the core.
void HostDialogUnzips(bool unzips);

// PollAbort answers true at its `poll`-th call from now (once), false otherwise; 0: never.
void HostAbortAtPoll(long poll);
long HostPollCount();

// The user-interface hooks of a run, as recorded.
// Each RefreshMeter percentage, and RefreshMeterBeforeQuestion's while the meter is shown.
const std::vector<unsigned>& HostMeterRefreshes();
const std::vector<std::string>& HostShownFiles();    // the name given to each ShowCurrentFile
bool HostWaitCursorShown();
void HostShowMeter(bool shown);   // as the dialog shows its meter; hidden after a reset

// Back to the start: the machine as HostResetMachine leaves it, no boxes queued or recorded,
// no records, no abort planned, the meter hidden.
void HostResetScript();
