// How the host's own calls reach a path of the core: the folder of its drive letter in place of
// the letter (drive_letters.h), each '\' as '/'.
#pragma once
#include <string>

// The host path for a path of the core; false for a drive letter that is not set.
bool HostPath(const char* path, std::string* hostPath);
