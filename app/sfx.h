// The state that start-up leaves behind for the whole process: the settings texts, the
// command-line flags and the message table, over the configuration record (sfx_config.h).
#pragma once
#include <stdint.h>
#include "app/sfx_config.h"
#include "platform/platform.h"

// The sizes of the stub's fixed buffers.
enum SfxLimits : unsigned {
  kMessageBufferSize = 558,      // message 30 with a 461-character path, and a NUL
  kInputBufferSize = 2068,
  kStageBufferSize = 2068,
  kMessageTableSize = 5619,      // the unpacked block, then two guard bytes
};

extern SfxConfig Config;

// Process-wide start-up state.
extern char SelfPath[kFolderChars + 1];
extern char UnzipToFolder[kFolderChars + 1];
extern char* OpeningMessage;     // null when the HeaderBlock has none
extern char* SfxCaption;         // kCaptionSize bytes
extern char* InfoText;           // kInfoTextSize bytes
extern char* MessageBuffer;      // kMessageBufferSize bytes
extern bool AutoUnzip;
extern int ExitCode;             // the process's exit code should it end now (ExitCodes)
extern bool OverwriteWithoutPrompt;
extern bool AskPassword;         // also: the current entry is encrypted, during a run
extern bool Win4OrLater;
extern void* MainWindow;         // owner of every box once the main dialog exists
extern char* StoredPassword;     // the confirmed password, null until then

// Message indexes in the MessageTable.
enum MessageId {
  MSG_INCOMPLETE = 0, MSG_INSERT_DISK = 1, MSG_BAD_DISK = 4, MSG_NO_PASSWORD = 5,
  MSG_WRONG_PASSWORD = 6, MSG_SETUP = 8, MSG_NEEDS_WIN95 = 10,
  MSG_ASK_ABORT = 11, MSG_ABORTED = 13, MSG_OVERWRITE = 16, MSG_NO_FOLDER = 17,
  MSG_FILES_DONE = 21, MSG_INTRO = 22, MSG_NO_MANAGER = 27, MSG_CANT_CREATE = 28,
  MSG_BAD_METHOD = 29, MSG_BAD_CRC = 30, MSG_BAD_HEADER = 31, MSG_CANT_CREATE_FOLDER = 32,
  MSG_UNZIPPING = 34, MSG_WRITE_ERROR = 35, MSG_READ_ERROR = 36, MSG_IO_ERROR = 37,
  MSG_HELP = 38, MSG_DAMAGED = 39, MSG_ABOUT = 43, MSG_BAD_DRIVE = 45, MSG_BROWSE_TITLE = 48,
  MSG_TEMP = 49, MSG_NAME_TOO_LONG = 50, MSG_THIS_FILE = 51, MSG_MAIN_TEMPLATE = 52,
};
const int kMessageCount = 53;

// The packed resources, generated at build time. Start-up finds the texts' offsets itself;
// the packer's table of them stays for the tests to compare.
extern const unsigned char PackedResources[];
extern const unsigned PackedResourcesSize;
extern const int32_t MessageOffsets[kMessageCount];
extern const unsigned char PasswordTemplate[];
extern const unsigned PasswordTemplateSize;

void UnpackResources();
const char* MessageText(int index);
extern char* MessageTable;

// How the program ended, as its exit code: for scripts, which have no other signal. Only an
// unattended run (AutoUnzip) reports; a person's run always ends with kExitDone. The Linux
// extractor uses the same values.
enum ExitCodes {
  kExitDone = 0,        // every entry extracted (skipped ones included)
  kExitAbandoned = 1,   // the run ended early (an error, the user's abort or Cancel), or never ran
  kExitRefused = 2,     // start-up refused the self-extractor: damaged, incomplete, wrong system
  kExitDeclined = 3,    // No or Cancel at the opening question, or -info instead of a run
};

// Start-up.
int SfxMain(void* instance, void* previous, char* arguments, int show);
// The unattended choice that ParseCommandLine will make, made early without changing the text:
// the command line's AUTO or NOAUTO, otherwise SFX_AUTO_UNZIP.
bool AsksAutoUnzip(char* arguments);
void ParseCommandLine(char* arguments);
char* SplitCommandLine(char* commandLine);   // the argument text after the program name
void InitImage();
bool CheckEntryPoint();
void ReleaseExtractBuffers();
// What start-up needs of the user interface: ui/ on Windows, platform/host on Linux.
void PrepareInterface(void* instance);   // dialog font, cursors, shell functions
void RegisterMeterClass(void* instance);
void RunMainDialog(const void* dialogTemplate);  // modal, from an aligned 1024-byte copy
void ReleaseInterface();
