// Start-up: from a bare process to the main dialog, and the steps of it that the Linux
// extractor and the tests take too.
#pragma once
#include "extract/run.h"

int SfxMain(void* instance, void* previous, char* arguments, int show);
// Prepares `run` (zeroed) for the self-extractor's own archive and makes the self-extractor's
// checks of itself, in order, each ending start-up with its box: the image and its record
// (Process.selfPath names it), the entry point, -info in `arguments`, the system's version, a
// finished image. True to go on; false when start-up ended, with Process.exitCode as it was,
// or `declined` after the information box.
bool StartUp(ExtractRun* run, const char* arguments, ExitCodes declined);
// The unattended choice that ParseCommandLine will make, made early without changing the text:
// the command line's AUTO or NOAUTO, otherwise SFX_AUTO_UNZIP.
bool AsksAutoUnzip(char* arguments);
// Reads the AUTO or NOAUTO option and the AUTO folder; upper-cases the option word and ends a
// quoted folder at its closing quote, both in the argument text itself.
void ParseCommandLine(ExtractRun* run, char* arguments);
char* SplitCommandLine(char* commandLine);   // the argument text after the program name
// Prepares the run and opens the image as its archive; reads the HeaderBlock's settings.
void InitImage(ExtractRun* run);
bool CheckEntryPoint();
// Finds SfxConfig in an image held in memory by its magic; -1 when absent. The Linux
// extractor and the tests use it to load a built image's record.
long FindConfigRecord(const unsigned char* image, unsigned long size);
