// Start-up: from a bare process to the main dialog, and the steps of it that the Linux
// extractor and the tests take too.
#pragma once

int SfxMain(void* instance, void* previous, char* arguments, int show);
// Allocates the settings texts' buffers and makes the self-extractor's checks of itself, in
// order, each ending start-up with its box: the image and its record (SelfPath names it), the
// entry point, -info in `arguments`, the system's version, a finished image. True to go on;
// false when start-up ended, with ExitCode as it was, or `declined` after the information box.
bool StartUp(const char* arguments, int declined);
// The unattended choice that ParseCommandLine will make, made early without changing the text:
// the command line's AUTO or NOAUTO, otherwise SFX_AUTO_UNZIP.
bool AsksAutoUnzip(char* arguments);
void ParseCommandLine(char* arguments);
char* SplitCommandLine(char* commandLine);   // the argument text after the program name
void InitImage();
bool CheckEntryPoint();
void ReleaseExtractBuffers();
