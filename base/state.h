// The state that start-up leaves behind for the whole process: the settings texts, the
// command-line flags and the shared buffers, over the configuration record (sfx_config.h).
#pragma once
#include <stdint.h>
#include "base/image_format.h"
#include "base/sfx_config.h"
#include "platform/platform.h"

// The core's texts are UTF-8 on Windows NT (platform.h), where a character of the ANSI code page
// or of a UTF-16 path takes up to three bytes: the buffers for them hold three bytes for each
// character the image or the system may give.
enum SfxLimits : unsigned {
  kUtf8Factor = 3,
  kFolderTextSize = kUtf8Factor * kFolderChars + 1,   // a folder of up to 260 characters
  // The longest target path: the longest folder, a separator, and the longest stored name
  // with every byte a character of three bytes.
  kTargetPathChars = kFolderTextSize + kUtf8Factor * kMaxStoredName,
  kMessageBufferSize = kTargetPathChars + 97,   // message 30 with the longest target path
};
extern SfxConfig Config;

// What start-up leaves for the whole process besides the run: the settings texts, the
// command-line flags and the buffer every composed message is formed in.
struct ProcessState {
  bool autoUnzip;              // unattended: the dialog unzips at once and closes
  bool win4OrLater;
  bool wideFiles;              // Windows NT: the core's texts are UTF-8 (platform.h)
  bool programDue;             // a run extracted every entry and the image names a program
  int exitCode;                // the process's exit code should it end now (ExitCodes)
  void* mainWindow;            // owner of every box once the main dialog exists
  // Uninitialised data, as the rest of this state: it takes no room in the file, and no call
  // makes it or gives it back.
  char openingMessage[kUtf8Factor * kOpeningMessageSize];   // "" when the HeaderBlock has none
  char caption[kUtf8Factor * kCaptionSize];
  char infoText[kUtf8Factor * kInfoTextSize];
  char messageBuffer[kMessageBufferSize];
  char selfPath[kFolderTextSize];
  char command[kUtf8Factor * kCommandSize];  // run after a complete run (SFX_RUN_PROGRAM), else ""
};
extern ProcessState Process;

// Whether the core's texts are UTF-8 (platform.h): on Windows NT, which a 64-bit build knows
// ahead.
inline bool CoreTextIsUtf8() { return kNtOnly || Process.wideFiles; }

// How the program ended, as its exit code: for scripts, which have no other signal. Only an
// unattended run (autoUnzip) reports; a person's run always ends with kExitDone. The Linux
// extractor uses the same values.
enum ExitCodes {
  kExitDone = 0,        // every entry extracted (skipped ones included)
  kExitAbandoned = 1,   // the run ended early (an error, the user's abort or Cancel), or never ran
  kExitRefused = 2,     // start-up refused the self-extractor: damaged, incomplete, wrong system
  kExitDeclined = 3,    // No or Cancel at the opening question, or -info instead of a run
  // Every entry extracted, but the installer's program could not be started. Once it has
  // started, its own exit code is reported instead of any of these.
  kExitProgramNotStarted = 4,
  // Everything else went well, but the temporary folder could not be removed completely: a
  // file in it was still held after several seconds of retries, and the folder is left.
  kExitFolderLeft = 5,
};
