// The run the core's tests work with, prepared as start-up prepares one, and the process-wide
// state start-up leaves: the settings buffers and the unpacked message table.
#pragma once
#include "extract/run.h"

extern ExtractRun TestRun;

// Prepares TestRun and the process-wide state once; later calls put back whatever a test released.
void PrepareCore();
