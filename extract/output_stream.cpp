// One entry's data into one file: every decoded byte leaves through the stage, 2048 at a time,
// summed into the CRC just before it is written.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "extract/extract.h"

OutputStage Stage;

static const uint32_t kMeterStep = 65536;   // counted bytes between meter refreshes

// The largest whole percentage p with p * total <= done * 100, found bit by bit: the products
// fit the 64-bit multiply the compiler inlines, and no 64-bit division helper is needed. Past
// the total the bar is full whatever the figure, so it stops at 100.
unsigned Percentage(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  if (done >= total) return 100;
  uint64_t scaled = uint64_t(done) * 100;
  unsigned percent = 0;
  for (unsigned step = 64; step != 0; step >>= 1) {
    if (uint64_t(percent + step) * total <= scaled) percent += step;
  }
  return percent;
}

// Sums and writes one piece where it lies; a short write is a full disk.
static void WritePiece(const unsigned char* bytes, unsigned count) {
  CrcUpdate(bytes, count);
  long written = SysWrite(Context.OutputFile, bytes, count);
  if (written == kIoError || written != long(count)) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  if (PollAbort()) SilentAbort();
}

// A whole piece counts for the meter; the last, shorter one of a file does not.
static void WriteWholePiece(const unsigned char* bytes) {
  Context.BytesDone += kStagePiece;
  // Measured as a distance, so the refreshes stay 64 KB apart when the count wraps.
  if (Context.BytesDone - Context.LastMark >= kMeterStep) {
    Context.LastMark = Context.BytesDone;
    RefreshMeter(Percentage(Context.BytesDone, Config.totalSize));
  }
  WritePiece(bytes, kStagePiece);
}

// Bytes gather in the stage until it holds a whole piece. A whole piece that arrives while the
// stage is empty needs no gathering: it is written from where it lies, in the same pieces.
bool StageOutput(const unsigned char* bytes, unsigned count) {
  while (count > 0) {
    unsigned piece = unsigned(kStagePiece - Stage.StageCount);
    if (piece > count) piece = count;
    if (piece == kStagePiece) {
      WriteWholePiece(bytes);
    } else {
      __builtin_memcpy(Stage.StageBuffer + Stage.StageCount, bytes, piece);
      Stage.StageCount += int32_t(piece);
      if (Stage.StageCount == kStagePiece) {
        WriteWholePiece(Stage.StageBuffer);
        Stage.StageCount = 0;
      }
    }
    bytes += piece;
    count -= piece;
  }
  return true;
}

// The stored copy stages whole runs of the input buffer, as the refill left them (decrypted).
static void CopyStored() {
  while (Input.available != 0 || FillInput() != 0) {
    StageOutput(Input.current, Input.available);
    Input.current += Input.available;
    Input.available = 0;
  }
}

void CreateOutputFile() {
  TextCopy(Context.DisplayName, Context.EntryName, sizeof Context.DisplayName);
  Context.OutputFile = SysCreateFile(Context.EntryName);
  if (Context.OutputFile == 0) FatalFormat(MSG_CANT_CREATE, Context.DisplayName);
}

// The fields of a DOS date and time, as bits of date << 16 | time, with the range each keeps.
struct DosField {
  uint8_t shift, mask, low, high;
};
static const DosField kDosFields[] = {
    {0, 0x1F, 0, 29},    // seconds / 2
    {5, 0x3F, 0, 59},    // minutes
    {11, 0x1F, 0, 23},   // hours
    {16, 0x1F, 1, 31},   // day; one the month lacks is left for the conversion to refuse
    {21, 0x0F, 1, 12},   // month; the year is used as stored
};

void SetEntryTime() {
  uint32_t stamp = uint32_t(Context.CurrentHeader.modDate) << 16 | Context.CurrentHeader.modTime;
  for (const DosField& field : kDosFields) {
    uint32_t value = (stamp >> field.shift) & field.mask;
    uint32_t kept = value < field.low ? field.low : value > field.high ? field.high : value;
    stamp = (stamp & ~(uint32_t(field.mask) << field.shift)) | kept << field.shift;
  }
  SysSetFileDosTime(Context.OutputFile, uint16_t(stamp >> 16), uint16_t(stamp));
}

static void ReportBadCrc(uint32_t computed) {
  FormatText(MessageBuffer, kMessageBufferSize, MessageText(MSG_BAD_CRC), Context.DisplayName,
             (unsigned long)computed, (unsigned long)Context.CurrentHeader.crc32);
  FatalMessage(MessageBuffer);
}

void DecodeEntry() {
  RunningCrc = 0xFFFFFFFF;
  StartEntryInput();
  Stage.StageCount = 0;
  CreateOutputFile();
  bool damaged = false;
  if (Context.DataLeft > 0) {
    uint16_t method = Context.CurrentHeader.method;
    if (method != 0 && method != 8) FatalError(MSG_BAD_METHOD);
    ShowCurrentFile();
    // A damaged Deflate stream is reported as the CRC comparison below reports a damaged
    // entry, once the file is complete. Bytes left after the stream, within the entry's
    // compressed size, are read and dropped, so that the walk goes on just after the entry's
    // data, on whichever disk that is.
    if (method == 0) {
      CopyStored();
    } else {
      damaged = Inflate(StageOutput) != kInflateOk;
      while (FillInput() != 0) {
      }
    }
  }
  ++Context.FilesDone;
  if (Stage.StageCount > 0) WritePiece(Stage.StageBuffer, unsigned(Stage.StageCount));
  if (!SysCommitFile(Context.OutputFile)) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  SetEntryTime();
  SysClose(Context.OutputFile);
  Context.OutputFile = 0;
  uint32_t computed = ~RunningCrc;
  if (damaged || computed != Context.CurrentHeader.crc32) ReportBadCrc(computed);
}
