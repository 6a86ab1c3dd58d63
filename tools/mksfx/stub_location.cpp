/*
 * Looks for the named stub beside the running program, then in the install folder found from
 * there. It returns the first regular file found and throws, naming both paths, when there is
 * none.
 */
#include "tools/mksfx/stub_location.h"

#include "build_facts.h"
#include "tools/mksfx/support/file_io.h"

namespace fs = std::filesystem;

namespace mksfx {

fs::path DefaultStubPath(const std::string& name, const char* argv0) {
  const fs::path folder = ProgramFolder(argv0);
  const fs::path beside = folder / name;
  const fs::path installed = (folder / TARNIX_STUBS_FROM_PROGRAM / name).lexically_normal();
  for (const fs::path& candidate : {beside, installed}) {
    std::error_code error;
    // The error_code overload makes an unreadable candidate count as absent instead of throwing.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  throw Failure("no " + name + " beside mksfx ('" + beside.string() + "') nor where it is installed ('" +
                installed.string() + "'): build the stubs (make build) or name one with --stub FILE");
}

}  // namespace mksfx
