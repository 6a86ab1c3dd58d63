// The stub reads local headers only, takes names as paths under the unzip-to folder, and
// knows two methods and traditional encryption. Everything else is refused here, by entry.
#include "tools/mksfx/zip/entry_rules.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mksfx/zip/name_clashes.h"

namespace mksfx {

using sfxtools::CodePage;
using sfxtools::CodePageKind;
using sfxtools::FindCodePage;
using sfxtools::IsUtf8;
using sfxtools::ReadableName;
using sfxtools::ReadableUtf8;
using sfxtools::kWindows1252;

namespace {

const uint16_t kAesMethod = 99;

struct MethodName {
  uint16_t method;
  const char* name;
};

const MethodName kMethodNames[] = {
    {1, "Shrink"}, {6, "Implode"},    {9, "Deflate64"}, {12, "BZip2"},
    {14, "LZMA"},  {93, "Zstandard"}, {95, "XZ"},       {98, "PPMd"},
};

std::string MethodLabel(uint16_t method) {
  for (const MethodName& known : kMethodNames)
    if (known.method == method) return std::to_string(method) + " (" + known.name + ")";
  return std::to_string(method);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A component of dots and blanks with two dots or more: Windows drops trailing dots and
// blanks from names, so "...", ". ." or ".. " may come to mean the parent folder.
bool LeadsUpward(const std::string& component) {
  size_t dots = 0;
  for (char c : component) {
    if (c == '.')
      ++dots;
    else if (c != ' ')
      return false;
  }
  return dots >= 2;
}

// The device a component opens on Windows, or an empty string. CON, NUL, PRN, AUX, COM1 to
// COM9 and LPT1 to LPT9 name devices in every folder, in any case, whatever follows their
// first dot and with blanks before that dot dropped: "nul.txt", "Com1 .log", "aux. .". So do
// COM and LPT followed by a superscript 1, 2 or 3 (bytes B9, B2, B3 of Windows-1252, and
// U+00B9, U+00B2, U+00B3 in a UTF-8 name), which Windows counts as digits; the self-extractor
// refuses those bytes whatever the code page.
std::string DeviceName(const std::string& component, bool utf8) {
  std::string base = component.substr(0, component.find('.'));
  base.erase(base.find_last_not_of(' ') + 1);
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const char* device : {"CON", "NUL", "PRN", "AUX"})
    if (base == device) return base;
  if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) return "";
  const std::string number = base.substr(3);
  if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return base;
  for (const char* superscript : {"\xB9", "\xB2", "\xB3"}) {
    const std::string windows1252(superscript);
    if (number == windows1252 && !utf8)
      return ReadableName(base, FindCodePage(kWindows1252, CodePageKind::kAnsi));
    if (number == "\xC2" + windows1252 && utf8) return base;
  }
  return "";
}

// Windows drops trailing blanks and dots from a name it creates, but not from a folder in the
// middle of a path: "dir " is created as "dir", and "dir /x.txt" is then not found. The
// component "." is the folder itself, and stays.
bool EndsInBlankOrDot(const std::string& component) {
  return component != "." && !component.empty() &&
         (component.back() == ' ' || component.back() == '.');
}

std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    components.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// Windows creates no file whose name holds one of these or a byte from 1 to 31.
const char kCharactersWindowsRefuses[] = "<>\"|?*";

std::string ByteProblem(const std::string& name) {
  for (const char c : name) {
    if (c == 0) return "the name holds a NUL byte, where the self-extractor would end it";
    if (c > 0 && c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", unsigned(c));
      return std::string("the name holds the control character ") + code +
             ", which Windows cannot put in a file name";
    }
    if (std::strchr(kCharactersWindowsRefuses, c) != nullptr)
      return std::string("the name holds '") + c + "', which Windows cannot put in a file name";
  }
  return "";
}

// The self-extractor stops its run at a name it finds unsafe, and Windows at a name it cannot
// create; these are their rules, so that a self-extractor never fails on one on the user's
// machine. The characters they look at are ASCII, which UTF-8 holds as the same single bytes,
// so they read a UTF-8 name's bytes as they read any; only the superscript digits of device
// names have a form of their own. Components are shown by ShownName.
std::string NameProblem(const std::string& name, uint16_t flags, const CodePage* page) {
  const bool utf8 = (flags & kFlagUtf8) != 0;
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxNameLength)
    return "the name is " + std::to_string(name.size()) + " bytes long; at most " +
           std::to_string(kMaxNameLength) + " are allowed";
  if (utf8 && !IsUtf8(name))
    return "the name is marked as UTF-8 but is not UTF-8 (a malformed, overlong or surrogate "
           "sequence), so the self-extractor would refuse it";
  if (IsSeparator(name[0])) return "the name is an absolute path (it starts with a separator)";
  if (name.find(':') != std::string::npos)
    return "the name holds ':', which Windows takes for a drive or a stream";
  const std::string byteProblem = ByteProblem(name);
  if (!byteProblem.empty()) return byteProblem;
  for (const std::string& component : Components(name)) {
    const std::string shown = ShownName(component, flags, page);
    if (LeadsUpward(component))
      return "the name leads outside the unzip-to folder (the component '" + shown + "')";
    const std::string device = DeviceName(component, utf8);
    if (!device.empty())
      return "the component '" + shown + "' names a Windows device (" + device +
             "), which would take the data instead of a file";
    if (EndsInBlankOrDot(component))
      return "the component '" + shown + "' ends in " +
             (component.back() == ' ' ? "a blank" : "a dot") +
             ", which Windows drops from a name it creates";
  }
  return "";
}

}  // namespace

