// The application manifest: which rights the self-extractor asks for when it starts, and which
// Windows versions it declares it was made for.
#pragma once
#include <string>

namespace mksfx {

// asInvoker, or requireAdministrator with `admin`. Without a manifest, Windows takes a 32-bit
// program named like an installer (SETUP.EXE) for one and asks for administrator rights.
std::string MakeManifest(bool admin);

// The requested execution level a manifest holds, or "" when it names none.
std::string ExecutionLevel(const std::string& manifest);

}  // namespace mksfx
