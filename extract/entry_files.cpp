// An entry's paths on their way to the platform. On Windows NT a path whose name is UTF-8, or that
// is longer than the ANSI calls take, goes through the wide-character calls; the rest, and
// everything on Windows 9x, through the ANSI calls as it always has.
#include "base/state.h"
#include "base/text.h"
#include "base/utf8.h"
#include "extract/extract.h"

// The wide form of `path` (targetPath or a part of it) in the run's wide buffer, or null when the
// ANSI calls take it. The folder before nameStart is ANSI, the name UTF-8 when the entry says so.
// A path that does not convert comes back empty, which names nothing and fails every call.
static const uint16_t* WidePath(ExtractRun* run, const char* path) {
  const unsigned length = TextLength(path);
  const bool utf8 = run->utf8Name && length > run->nameStart;
  if (!Process.wideFiles || (!utf8 && length <= kNarrowPathChars)) return nullptr;
  uint16_t* wide = run->widePath;
  if (MixedToUtf16(path, utf8 ? run->nameStart : length, wide, kWidePathUnits) < 0) wide[0] = 0;
  return wide;
}

bool PathExists(ExtractRun* run, const char* path) {
  const uint16_t* wide = WidePath(run, path);
  return wide != nullptr ? SysPathExistsWide(wide) : SysPathExists(path);
}

bool CreateEntryFolder(ExtractRun* run, const char* path) {
  const uint16_t* wide = WidePath(run, path);
  return wide != nullptr ? SysCreateFolderWide(wide) : SysCreateFolder(path);
}

FileHandle CreateEntryFile(ExtractRun* run) {
  const uint16_t* wide = WidePath(run, run->targetPath);
  return wide != nullptr ? SysCreateFileWide(wide) : SysCreateFile(run->targetPath);
}
