// The run's unzip-to folder: the functions that set it, whatever proposes the folder (the
// HeaderBlock, the command line, the dialog's field, the system, the Linux extractor's
// argument).
#pragma once
#include "extract/run.h"

// Sets the folder to `text` as it stands, cut to the folder's room: a '%' in a real folder's name
// is an ordinary character.
void SetUnzipFolder(ExtractRun* run, const char* text);
// Sets the folder to a text that may name environment variables (%TEMP%\App): the image's
// default folder and the AUTO folder. When a variable is not set or the result does not fit,
// the folder is the text as given, and the run remembers that for Unzip to refuse it.
void SetUnzipFolderExpanded(ExtractRun* run, const char* text);
// Takes the text of the dialog's folder field as the folder, as it stands; false, leaving the
// run as it was, when it cannot be used: a name that the double-byte code page makes
// ambiguous, or the unexpanded text the run proposed, unchanged.
bool TakeTypedFolder(ExtractRun* run, const char* text);
// The proposal the dialog shows: an empty folder becomes the default one, "." the folder that
// holds the self-extractor, which start-up made current.
void CompleteUnzipFolder(ExtractRun* run);
