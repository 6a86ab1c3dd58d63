// A ZIP name's encoding, in the order careful extractors decide it: the UTF-8 flag (bit 11);
// an Info-ZIP Unicode Path field whose CRC matches the name as stored (a field left over from
// a rename no longer matches and is ignored); the DOS code page for names made on DOS, FAT or
// NTFS hosts, which is what those tools wrote; for other hosts UTF-8 when the bytes are UTF-8,
// as Linux tools write it without saying so, and otherwise the ANSI code page.
#include "tools/mksfx/name_encoding.h"

#include <optional>

#include "tools/mksfx/code_page.h"

namespace mksfx {
namespace {

const uint16_t kUnicodePathId = 0x7075;
const uint8_t kUnicodePathVersion = 1;

// The host byte of "version made by" for MS-DOS and OS/2 FAT, Windows NTFS, and VFAT.
bool MadeOnDosOrWindows(uint16_t versionMadeBy) {
  const unsigned host = versionMadeBy >> 8;
  return host == 0 || host == 11 || host == 14;
}

std::optional<std::string> UnicodePathName(const Bytes& extra, const std::string& name) {
  for (size_t at = 0; extra.size() - at >= 4;) {
    const size_t length = Get16(&extra[at + 2]);
    if (extra.size() - at - 4 < length) break;
    const unsigned char* field = &extra[at + 4];
    if (Get16(&extra[at]) == kUnicodePathId && length >= 5 && field[0] == kUnicodePathVersion &&
        Get32(field + 1) ==
            Crc32(reinterpret_cast<const unsigned char*>(name.data()), name.size())) {
      std::string unicode(reinterpret_cast<const char*>(field + 5), length - 5);
      if (IsUtf8(unicode)) return unicode;
    }
    at += 4 + length;
  }
  return std::nullopt;
}

// What a name says once its encoding is decided: Unicode text, or bytes of the target page.
struct ReadName {
  bool isUnicode = false;
  std::string text;
  std::string problem;  // not empty: the name could not be read
};

ReadName Unicode(std::string text) { return {true, std::move(text), ""}; }
ReadName Ansi(const std::string& bytes) { return {false, bytes, ""}; }
ReadName Unreadable(const std::string& problem) { return {false, "", problem}; }

ReadName FromUtf8(const std::string& name, const char* why) {
  if (IsUtf8(name)) return Unicode(name);
  return Unreadable(std::string(why) + ", but it is not UTF-8");
}

ReadName FromOem(const std::string& name, unsigned oemCodePage) {
  std::string text;
  if (Utf8FromCodePage(*FindCodePage(oemCodePage, CodePageKind::kOem), name, text))
    return Unicode(text);
  return Unreadable("the name has a byte that DOS code page " + std::to_string(oemCodePage) +
                    " leaves undefined");
}

ReadName Guess(const ZipEntry& entry, unsigned oemCodePage) {
  if (entry.flags & kFlagUtf8) return FromUtf8(entry.name, "the archive marks the name as UTF-8");
  for (const Bytes* extra : {&entry.centralExtra, &entry.localExtra})
    if (std::optional<std::string> unicode = UnicodePathName(*extra, entry.name))
      return Unicode(*unicode);
  if (IsAscii(entry.name)) return Ansi(entry.name);
  if (MadeOnDosOrWindows(entry.versionMadeBy)) return FromOem(entry.name, oemCodePage);
  if (IsUtf8(entry.name)) return Unicode(entry.name);
  return Ansi(entry.name);
}

ReadName Read(const ZipEntry& entry, const NameReading& reading) {
  switch (reading.encoding) {
    case NameEncoding::kGuess: return Guess(entry, reading.oemCodePage);
    case NameEncoding::kUtf8: return FromUtf8(entry.name, "--name-encoding says UTF-8");
    case NameEncoding::kOem: return FromOem(entry.name, reading.oemCodePage);
    case NameEncoding::kAnsi:
    case NameEncoding::kRaw: break;
  }
  return Ansi(entry.name);
}

// The name in the target page, or an empty string and `problem` set.
std::string ToTarget(const ReadName& name, const CodePage* target, unsigned targetCodePage,
                     std::string& problem) {
  const std::string pageLabel = "code page " + std::to_string(targetCodePage);
  if (!name.isUnicode) {
    std::string unicode;
    if (target == nullptr || Utf8FromCodePage(*target, name.text, unicode)) return name.text;
    problem = "the name is neither UTF-8 nor text of " + pageLabel +
              " (it has a byte that the code page leaves undefined)";
    return "";
  }
  if (IsAscii(name.text)) return name.text;
  if (target == nullptr) {
    problem = "mksfx cannot convert names to " + pageLabel + " (it knows " +
              CodePageNumbers(CodePageKind::kAnsi) + ")";
    return "";
  }
  std::string converted = name.text;
  size_t size = converted.size();
  if (CodePageFromUtf8(*target, reinterpret_cast<unsigned char*>(&converted[0]), size) ==
      AnsiConversion::kDone) {
    converted.resize(size);
    return converted;
  }
  problem = "the name has a character that " + pageLabel + " cannot hold ('" +
            FirstUnmappable(*target, name.text) + "')";
  return "";
}

}  // namespace

NameReading ParseNameEncoding(const std::string& value, unsigned oemCodePage) {
  NameReading reading;
  reading.oemCodePage = oemCodePage;
  if (value.empty()) {
    reading.encoding = NameEncoding::kGuess;
  } else if (value == "utf-8" || value == "utf8") {
    reading.encoding = NameEncoding::kUtf8;
  } else if (value == "ansi") {
    reading.encoding = NameEncoding::kAnsi;
  } else if (value == "raw") {
    reading.encoding = NameEncoding::kRaw;
  } else if (value.compare(0, 2, "cp") == 0 && value.size() > 2 &&
             value.find_first_not_of("0123456789", 2) == std::string::npos && value.size() < 8 &&
             FindCodePage(unsigned(std::stoul(value.substr(2))), CodePageKind::kOem)) {
    reading.encoding = NameEncoding::kOem;
    reading.oemCodePage = unsigned(std::stoul(value.substr(2)));
  } else {
    throw Failure("--name-encoding takes utf-8, ansi, raw, or cpNNN for a DOS code page (NNN "
                  "one of " + CodePageNumbers(CodePageKind::kOem) + "), not '" + value + "'");
  }
  return reading;
}

void ConvertEntryNames(ZipArchive& archive, const NameReading& reading, unsigned targetCodePage) {
  if (reading.encoding == NameEncoding::kRaw) return;
  const CodePage* target = FindCodePage(targetCodePage, CodePageKind::kAnsi);
  std::string list;
  size_t refused = 0;
  for (ZipEntry& entry : archive.entries) {
    const ReadName name = Read(entry, reading);
    std::string problem = name.problem;
    const std::string converted =
        problem.empty() ? ToTarget(name, target, targetCodePage, problem) : "";
    if (!problem.empty()) {
      ++refused;
      const std::string shown = name.isUnicode ? name.text : ReadableName(entry.name, nullptr);
      list += "\n  entry '" + shown + "': " + problem;
      continue;
    }
    entry.name = converted;
    entry.flags &= uint16_t(~kFlagUtf8);
  }
  if (refused > 0)
    throw Failure("the names of " + std::to_string(refused) +
                  (refused == 1 ? " entry" : " entries") +
                  " cannot be converted for the self-extractor (--name-encoding names the "
                  "archive's encoding, --codepage the target's):" +
                  list);
}

}  // namespace mksfx
