// A test's drives are the host's own drive letters (drive_letters.h), set from the script.
#include <stdlib.h>
#include "platform/host/drive_letters.h"
#include "platform/host/host_script.h"

void HostMapDrive(char letter, const std::string& folder, unsigned type) { HostSetDrive(letter, folder, type); }

void HostSetVolumeLabel(char letter, const char* label) {
  if (!HostSetDriveLabel(letter, label)) abort();   // a test labels only drives it has mapped
}
