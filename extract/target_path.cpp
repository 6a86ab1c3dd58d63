// From an entry's stored name to a path under the unzip-to folder: the joined target path, the
// folders along it, and the question before an existing file is replaced.
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "base/utf8.h"
#include "extract/extract.h"

// A component of dots and blanks with two dots or more: Windows drops trailing dots and blanks
// from names, so it may come to mean the parent folder.
static bool LeadsUpward(const char* component, const char* end) {
  unsigned dots = 0;
  for (const char* c = component; c < end; ++c) {
    if (*c == '.') {
      ++dots;
    } else if (*c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

// The names Windows keeps for its devices: CON, NUL, PRN, AUX, COM1 to COM9, LPT1 to LPT9,
// and COM and LPT with a superscript 1, 2 or 3 (B9, B2, B3 in Windows-1252), which Windows
// counts as digits. A component opens the device in any folder, in any case, whatever follows
// its first dot and with blanks before that dot dropped: "nul.txt", "Com1 .log" and "aux. ."
// all do. In a UTF-8 name a superscript digit is C2 and the same byte.
static bool NamesDevice(const char* component, const char* end, bool utf8) {
  const char* stop = component;
  while (stop < end && *stop != '.') ++stop;
  while (stop > component && stop[-1] == ' ') --stop;
  const char* names = "CONNULPRNAUX";
  long length = stop - component;
  if (utf8 && length == 5 && static_cast<unsigned char>(stop[-2]) == 0xC2) --length;
  if (length == 4) {
    unsigned char number = static_cast<unsigned char>(stop[-1]);
    bool digit = number >= '1' && number <= '9';
    if (!digit && number != 0xB9 && number != 0xB2 && number != 0xB3) return false;
    names = "COMLPT";
  } else if (length != 3) {
    return false;
  }
  for (; *names != 0; names += 3) {
    // Clearing bit 5 makes a lower-case letter upper case, and nothing else a letter.
    unsigned i = 0;
    while (i < 3 && (component[i] & 0xDF) == names[i]) ++i;
    if (i == 3) return true;
  }
  return false;
}

// The error naming the entry's stored name, shown in the core's text, and the run's end.
[[noreturn]] static void RefuseName(ExtractRun* run) {
  const char* shown = run->storedName;
  if (CoreTextIsUtf8() && !run->utf8Name && SysAnsiToUtf8(shown, run->folderPath, kTargetPathChars + 1)) {
    shown = run->folderPath;
  }
  FatalFormat(MSG_UNSAFE_NAME, shown);
}

// Names are joined under the unzip-to folder as stored, so any of these would leave it: a
// drive prefix (no ':' can stand in a Windows file name), a second leading separator (a root
// or a UNC server), a leading separator with no folder in front, or an upward component. A
// device name would send the data to a device, or wait on one, rather than to a file. An
// empty name has nothing to create. A NUL among the stored bytes (the local header's name
// length) ends the name early: the bytes after it never meet these rules, and "d/" cut from
// "d/<NUL>x" would make a folder entry whose data, never skipped, could hide entries of its
// own. The run ends before anything is created for the entry.
static void RefuseUnsafeName(ExtractRun* run) {
  const char* name = run->storedName;
  bool unsafe = *name == 0;
  if (IsSeparator(*name)) {
    unsafe |= run->folder[0] == 0;
    ++name;
    unsafe |= IsSeparator(*name);
  }
  const char* component = name;
  for (const char* c = name;; ++c) {
    unsafe |= *c == ':';
    if (*c == 0 || IsSeparator(*c)) {
      unsafe |= LeadsUpward(component, c) || NamesDevice(component, c, run->utf8Name);
      if (*c == 0) {
        unsafe |= unsigned(c - run->storedName) != run->header.nameLength;
        break;
      }
      component = c + 1;
    }
  }
  // A UTF-8 name must decode exactly, or it would be created under another name.
  unsafe |= run->utf8Name && Utf8ToUtf16(run->storedName, run->widePath, kWidePathUnits) < 0;
  if (unsafe) RefuseName(run);
}

// The name in the core's text (platform.h), which the folder is in too. Windows 9x has no
// wide-character file calls: a UTF-8 name is spelled in the ANSI code page when each of its
// characters has a form of its own there, and refused otherwise, as an unsafe name, so that no
// file is ever created under a substitute. On Windows NT an ANSI name becomes UTF-8.
static void SpellNameAsCoreText(ExtractRun* run) {
  bool spelled = true;
  if (run->utf8Name && !CoreTextIsUtf8()) {
    // widePath holds the name as the check just before decoded it.
    spelled = SysWideToAnsi(run->widePath, run->folderPath, kTargetPathChars + 1);
  } else if (!run->utf8Name && CoreTextIsUtf8()) {
    spelled = SysAnsiToUtf8(run->storedName, run->folderPath, kTargetPathChars + 1);
  } else {
    return;
  }
  if (!spelled) RefuseName(run);
  TextCopy(run->storedName, run->folderPath, kTargetPathChars + 1);
}

// For files and folders alike: a single leading separator is dropped (two were refused), and
// so is every empty component, which Windows reads as nothing ("a//b" is "a\b") but which
// would have the folder walk look for a path ending in a separator. The first two characters,
// where a UNC path has its two separators, stay as they are. The path holds the longest folder
// and the longest name together.
void MakeTargetPath(ExtractRun* run) {
  RefuseUnsafeName(run);
  SpellNameAsCoreText(run);
  const char* name = run->storedName;
  char* path = run->targetPath;
  path[0] = 0;
  if (run->folder[0] != 0) {
    TextCopy(path, run->folder, kTargetPathChars + 1);
    AppendSeparator(path, kTargetPathChars + 1);
    if (IsSeparator(*name)) ++name;
  }
  TextAppend(path, name, kTargetPathChars + 1);
  char* to = path;
  for (const char* c = path; *c != 0; ++c) {
    bool separator = IsSeparator(*c);
    if (separator && to > path + 1 && to[-1] == '\\') continue;
    *to++ = separator ? '\\' : *c;
  }
  *to = 0;
}

// Where folder creation may begin: after a UNC server and share, which can never be created,
// and after a leading separator.
static char* FirstCreatable(char* path) {
  char* at = path;
  if (path[0] == '\\' && path[1] == '\\') {
    at = path + 2;
    while (*at != 0 && !IsSeparator(*at)) ++at;   // server
    if (*at != 0) {
      ++at;
      while (*at != 0 && !IsSeparator(*at)) ++at;   // share
    }
  }
  if (IsSeparator(*at)) ++at;
  return at;
}

static bool IsBareDrive(const char* path) { return path[0] != 0 && path[1] == ':' && path[2] == 0; }

// Most entries go into a folder that an earlier entry made, or into the target itself: one
// look settles that, and a folder found proves its drive valid too.
static bool FolderAlreadyThere(char* path, char* end) {
  if (end < path + 2) return false;
  char* separator = end - 1;
  char kept = *separator;
  *separator = 0;
  bool there = !IsBareDrive(path) && SysPathExists(path);
  *separator = kept;
  return there;
}

// The folders along the target path; a folder entry's ends in a separator, so its last
// folder is created too.
void CreateFolders(ExtractRun* run) {
  char* path = run->folderPath;
  TextCopy(path, run->targetPath, kTargetPathChars + 1);
  char* end = BaseName(path);
  if (FolderAlreadyThere(path, end)) return;
  if (path[0] != 0 && path[1] == ':' && !DriveIsValid(run, path)) {
    path[1] = 0;   // the message names the letter alone
    FatalFormat(MSG_BAD_DRIVE, path);
  }
  char* at = FirstCreatable(path);
  while (at < end) {
    while (*at != 0 && !IsSeparator(*at)) ++at;
    if (*at == 0) break;
    *at = 0;
    if (!SysPathExists(path) && !IsBareDrive(path) && !SysCreateFolder(path)) {
      FatalFormat(MSG_CANT_CREATE_FOLDER, path);
    }
    *at++ = '\\';
  }
}

// A drive found valid once in a run is not asked again: under Wine the question is a round
// trip to a system service, and a run may make a folder for every few entries.
bool DriveIsValid(ExtractRun* run, const char* path) {
  if (path[0] == run->provenDrive) return true;
  char root[4] = {path[0], ':', '\\', 0};
  if (SysDriveType(root) <= 1) return false;
  run->provenDrive = path[0];
  return true;
}

void AppendSeparator(char* text, unsigned size) {
  if (!EndsInSeparator(text)) TextAppend(text, "\\", size);
}

const char* BaseName(const char* text) {
  unsigned length = TextLength(text);
  for (unsigned i = length; i > 1; --i) {
    if (IsSeparator(text[i - 1])) return text + i;
  }
  return text;
}

char* BaseName(char* text) { return const_cast<char*>(BaseName(static_cast<const char*>(text))); }

bool ConfirmOverwrite(ExtractRun* run) {
  if (run->overwrite || !SysPathExists(run->targetPath)) return true;
  // The meter is brought up to date while the question waits.
  RefreshMeterBeforeQuestion(Percentage(run->bytesDone, Config.totalSize));
  int answer = ShowMessageBox(ComposeMessage(MSG_OVERWRITE, run->targetPath), MB_YESNOCANCEL);
  if (answer == IDCANCEL) Unwind(kUnwindCancel);
  return answer == IDYES;
}
