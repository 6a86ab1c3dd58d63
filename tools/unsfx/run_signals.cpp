#include "tools/unsfx/run_signals.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t caught = 0;

void NoteInterruption(int signal) { caught = signal; }

}  // namespace

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void CatchInterruptions() {
  struct sigaction action = {};
  action.sa_handler = NoteInterruption;
  // Restarted, so that no read or write of the run fails for the signal's sake.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started us (SIGINT, for a job a script put in the
    // background) stays ignored.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int CaughtInterruption() { return caught; }

void EndAsInterrupted(int signal) {
  fflush(nullptr);   // the signal ends the process without putting down what stdio holds
  ::signal(signal, SIG_DFL);
  raise(signal);
  _Exit(128 + signal);   // only if the signal was blocked or ignored by whoever started us
}
