// Running the project's command-line tools from a test, as a user runs them from a shell.
#pragma once
#include <string>

#include "tests/unit/image_fixture.h"

struct Outcome {
  int exitCode;   // -1 when the command did not end by itself
  std::string out;
  std::string err;
};

// Runs `command` through the shell, its output caught in files of `scratch`.
Outcome RunShell(const std::string& command, const TempFolder& scratch);

bool HaveTool(const std::string& tool);

// A stand-in stub for the builder: a small 32-bit GUI program holding a fresh configuration
// record, stamped as the build stamps the real one. Built once per run; empty when the cross
// compiler is missing.
const std::string& StandInStubPath();
