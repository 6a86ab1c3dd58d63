// The host has no dialog: start-up's calls into the user interface are recorded for tests.
#include "app/sfx.h"
#include "platform/host/host_interface.h"

int HostMainDialogRuns;

void PrepareInterface(void*) {}
void RegisterMeterClass(void*) {}
void RunMainDialog(const void*) { ++HostMainDialogRuns; }
void ReleaseInterface() {}
