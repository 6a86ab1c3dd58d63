// Installer mode: the program an image names, run once every entry is out, and the temporary
// folder it may be extracted into.
#pragma once
#include "extract/run.h"

// The dialog's Unzip extracted every entry (skipped ones included): the image's program, if
// it names one, is due for RunInstallerProgram. True when the dialog is to close by itself rather than show the count
// of files: the run is unattended, or a program is to run.
bool NoteCompleteRun();
// Temporary mode: a new folder of the process's own under the user's temporary folder becomes
// the run's folder; a failure to make one ends the program with its box.
void EnterTemporaryFolder(ExtractRun* run);
// After the dialog: when the program is due, runs it in
// the run's folder, made absolute, and waits for it and everything it started. An unattended
// run ends with the program's exit code; one that could not be started shows why and ends
// with kExitProgramNotStarted.
void RunInstallerProgram(const ExtractRun* run);
// Deletes the folder EnterTemporaryFolder made, if any, once the run's files are closed. When
// some of it has to stay, a run that would end with kExitDone ends with kExitFolderLeft.
void RemoveTemporaryFolder();
