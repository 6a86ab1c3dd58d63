// A test's drives are the host's own drive letters, set from the script.
#include <stdlib.h>
#include "platform/host/drive_letters.h"
#include "tests/host_machine/host_script.h"

void HostMapDrive(char letter, const std::string& folder, unsigned type) { HostSetDrive(letter, folder, type); }

void HostSetVolumeLabel(char letter, const char* label) {
  if (!HostSetDriveLabel(letter, label)) abort();   // a test labels only drives it has mapped
}
