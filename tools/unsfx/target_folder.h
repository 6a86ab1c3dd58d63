// The folder unsfx unpacks into: made when missing, opened once, and given to the host platform
// as the root of every path the run forms, so that each item is created in place, under its
// UTF-8 name, and never outside the folder or through a link already in it.
#pragma once
#include <string>

#include "extract/run.h"

// Sets the run's unzip-to folder and the root; false, with the reason on stderr, when the
// folder cannot be made or opened or its path is too long for the stub's buffers.
bool OpenTarget(ExtractRun* run, const std::string& folder);
