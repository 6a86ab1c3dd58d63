// The host's user interface: what a run shows and asks is recorded for tests (and unsfx), and
// the abort poll answers as a test scripts it. The machine's part of the script, message
// boxes and drives among it, is in platform/host/host_script.h.
#pragma once
#include <string>
#include <vector>
#include "platform/host/host_script.h"

// How often start-up reached the main dialog on the host, for tests of the start-up order.
extern int HostMainDialogRuns;

// PollAbort answers true at its `poll`-th call from now (once), false otherwise; 0: never.
void HostAbortAtPoll(long poll);
long HostPollCount();

// The user-interface hooks of a run, as recorded.
const std::vector<unsigned>& HostMeterRefreshes();   // each RefreshMeter percentage
const std::vector<std::string>& HostShownFiles();    // DisplayName at each ShowCurrentFile
bool HostWaitCursorShown();

// Back to the start: the machine as HostResetMachine leaves it, no records, no abort planned,
// MeterShown clear.
void HostResetScript();
