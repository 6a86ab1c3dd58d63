// unsfx's user interface: the terminal. Every box the stub would show goes to stderr as its
// caption and text, and is answered as an unattended user would answer it.
#pragma once
#include <string>

#include "extract/run.h"
#include "tools/unsfx/disk_set.h"

// What the answers and the texts depend on, set by main before the run.
struct TerminalSettings {
  bool overwrite = false;              // the answer to an overwrite question
  const DiskSet* disks = nullptr;      // questions for its disks are answered by inserting them
  const ExtractRun* run = nullptr;     // its folder and target path are shown in UTF-8
};
extern TerminalSettings Terminal;
