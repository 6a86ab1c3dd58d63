/*
 * Makes the unpack folder and opens it, checks that its resolved path fits the run's folder
 * buffer, and hands both the path and the descriptor to the host platform as the run's root.
 */
#include "tools/unsfx/target_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/unzip_folder.h"
#include "base/state.h"
#include "base/text.h"
#include "platform/host/target_root.h"

bool OpenTarget(ExtractRun* run, const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // O_DIRECTORY makes the open fail when the path is not a folder, and O_CLOEXEC keeps the
  // descriptor from passing into programs started later.
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (error || descriptor < 0) {
    fprintf(stderr, "unsfx: cannot make or open the folder '%s': %s\n", folder.c_str(),
            error ? error.message().c_str() : strerror(errno));
    if (descriptor >= 0) close(descriptor);
    return false;
  }
  // realpath resolves links and relative parts. When it fails, the path is used as given.
  char* absolute = realpath(folder.c_str(), nullptr);
  const std::string path = absolute != nullptr ? absolute : folder;
  free(absolute);
  if (path.size() >= sizeof run->folder) {
    fprintf(stderr, "unsfx: the folder path is longer than %zu characters: %s\n",
            sizeof run->folder - 1, path.c_str());
    close(descriptor);
    return false;
  }
  // A Linux path is taken as it stands: a '%' in it names no variable.
  SetUnzipFolder(run, path.c_str());
  HostSetRoot(run->folder, descriptor);
  return true;
}
