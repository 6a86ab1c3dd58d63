// One extraction run as a value: what it reads from, where it writes, its options, its
// counters and the entry in hand. Every front end (the dialog, unsfx, the tests) owns one,
// prepares it once with PrepareRun and hands it to ExtractAll, which hands it down.
#pragma once
#include <stdint.h>
#include "base/image_format.h"
#include "base/sfx_config.h"
#include "base/state.h"
#include "decode/decode.h"
#include "platform/platform.h"

#pragma pack(push, 1)
// The 26 bytes that follow a local-header signature, read in one piece.
struct LocalHeader {
  uint16_t versionNeeded;
  uint16_t gpFlags;            // bit 0 encrypted, bit 3 data descriptor follows, bit 11 UTF-8 name
  uint16_t method;             // 0 stored, 8 Deflate
  uint16_t modTime;
  uint16_t modDate;
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
};
#pragma pack(pop)
static_assert(sizeof(LocalHeader) == 26, "a local header is 26 bytes after its signature");

enum ExtractLimits : unsigned {
  kMaxEntryName = kMaxStoredName,
  // A name on its way to the wide calls, or decoded to be checked: no more units than bytes.
  kWidePathUnits = kTargetPathChars + 1,
  kInputBufferSize = 2068,
  kStageBufferSize = 2068,
};

// The five record signatures, assembled when a run is prepared so that the stub's bytes hold
// none.
enum SignatureId { SIG_MARKER, SIG_TEMP_MARKER, SIG_END, SIG_CENTRAL, SIG_LOCAL, kSignatureCount };

// Output stage: every decoded byte leaves through it, 2048 at a time.
struct OutputStage {
  unsigned char* buffer;       // kStageBufferSize bytes, 2048 used
  int32_t count;
  uint32_t runningCrc;         // of the entry's bytes written so far (decode.h)
};

// The small fields the walk touches for every piece come first: on i386 they are reached at
// one-byte offsets from the run's pointer. The big arrays come last.
struct ExtractRun {
  FileHandle archiveFile;
  FileHandle outputFile;
  // The entry's data bytes not yet read from the archive: its compressed size, counted down
  // as the encryption header and each refill read them.
  uint32_t dataLeft;
  uint32_t bytesDone;          // whole 2048-byte pieces written, for the meter
  uint32_t lastMark;           // bytesDone at the last meter refresh
  int32_t filesDone;
  int16_t currentDisk;         // of a spanned set; set by every SelectDisk before it is read
  bool spanned;
  bool spannedExe;             // the set's disks are named .EXE rather than .ZIP
  bool encrypted;              // the current entry is
  bool hasDescriptor;          // the current entry is followed by a data descriptor
  bool overwrite;              // replace existing files without asking
  bool running;
  bool utf8Name;               // the current entry's name is stored as UTF-8 (general-purpose bit 11)
  // The folder is a text whose environment variables could not be expanded, kept as given:
  // Unzip refuses it until the user changes it.
  bool folderUnexpanded;
  // The drive letter a folder of this run was found or made on, 0 before the first: its
  // drive needs no further check (a check is a round trip to a system service).
  char provenDrive;
  char* password;              // the confirmed password, null until there is one
  InflateState* decoder;
  unsigned char* input;        // kInputBufferSize bytes: the current entry's data on its way
  OutputStage stage;
  ZipKeys keys;                // an encrypted entry's, from its password check to its end
  // The names and paths, allocated with the run: kTargetPathChars + 1 chars each, and
  // kWidePathUnits. The stored name becomes the core's text (platform.h) before it is joined.
  char* storedName;            // the current entry's name as the archive has it
  char* targetPath;            // where the entry goes; the name every message shows
  char* folderPath;            // the folder walk's copy of targetPath
  uint16_t* widePath;          // a UTF-8 name decoded, to be checked or spelled in ANSI
  LocalHeader header;
  unsigned char signatures[kSignatureCount][4];
  char folder[kFolderTextSize];             // the unzip-to folder, "" for the current one
};

// Readies a zeroed run: the signatures, the CRC table and the decoder's and the stages'
// memory; false when memory ran out. ReleaseRun gives back the memory and closes the files;
// after it the decoder is null, and the run's other pointers are not to be followed.
bool PrepareRun(ExtractRun* run);
void ReleaseRun(ExtractRun* run);
