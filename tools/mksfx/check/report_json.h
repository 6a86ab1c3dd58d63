// mksfx --check --json: the facts --check finds, as one JSON document for scripts. The same
// report as PrintReport, written for a parser rather than a reader (docs/mksfx.md lists the
// fields).
#pragma once
#include <ostream>
#include <string>

#include "tools/mksfx/check/image_check.h"

namespace mksfx {

// `path` is the file or folder checked, as given.
void PrintReportJson(std::ostream& out, const ImageReport& report, const std::string& path);

}  // namespace mksfx
