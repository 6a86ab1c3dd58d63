// The extraction run's steps, each given the run (run.h) it works for.
#pragma once
#include <stdint.h>
#include "decode/decode.h"
#include "extract/run.h"
#include "platform/platform.h"

const int kStagePiece = 2048;
const unsigned kInputPiece = 2048;

// The run: counters reset, the archive walked from its first record; 0 done, 1 cancelled at an
// overwrite question, 2 abandoned.
int ExtractAll(ExtractRun* run);
void WalkArchive(ExtractRun* run);
void ExtractEntry(ExtractRun* run);
void ReadCentralHeader(ExtractRun* run);
void ReadEndRecord(ExtractRun* run);
void ReadEntryName(ExtractRun* run, unsigned length);

// Target paths and folders.
void MakeTargetPath(ExtractRun* run);   // storedName under folder, into targetPath
void CreateFolders(ExtractRun* run);    // along targetPath
bool ConfirmOverwrite(ExtractRun* run);
bool DriveIsValid(ExtractRun* run, const char* path);
void AppendSeparator(char* text, unsigned size);
char* BaseName(char* text);
const char* BaseName(const char* text);

// Input: the current entry's data as a ByteSource (decode.h), refilled from the archive into
// the run's input buffer.
void StartEntryInput(ExtractRun* run, ByteSource* input);   // empty, to be refilled by FillInput
uint32_t FillInput(ByteSource* input);     // the next piece, decrypted; 0 at the entry's end
bool CheckPassword(ExtractRun* run);       // reads and checks an encrypted entry's header

// Output.
void DecodeEntry(ExtractRun* run);
void CreateOutputFile(ExtractRun* run);
// The decoder's flush; `sink` is the run.
bool StageOutput(void* sink, const unsigned char* bytes, unsigned count);
void SetEntryTime(ExtractRun* run);
unsigned Percentage(uint32_t done, uint32_t total);  // 0 when total is 0

// Disks of a spanned set.
int16_t ReadVolumeNumber(const char* root);
void SelectDisk(ExtractRun* run, int16_t wanted, bool exeNaming);
void SkipOnDisks(ExtractRun* run, uint32_t count);   // a forward skip that may go on on the next disks
