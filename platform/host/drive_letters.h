// Drive letters on a host that has none. A front end gives a letter a folder, a type and a
// volume label; a path of the core that starts with that letter and a colon ("A:\SETUP.EXE")
// then names an item in that folder, and the letter answers SysDriveType and SysVolumeLabel as
// set. A letter that is not set has no root. unsfx puts each disk of a set in drive A: so.
#pragma once
#include <string>

// Drive `letter` (either case) is `folder` from now on, of `type` (what SysDriveType answers:
// 2 removable, 3 fixed), with a volume label that cannot be read, as in an empty drive.
void HostSetDrive(char letter, const std::string& folder, unsigned type);
// The volume label of a drive already set; null makes it unreadable. False when `letter` is
// not set.
bool HostSetDriveLabel(char letter, const char* label);
// No drive letters, as at the start.
void HostClearDrives();
