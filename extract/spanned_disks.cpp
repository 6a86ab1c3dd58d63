// The disks of a spanned set: which disk is in the drive, asking for the one wanted, and
// opening its file.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "extract/extract.h"

static const unsigned kLabelSize = 32;

// "PKBACK# 001": the prefix, a blank or '.', then the first run of digits.
int16_t ReadVolumeNumber(const char* root) {
  char label[kLabelSize];
  if (!SysVolumeLabel(root, label, sizeof label)) return -1;
  label[kLabelSize - 1] = 0;
  const char* prefix = "PKBACK#";
  const char* at = label;
  while (*prefix != 0 && *at == *prefix) ++at, ++prefix;
  if (*prefix != 0) return -1;
  at = label;
  while (*at != 0 && *at != ' ' && *at != '.') ++at;
  while (*at != 0 && (*at < '0' || *at > '9')) ++at;
  if (*at == 0) return -1;
  uint16_t number = 0;   // larger numbers wrap, as the disk number is 16 bits
  for (; *at >= '0' && *at <= '9'; ++at) number = uint16_t(number * 10 + (*at - '0'));
  return int16_t(number);
}

// Asks until the label names a disk; Ignore takes the wanted one on trust.
static int16_t AwaitLabelledDisk(const char* root, int16_t wanted) {
  int16_t found = ReadVolumeNumber(root);
  while (found == -1) {
    FormatText(Process.messageBuffer, kMessageBufferSize, MessageText(MSG_BAD_DISK), int(wanted));
    int answer = ShowMessageBox(Process.messageBuffer, MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
    if (answer == IDABORT) SilentAbort();
    if (answer == IDIGNORE) return wanted;
    found = ReadVolumeNumber(root);
  }
  return found;
}

// The self-extractor's path with everything from its last '.' replaced by the extension.
static void DiskFileName(char* path, unsigned size, bool exeNaming) {
  TextCopy(path, Process.selfPath, size);
  char* dot = nullptr;
  for (char* c = path; *c != 0; ++c) {
    if (*c == '.') dot = c;
  }
  if (dot != nullptr) *dot = 0;
  TextAppend(path, exeNaming ? ".EXE" : ".ZIP", size);
}

// Bytes skipped unread (an entry's data at No to the overwrite question, a descriptor) may run
// on past the end of this disk's file: the skip goes on in the next disks' files, asked for as
// a short read asks for them, and lands exactly where the skipped bytes end. A seek alone
// would leave the walk inside the entry's data on the next disk.
void SkipOnDisks(ExtractRun* run, uint32_t count) {
  for (;;) {
    long here = SysSeek(run->archiveFile, 0, kSeekCur);
    uint32_t left = uint32_t(SysSeek(run->archiveFile, 0, kSeekEnd) - here);
    if (count <= left) {
      SysSeek(run->archiveFile, here + long(count), kSeekSet);
      return;
    }
    count -= left;
    SelectDisk(run, int16_t(run->currentDisk + 1), run->spannedExe);
  }
}

void SelectDisk(ExtractRun* run, int16_t wanted, bool exeNaming) {
  if (run->archiveFile != 0) SysClose(run->archiveFile);
  run->archiveFile = 0;
  char root[4] = {Process.selfPath[0], ':', '\\', 0};
  char drive[3] = {Process.selfPath[0], ':', 0};
  for (;;) {
    run->currentDisk = AwaitLabelledDisk(root, wanted);
    if (run->currentDisk == wanted) break;
    FormatText(Process.messageBuffer, kMessageBufferSize, MessageText(MSG_INSERT_DISK), int(wanted), drive);
    if (!AskOkCancel(Process.messageBuffer, false)) SilentAbort();
  }
  char path[kFolderTextSize + 4];
  DiskFileName(path, sizeof path, exeNaming);
  run->archiveFile = SysOpenRead(path, true);
  if (run->archiveFile == 0) HeaderCorrupt();
}
