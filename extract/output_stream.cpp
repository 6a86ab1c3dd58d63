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
static void WritePiece(OutputStage* stage, const unsigned char* bytes, unsigned count) {
  stage->RunningCrc = CrcUpdate(stage->RunningCrc, bytes, count);
  long written = SysWrite(Context.OutputFile, bytes, count);
  if (written == kIoError || written != long(count)) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  if (PollAbort()) SilentAbort();
}

// A whole piece counts for the meter; the last, shorter one of a file does not.
static void WriteWholePiece(OutputStage* stage, const unsigned char* bytes) {
  Context.BytesDone += kStagePiece;
  // Measured as a distance, so the refreshes stay 64 KB apart when the count wraps.
  if (Context.BytesDone - Context.LastMark >= kMeterStep) {
    Context.LastMark = Context.BytesDone;
    RefreshMeter(Percentage(Context.BytesDone, Config.totalSize));
  }
  WritePiece(stage, bytes, kStagePiece);
}

// Bytes gather in the stage until it holds a whole piece. A whole piece that arrives while the
// stage is empty needs no gathering: it is written from where it lies, in the same pieces.
bool StageOutput(void* sink, const unsigned char* bytes, unsigned count) {
  OutputStage* stage = static_cast<OutputStage*>(sink);
  while (count > 0) {
    unsigned piece = unsigned(kStagePiece - stage->StageCount);
    if (piece > count) piece = count;
    if (piece == kStagePiece) {
      WriteWholePiece(stage, bytes);
    } else {
      __builtin_memcpy(stage->StageBuffer + stage->StageCount, bytes, piece);
      stage->StageCount += int32_t(piece);
      if (stage->StageCount == kStagePiece) {
        WriteWholePiece(stage, stage->StageBuffer);
        stage->StageCount = 0;
      }
    }
    bytes += piece;
    count -= piece;
  }
  return true;
}

// The stored copy stages whole runs of the input buffer, as the refill left them (decrypted).
static void CopyStored(ByteSource* input) {
  while (input->available != 0 || FillInput(input) != 0) {
    StageOutput(&Stage, input->current, input->available);
    input->current += input->available;
    input->available = 0;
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
  // The entry's data is the decoder's input; the stored copy reads it as it stands.
  ByteSource* input = &Decoder->input;
  StartEntryInput(input);
  Stage.StageCount = 0;
  Stage.RunningCrc = 0xFFFFFFFF;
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
      CopyStored(input);
    } else {
      Decoder->flush = StageOutput;
      Decoder->sink = &Stage;
      damaged = Inflate(Decoder) != kInflateOk;
      while (FillInput(input) != 0) {
      }
    }
  }
  ++Context.FilesDone;
  if (Stage.StageCount > 0) WritePiece(&Stage, Stage.StageBuffer, unsigned(Stage.StageCount));
  if (!SysCommitFile(Context.OutputFile)) FatalFormat(MSG_WRITE_ERROR, Context.DisplayName);
  SetEntryTime();
  SysClose(Context.OutputFile);
  Context.OutputFile = 0;
  uint32_t computed = ~Stage.RunningCrc;
  if (damaged || computed != Context.CurrentHeader.crc32) ReportBadCrc(computed);
}
