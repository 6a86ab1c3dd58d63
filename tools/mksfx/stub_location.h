// Where mksfx finds a stub when --stub does not name one.
#pragma once
#include <filesystem>
#include <string>

namespace mksfx {

// The stub `name` beside the running mksfx (a build tree: build/bin), else in the package's own
// folder of an installed mksfx, found from mksfx's folder so that a relocated install works too.
// Throws Failure, naming both places, when neither holds it.
std::filesystem::path DefaultStubPath(const std::string& name, const char* argv0);

}  // namespace mksfx