std::string ShownName(const std::string& name, uint16_t flags, const CodePage* page) {
  if (!(flags & kFlagUtf8)) return ReadableName(name, page);
  return IsUtf8(name) ? ReadableUtf8(name) : ReadableName(name, nullptr);
}

std::string RefusalReason(const ZipEntry& entry, const CodePage* page) {
  const std::string nameProblem = NameProblem(entry.name, entry.flags, page);
  if (!nameProblem.empty()) return nameProblem;
  if (entry.compressedSize > 0xFFFFFFFF || entry.uncompressedSize > 0xFFFFFFFF)
    return "it is larger than 4 GB (ZIP64 sizes)";
  if (entry.method == kAesMethod || (entry.flags & kFlagStrongEncryption))
    return "it uses strong (AES) encryption; only traditional ZIP encryption is supported";
  if (entry.flags & kFlagMaskedHeaders) return "its headers are encrypted";
  if (entry.compressedSize > 0 && entry.method != kStored && entry.method != kDeflated)
    return "compression method " + MethodLabel(entry.method) +
           " is not supported; only stored and Deflate are";
  if (entry.IsEncrypted() && entry.compressedSize < kEncryptionHeaderSize && !entry.IsFolder())
    return "it is encrypted but shorter than the 12-byte encryption header";
  if (entry.IsFolder() && entry.compressedSize > 0 && entry.uncompressedSize > 0)
    return "it is a folder entry that holds data";
  return "";
}

void RefuseUnextractable(const ZipArchive& archive, const CodePage* page) {
  std::string list;
  size_t refused = 0;
  std::vector<EntryName> names;
  for (const ZipEntry& entry : archive.entries) {
    names.push_back({entry.name, entry.flags});
    const std::string reason = RefusalReason(entry, page);
    if (reason.empty()) continue;
    ++refused;
    list += "\n  entry '" + ShownName(entry.name, entry.flags, page) + "': " + reason;
  }
  const std::vector<std::string> clashes = NameClashes(names, page);
  for (const std::string& clash : clashes) list += "\n  " + clash;
  if (refused > 0 || !clashes.empty())
    throw Failure("the self-extractor could not extract " +
                  (refused > 0 ? std::to_string(refused) + (refused == 1 ? " entry" : " entries")
                               : std::string()) +
                  (refused > 0 && !clashes.empty() ? " and " : "") +
                  (clashes.empty() ? ""
                                   : std::to_string(clashes.size()) +
                                         (clashes.size() == 1 ? " pair" : " pairs") +
                                         " of entries that Windows takes for one") +
                  ":" + list);
}

void NormaliseEntry(ZipEntry& entry) {
  if (!entry.IsEncrypted()) entry.flags &= uint16_t(~kFlagDescriptor);
}

}  // namespace mksfx
