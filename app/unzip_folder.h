// The run's unzip-to folder: the one function that sets it, whatever proposes the folder (the
// HeaderBlock, the command line, the dialog's field, the Linux extractor's argument).
#pragma once
#include "extract/run.h"

// Sets the folder to `text` up to its first `end` character (the quote that closes a quoted
// folder; NUL for the whole text), cut to 260 characters, with its environment variables
// (%TEMP%\App) expanded. False when they cannot be: a variable is not set, or the result does
// not fit; the folder is then the text as given, which the dialog's Unzip refuses.
bool SetUnzipFolder(ExtractRun* run, const char* text, char end = 0);
// The proposal the dialog shows: an empty folder becomes the default one, "." the folder that
// holds the self-extractor, which start-up made current.
void CompleteUnzipFolder(ExtractRun* run);
