// The unzip-to folder proposed when nothing names one, and the rules a folder name must pass.
// Portable: built into the stub and tested on the host.
#pragma once
#include "base/state.h"

// Room for a candidate folder: 260 characters in the core's text, and the terminator.
const unsigned kCandidateSize = kFolderTextSize;

// Fills `folder` (kFolderTextSize bytes) with TMP, TEMP or the Windows folder's TEMP
// subfolder, the first that counts; false, leaving `folder` untouched, when none does.
bool DefaultFolder(char* folder);
// True when a double-byte character of `text` has '/' or '\' as one of its bytes: such a
// name means something else to the file system than to the user. Null and "" are usable.
bool FolderNameUnusable(const char* text);
// Reads the environment variable `name` into `folder` (kCandidateSize bytes); true when it is
// set, not empty, fits and usable. The folder need not exist.
bool EnvironmentFolder(const char* name, char* folder);
// The Windows folder's TEMP subfolder in `folder` (kCandidateSize bytes), created if missing.
bool WindowsTempFolder(char* folder);
// Appends a separator and TEMP to the folder in `folder`; true when that folder exists now.
bool EnsureTempSubfolder(char* folder, unsigned size);
// Drops one trailing '\' unless it belongs to a root such as "C:\" or a doubled "\\".
void TrimTrailingSeparator(char* text);
