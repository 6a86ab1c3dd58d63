// One entry's data into one file: every decoded byte leaves through the stage, 2048 at a time,
// summed into the CRC just before it is written.
#include "app/abort.h"
#include "app/sfx.h"
#include "app/text.h"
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

void CheckWrite(long written) {
  if (written == kIoError || written != Stage.StageCount) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  if (PollAbort()) SilentAbort();
}

static void WriteStage() {
  CrcUpdate(Stage.StageBuffer, unsigned(Stage.StageCount));
  CheckWrite(SysWrite(Context.OutputFile, Stage.StageBuffer, unsigned(Stage.StageCount)));
}

void FlushOutput() {
  if (Stage.MemoryMode) {
    Stage.StageCount = 0;   // OutPtr runs on through the caller's block
    return;
  }
  Context.BytesDone += uint32_t(Stage.StageCount);
  // Measured as a distance, so the refreshes stay 64 KB apart when the count wraps.
  if (Context.BytesDone - Context.LastMark >= kMeterStep) {
    Context.LastMark = Context.BytesDone;
    RefreshMeter(Percentage(Context.BytesDone, Config.totalSize));
  }
  WriteStage();
  Stage.OutPtr = Stage.StageBuffer;
  Stage.StageCount = 0;
}

// The stored copy takes whole runs of the input buffer (what NextByte would hand out one at a
// time, already decrypted by the refill) and moves them four bytes at a time.
static void CopyStored() {
  for (;;) {
    if (Input.available == 0 && FillInput() == 0) return;
    uint32_t room = uint32_t(kStagePiece - Stage.StageCount);
    uint32_t count = Input.available < room ? Input.available : room;
    const unsigned char* from = Input.current;
    unsigned char* to = Stage.OutPtr;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
      uint32_t word;
      __builtin_memcpy(&word, from + i, 4);
      __builtin_memcpy(to + i, &word, 4);
    }
    for (; i < count; ++i) to[i] = from[i];
    Input.current = from + count;
    Input.available -= count;
    Stage.OutPtr = to + count;
    Stage.StageCount += int32_t(count);
    if (Stage.StageCount == kStagePiece) FlushOutput();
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
  Input.available = 0;   // the entry's first byte comes from a fresh read
  Stage.StageCount = 0;
  Stage.OutPtr = Stage.StageBuffer;
  CreateOutputFile();
  if (Context.CurrentHeader.compressedSize > 0) {
    uint16_t method = Context.CurrentHeader.method;
    if (method != 0 && method != 8) FatalError(MSG_BAD_METHOD);
    ShowCurrentFile();
    // A damaged Deflate stream shows up in the CRC comparison below. Bytes left after the
    // stream, within the entry's compressed size, are read and dropped, so that the walk goes
    // on just after the entry's data, on whichever disk that is.
    if (method == 0) {
      CopyStored();
    } else {
      Inflate();
      while (FillInput() != 0) {
      }
    }
  }
  ++Context.FilesDone;
  if (Stage.StageCount > 0) WriteStage();   // the final piece is not counted for the meter
  if (!SysCommitFile(Context.OutputFile)) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  SetEntryTime();
  SysClose(Context.OutputFile);
  Context.OutputFile = 0;
  uint32_t computed = ~RunningCrc;
  if (computed != Context.CurrentHeader.crc32) ReportBadCrc(computed);
}
