// Failure reporting. A failing operation shows its box and unwinds to the innermost guarded run.
#pragma once
#include "platform/abort_point.h"

// Unwind codes: 1 the user cancelled at an overwrite question, 2 everything else.
enum UnwindCodes { kUnwindCancel = 1, kUnwindAbort = 2 };

// Why a read of the archive failed, shown after the read-error message as " <code>". The
// numbers are what the user has always seen, so they stay as they are.
enum ReadFailureCode {
  kReadEntryName = 1,            // a local or central header's name
  kReadEntryData = 2,            // an entry's data, or its continuation on the next disk
  kReadLocalHeaderNextDisk = 3,  // a local header continued on the next disk
  kReadLocalHeader = 4,
  kReadCentralHeader = 6,
  kReadEndRecord = 7,
  kReadSignatureNextDisk = 8,    // a record signature continued on the next disk
  kReadSignature = 9,
  kReadEncryptionHeader = 14,
};

// The reporting operations. Every box bears the caption "Tarnix Self-Extractor" and is owned
// by Process.mainWindow (null before the main dialog exists).
[[noreturn]] void FatalMessage(const char* text);  // error box, then unwind with code 2
[[noreturn]] void HeaderCorrupt();
// Message 36 with the self-extractor's path, then " <code>".
[[noreturn]] void ReadFailure(ReadFailureCode code);
[[noreturn]] void SilentAbort();
bool AskOkCancel(const char* text, bool warning);
// Any other box: the caption and the owner as above; the answer.
int ShowMessageBox(const char* text, unsigned style);

// Message `message` with its one %s filled in from `text`, in Process.messageBuffer; returns it.
const char* ComposeMessage(int message, const char* text);
// The composed message as fatal.
[[noreturn]] void FatalFormat(int message, const char* text);
// Message `message` as fatal.
[[noreturn]] void FatalError(int message);

extern const char kSfxCaption[];        // "Tarnix Self-Extractor"
extern const char kHeaderCorruptText[];
