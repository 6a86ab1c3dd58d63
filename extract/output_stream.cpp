// One entry's data into one file: every decoded byte leaves through the stage, 2048 at a time,
// summed into the CRC just before it is written.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "extract/extract.h"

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
static void WritePiece(ExtractRun* run, const unsigned char* bytes, unsigned count) {
  run->stage.runningCrc = CrcUpdate(run->stage.runningCrc, bytes, count);
  long written = SysWrite(run->outputFile, bytes, count);
  if (written == kIoError || written != long(count)) FatalFormat(MSG_WRITE_ERROR, run->targetPath);
  if (PollAbort()) SilentAbort();
}

// A whole piece counts for the meter; the last, shorter one of a file does not.
static void WriteWholePiece(ExtractRun* run, const unsigned char* bytes) {
  run->bytesDone += kStagePiece;
  // Measured as a distance, so the refreshes stay 64 KB apart when the count wraps.
  if (run->bytesDone - run->lastMark >= kMeterStep) {
    run->lastMark = run->bytesDone;
    RefreshMeter(Percentage(run->bytesDone, Config.totalSize));
  }
  WritePiece(run, bytes, kStagePiece);
}

// Bytes gather in the stage until it holds a whole piece. A whole piece that arrives while the
// stage is empty needs no gathering: it is written from where it lies, in the same pieces.
bool StageOutput(void* sink, const unsigned char* bytes, unsigned count) {
  ExtractRun* run = static_cast<ExtractRun*>(sink);
  OutputStage* stage = &run->stage;
  while (count > 0) {
    unsigned piece = unsigned(kStagePiece - stage->count);
    if (piece > count) piece = count;
    if (piece == kStagePiece) {
      WriteWholePiece(run, bytes);
    } else {
      __builtin_memcpy(stage->buffer + stage->count, bytes, piece);
      stage->count += int32_t(piece);
      if (stage->count == kStagePiece) {
        WriteWholePiece(run, stage->buffer);
        stage->count = 0;
      }
    }
    bytes += piece;
    count -= piece;
  }
  return true;
}

// The stored copy stages whole runs of the input buffer, as the refill left them (decrypted).
static void CopyStored(ExtractRun* run, ByteSource* input) {
  while (input->available != 0 || FillInput(input) != 0) {
    StageOutput(run, input->current, input->available);
    input->current += input->available;
    input->available = 0;
  }
}

void CreateOutputFile(ExtractRun* run) {
  run->outputFile = SysCreateFile(run->targetPath);
  if (run->outputFile == 0) FatalFormat(MSG_CANT_CREATE, run->targetPath);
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

void SetEntryTime(ExtractRun* run) {
  uint32_t stamp = uint32_t(run->header.modDate) << 16 | run->header.modTime;
  for (const DosField& field : kDosFields) {
    uint32_t value = (stamp >> field.shift) & field.mask;
    uint32_t kept = value < field.low ? field.low : value > field.high ? field.high : value;
    stamp = (stamp & ~(uint32_t(field.mask) << field.shift)) | kept << field.shift;
  }
  SysSetFileDosTime(run->outputFile, uint16_t(stamp >> 16), uint16_t(stamp));
}

static void ReportBadCrc(ExtractRun* run, uint32_t computed) {
  FormatText(Process.messageBuffer, kMessageBufferSize, MessageText(MSG_BAD_CRC), run->targetPath,
             (unsigned long)computed, (unsigned long)run->header.crc32);
  ShowMessageBox(Process.messageBuffer, MB_OK | MB_ICONERROR);
  SilentAbort();
}

void DecodeEntry(ExtractRun* run) {
  // The entry's data is the decoder's input; the stored copy reads it as it stands.
  InflateState* decoder = run->decoder;
  ByteSource* input = &decoder->input;
  StartEntryInput(run, input);
  run->stage.count = 0;
  run->stage.runningCrc = 0xFFFFFFFF;
  CreateOutputFile(run);
  bool damaged = false;
  if (run->dataLeft > 0) {
    uint16_t method = run->header.method;
    if (method != 0 && method != 8) FatalError(MSG_BAD_METHOD);
    ShowCurrentFile(run->targetPath);
    // A damaged Deflate stream is reported as the CRC comparison below reports a damaged
    // entry, once the file is complete. Bytes left after the stream, within the entry's
    // compressed size, are read and dropped, so that the walk goes on just after the entry's
    // data, on whichever disk that is.
    if (method == 0) {
      CopyStored(run, input);
    } else {
      decoder->flush = StageOutput;
      decoder->sink = run;
      damaged = Inflate(decoder) != kInflateOk;
      while (FillInput(input) != 0) {
      }
    }
  }
  ++run->filesDone;
  if (run->stage.count > 0) WritePiece(run, run->stage.buffer, unsigned(run->stage.count));
  if (!SysCommitFile(run->outputFile)) FatalFormat(MSG_WRITE_ERROR, run->targetPath);
  SetEntryTime(run);
  SysClose(run->outputFile);
  run->outputFile = 0;
  uint32_t computed = ~run->stage.runningCrc;
  if (damaged || computed != run->header.crc32) ReportBadCrc(run, computed);
}
