// The extraction run: its process-wide state, the local header as read, and the output stage.
#pragma once
#include <stdint.h>
#include "decode/decode.h"
#include "platform/platform.h"

#pragma pack(push, 1)
// The 26 bytes that follow a local-header signature, read in one piece.
struct LocalHeader {
  uint16_t versionNeeded;
  uint16_t gpFlags;            // bit 0 encrypted, bit 3 data descriptor follows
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
  kMaxEntryName = 200,
  kTargetPathChars = 461,      // folder (260) + separator + name (200)
};

struct ExtractContext {
  FileHandle ArchiveFile;
  FileHandle OutputFile;
  LocalHeader CurrentHeader;
  bool HasDescriptor;
  // The entry's data bytes not yet read from the archive: its compressed size, counted down
  // as the encryption header and each refill read them.
  uint32_t DataLeft;
  ZipKeys Keys;                // an encrypted entry's, from its password check to its end
  char EntryName[kTargetPathChars + 1];
  char DisplayName[kTargetPathChars + 1];
  int32_t FilesDone;
  uint32_t BytesDone;
  uint32_t LastMark;
  bool Spanned;
  bool SpannedExe;
  int16_t CurrentDisk;
  bool ExtractionRunning;
  // The drive letter a folder of this run was found or made on, 0 before the first: its
  // drive needs no further check (a check is a round trip to a system service).
  char ProvenDrive;
};
extern ExtractContext Context;

// The five record signatures, assembled at start-up so that the stub's bytes hold none.
enum SignatureId { SIG_MARKER, SIG_TEMP_MARKER, SIG_END, SIG_CENTRAL, SIG_LOCAL, kSignatureCount };
extern unsigned char Signatures[kSignatureCount][4];
void AssembleSignatures();

// Output stage: every decoded byte leaves through it, 2048 at a time.
struct OutputStage {
  unsigned char* StageBuffer;  // kStageBufferSize bytes, 2048 used
  int32_t StageCount;
  uint32_t RunningCrc;         // of the entry's bytes written so far (decode.h)
};
extern OutputStage Stage;
const int kStagePiece = 2048;

// The run.
int ExtractAll();              // 0 done, 1 cancelled at an overwrite question, 2 abandoned
void WalkArchive();
void ExtractEntry();
void ReadCentralHeader();
void ReadEndRecord();
void ReadEntryName(unsigned length);

// Target paths and folders.
void MakeTargetPath();
bool CreateFolders();
bool ConfirmOverwrite();
bool DriveIsValid(const char* path);
bool PathExists(const char* path);
void AppendSeparator(char* text, unsigned size);
char* BaseName(char* text);
const char* BaseName(const char* text);

// Input: the current entry's data as a ByteSource (decode.h), refilled from the archive into
// InputBuffer (kInputBufferSize bytes, allocated at start-up).
extern unsigned char* InputBuffer;
const unsigned kInputPiece = 2048;
void StartEntryInput(ByteSource* input);   // empty, to be refilled by FillInput
uint32_t FillInput(ByteSource* input);     // the next piece, decrypted; 0 at the entry's end
bool CheckPassword();          // reads and checks an encrypted entry's header

// Output.
void DecodeEntry();
void CreateOutputFile();
// The decoder's flush; `stage` is the OutputStage.
bool StageOutput(void* stage, const unsigned char* bytes, unsigned count);
void SetEntryTime();
unsigned Percentage(uint32_t done, uint32_t total);  // 0 when total is 0

// Disks of a spanned set.
int16_t ReadVolumeNumber(const char* root);
void SelectDisk(int16_t wanted, bool exeNaming);
void SkipOnDisks(uint32_t count);      // a forward skip that may go on on the next disks
