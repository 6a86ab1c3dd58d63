// The self-extractor's image: validation of the stub's own file against its configuration
// record, the settings texts of the HeaderBlock, and the end-record probe.
#include "app/startup.h"
#include "app/unzip_folder.h"
#include "base/image_format.h"
#include "base/little_endian.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "extract/extract.h"

long FindConfigRecord(const unsigned char* image, unsigned long size) {
  const uint8_t* magic = Config.magic;
  for (unsigned long at = 0; at + sizeof Config.magic <= size; ++at) {
    if (image[at] != magic[0]) continue;
    unsigned i = 1;
    while (i < sizeof Config.magic && image[at + i] == magic[i]) ++i;
    if (i == sizeof Config.magic) return long(at);
  }
  return -1;
}

static void OpenSelf(ExtractRun* run) {
  run->archiveFile = SysOpenRead(Process.selfPath, true);
  if (run->archiveFile == 0) HeaderCorrupt();
}

static bool SeekTo(FileHandle file, uint32_t offset) {
  long landed = SysSeek(file, long(offset), kSeekSet);
  return landed != kIoError && uint32_t(landed) == offset;
}

// Whether the region [0, length) of the file, with the stubCrc field zero, sums to expected.
static bool StubCrcMatches(FileHandle file, unsigned char* block, uint32_t length, uint32_t expected) {
  if (!SeekTo(file, 0)) return false;
  if (SysRead(file, block, length) != long(length)) return false;
  long record = FindConfigRecord(block, length);
  if (record < 0) return false;
  // The expected CRC was computed with its own field zero.
  for (uint32_t i = uint32_t(record) + 8; i < uint32_t(record) + 12 && i < length; ++i) block[i] = 0;

  uint32_t start = 0;
  if (Config.flags & SFX_CRC_AFTER_PE_HEADERS) {
    start = ReadLe32(block + 60) + kPeHeadersAfterLfanew;
    if (start < kPeHeadersAfterLfanew || start > length) return false;
  }
  return ~CrcUpdate(0xFFFFFFFF, block + start, length - start) == expected;
}

static void CheckStubCrc(FileHandle file, uint32_t length, uint32_t expected) {
  // A region shorter than a DOS header cannot hold the stub, its record or e_lfanew.
  if (length < kDosHeaderSize) HeaderCorrupt();
  unsigned char* block = static_cast<unsigned char*>(SysAlloc(length));
  if (block == nullptr) HeaderCorrupt();
  bool matches = StubCrcMatches(file, block, length, expected);
  SysFree(block);
  if (!matches) HeaderCorrupt();
}

// An ANSI text of the image into `to` as the core holds its texts: UTF-8 on Windows NT. The
// room is three bytes for each character, so the text always fits.
static void CopyAsCoreText(char* to, const char* text, unsigned size) {
  if (!CoreTextIsUtf8() || !SysAnsiToUtf8(text, to, size)) TextCopy(to, text, size);
}

// Takes the next NUL-terminated string of the block. Damage when the block ends first, or when
// the text would not fit the `size` bytes it is copied to: that is not something to cut.
static const char* NextString(const char** at, const char* end, unsigned size) {
  const char* text = *at;
  const char* c = text;
  while (c < end && *c != 0) ++c;
  if (c == end || unsigned(c - text) >= size) HeaderCorrupt();
  *at = c + 1;
  return text;
}

static void ReadHeaderBlock(ExtractRun* run) {
  if (Config.headerStart == 0) return;
  if (Config.headerStart > Config.zipStart) HeaderCorrupt();
  uint32_t length = Config.zipStart - Config.headerStart;
  if (length > kHeaderBlockMax) HeaderCorrupt();
  if (run->spanned) SelectDisk(run, 1, true);
  if (!SeekTo(run->archiveFile, Config.headerStart)) HeaderCorrupt();
  char block[kHeaderBlockMax];
  if (SysRead(run->archiveFile, block, length) != long(length)) HeaderCorrupt();

  // Nothing is copied before every string has passed.
  bool hasCaption = (Config.flags & SFX_HAS_CAPTION) != 0;
  bool runsProgram = (Config.flags & SFX_RUN_PROGRAM) != 0;
  const char* at = block;
  const char* end = block + length;
  const char* folder = NextString(&at, end, kFolderChars + 1);
  // Without the installer's flag, a field the extractor reads past.
  const char* command = NextString(&at, end, runsProgram ? kCommandSize : kHeaderBlockMax);
  const char* opening = NextString(&at, end, kOpeningMessageSize);
  const char* caption = NextString(&at, end, hasCaption ? kCaptionSize : kHeaderBlockMax);
  const char* info = NextString(&at, end, kInfoTextSize);

  // The texts become the core's (UTF-8 on Windows NT), in a block of room for that.
  char folderText[kFolderTextSize];
  CopyAsCoreText(folderText, folder, sizeof folderText);
  SetUnzipFolderExpanded(run, folderText);
  CopyAsCoreText(Process.openingMessage, opening, sizeof Process.openingMessage);
  if (hasCaption) CopyAsCoreText(Process.caption, caption, sizeof Process.caption);
  if (runsProgram) CopyAsCoreText(Process.command, command, sizeof Process.command);
  CopyAsCoreText(Process.infoText, info, sizeof Process.infoText);
}

static void ProbeEndRecord(ExtractRun* run) {
  unsigned char signature[4];
  if (!SeekTo(run->archiveFile, Config.endRecordStart) ||
      SysRead(run->archiveFile, signature, 4) != 4 ||
      ReadLe32(signature) != ReadLe32(run->signatures[SIG_END])) {
    FatalError(MSG_DAMAGED);
  }
}

void InitImage(ExtractRun* run) {
  if (!PrepareRun(run)) HeaderCorrupt();
  OpenSelf(run);
  if (Config.stubCrc != 0) CheckStubCrc(run->archiveFile, Config.zipStart, Config.stubCrc);
  run->spanned = (Config.flags & SFX_SPANNED) != 0;
  run->spannedExe = (Config.flags & SFX_SPANNED_EXE) != 0;
  if (!UnpackResources(run->decoder)) HeaderCorrupt();
  if (run->spanned) SelectDisk(run, 1, true);
  ReadHeaderBlock(run);
  if (!run->spanned && Config.endRecordStart != 0) ProbeEndRecord(run);
}

bool CheckEntryPoint() {
  unsigned char headers[kPeHeadersAfterLfanew];
  bool matches = false;
  FileHandle file = SysOpenRead(Process.selfPath, false);
  if (file != 0) {
    if (SysRead(file, headers, kDosHeaderSize) == long(kDosHeaderSize)) {
      uint32_t lfanew = ReadLe32(headers + 60);
      if (SeekTo(file, lfanew) &&
          SysRead(file, headers, kPeHeadersAfterLfanew) == long(kPeHeadersAfterLfanew)) {
        matches = ReadLe32(headers + 40) == Config.entryPoint;
      }
    }
    SysClose(file);
  }
  return matches;
}
