#pragma once
// How often start-up reached the main dialog on the host, for tests of the start-up order.
extern int HostMainDialogRuns;
