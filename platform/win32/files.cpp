// Files, folders and drives through the handle-based file calls of the Win32 kernel.
//
// The core writes in 2048-byte pieces, and a write for each piece costs more than the piece
// itself under Wine, where one extraction took a fifth less time once the output file's
// writes gathered in a 64 KB block that goes down when it is full, when the file is committed
// and when it is closed. Reads stay as the core asks for them: read ahead, they measured no
// faster there, and the code would not fit the stub's budget.
#include <windows.h>
#include "platform/platform.h"
#include "platform/win32/system_text.h"

namespace {

const unsigned kBlockSize = 65536;
const unsigned kCorePiece = 2048;

// Written to writeFile: the first writeCount bytes of writeBlock are not put down yet. (A count
// rather than an end pointer: the stub has no initialised data, which would cost a section.)
FileHandle writeFile;
unsigned char writeBlock[kBlockSize];
unsigned writeCount;

// One write for the block. When the disk takes less, the rest goes again in the core's own
// pieces, as far as the disk takes them, so that a full disk keeps what unbuffered writes
// would have left on it. False when something was not taken.
bool PutDown() {
  const unsigned count = writeCount;
  writeCount = 0;
  unsigned done = 0, piece = count;
  while (done < count) {
    if (piece > count - done) piece = count - done;
    unsigned put = _lwrite(HFILE(writeFile), reinterpret_cast<LPCCH>(writeBlock + done), piece);
    if (put == piece) {
      done += piece;
    } else {
      if (piece <= kCorePiece) return false;
      if (put < piece) done += put;   // HFILE_ERROR is above any piece
      piece = kCorePiece;
    }
  }
  return true;
}

}  // namespace

// Through the wide call on NT, the ANSI one on 9x; the handle serves the 16-bit-style file
// calls below, which take any file handle.
static FileHandle OpenItem(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
  HANDLE file = OnWindowsNt()
      ? CreateFileW(WidePath(path), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)
      : CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? 0 : FileHandle(file);
}

FileHandle SysOpenRead(const char* path, bool denyWriters) {
  return OpenItem(path, GENERIC_READ, denyWriters ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE,
                  OPEN_EXISTING);
}

// Read and write, others may read, truncated, normal attributes.
FileHandle SysCreateFile(const char* path) {
  return OpenItem(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

long SysRead(FileHandle file, void* to, unsigned count) {
  return long(int(_lread(HFILE(file), to, count)));
}

// Gathered: a write the disk will not take shows when the block is put down, at the latest
// in SysCommitFile, still while the same entry is being written. The core writes 2048 bytes
// at most at a time. The block holds one file's writes: a write to another file puts down
// what the block holds first.
long SysWrite(FileHandle file, const void* from, unsigned count) {
  if (file != writeFile) {
    if (!PutDown()) return kIoError;
    writeFile = file;
  }
  if (count > kBlockSize - writeCount && !PutDown()) return kIoError;
  __builtin_memcpy(writeBlock + writeCount, from, count);
  writeCount += count;
  return long(count);
}

// _llseek takes a signed 32-bit offset, so it cannot reach the second 2 GB of a file that a ZIP
// archive may fill. Offsets are never negative (the core only moves forward or to a position),
// so with a high word of 0 they count as unsigned; the position comes back in 32 bits, which
// the callers read as unsigned. The same origin values serve both calls.
long SysSeek(FileHandle file, long offset, SeekOrigin origin) {
  LONG high = 0;
  DWORD landed = SetFilePointer(HANDLE(file), offset, &high, origin);
  return landed == INVALID_SET_FILE_POINTER ? kIoError : long(landed);
}

bool SysCommitFile(FileHandle file) { return file != writeFile || PutDown(); }

// A failure to put down the last writes here has nobody to tell: what the disk took stays.
void SysClose(FileHandle file) {
  if (file == writeFile) {
    PutDown();
    writeFile = 0;
  }
  _lclose(HFILE(file));
}

void SysSetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime) {
  FILETIME local, universal;
  if (!DosDateTimeToFileTime(dosDate, dosTime, &local)) return;   // no time to set
  LocalFileTimeToFileTime(&local, &universal);
  SetFileTime(HANDLE(file), &universal, &universal, &universal);
}

// The item's attributes, not a search: a search matches wildcards, so a name holding one would
// find some other file, and under Wine it costs four round trips to the server where this
// costs none.
static DWORD Attributes(const char* path) {
  return OnWindowsNt() ? GetFileAttributesW(WidePath(path)) : GetFileAttributesA(path);
}

bool SysPathExists(const char* path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool SysIsFolder(const char* path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SysCreateFolder(const char* path) {
  return (OnWindowsNt() ? CreateDirectoryW(WidePath(path), nullptr) : CreateDirectoryA(path, nullptr)) != 0;
}

// The roots are "X:\": ASCII, and the label is compared with the one the image holds, which
// is in the ANSI code page.
unsigned SysDriveType(const char* root) { return GetDriveTypeA(root); }

bool SysVolumeLabel(const char* root, char* label, unsigned size) {
  return GetVolumeInformationA(root, label, size, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

bool SysLongName(const char* path, char* name, unsigned size) {
  if (OnWindowsNt()) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WidePath(path), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return TakeWideResult(lstrlenW(found.cFileName), found.cFileName, MAX_PATH, name, size) != 0;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  unsigned length = 0;
  while (found.cFileName[length] != 0) ++length;
  if (length >= size) return false;
  for (unsigned i = 0; i <= length; ++i) name[i] = found.cFileName[i];
  return true;
}
