// A ZIP name's encoding, in the order careful extractors decide it: the UTF-8 flag (bit 11)
// on a name that is UTF-8; an Info-ZIP Unicode Path field whose CRC matches the name as stored
// (a field left over from a rename no longer matches and is ignored); plain ASCII; bytes that
// are UTF-8 (practically never by chance once a byte is above 0x7F), as minizip and Linux
// tools write them without saying so. What is left is decided from the host: names from other
// hosts are taken as text of the target's ANSI page; names made on DOS, FAT or NTFS hosts are
// read in a DOS code page, as DOS tools and Windows' own ZIP folders wrote them, or in the ANSI
// page, as Java and Node archivers write them under the same host byte. One tool wrote all
// those names in one encoding, so one reading serves them all: the one under which the
// archive's names read most like names; see DosReadingOf.
#include "tools/mksfx/names/name_encoding.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/common/code_page.h"
#include "tools/mksfx/support/file_io.h"

namespace mksfx {

using sfxtools::AnsiConversion;
using sfxtools::CodePage;
using sfxtools::CodePageFromUtf8;
using sfxtools::CodePageKind;
using sfxtools::CodePageNumbers;
using sfxtools::CodePoints;
using sfxtools::FindCodePage;
using sfxtools::FirstUnmappable;
using sfxtools::IsAscii;
using sfxtools::IsUtf8;
using sfxtools::ReadableName;
using sfxtools::Utf8FromCodePage;

namespace {

const uint16_t kUnicodePathId = 0x7075;
const uint16_t kUnicodeCommentId = 0x6375;
const uint8_t kUnicodePathVersion = 1;

// The DOS code page that goes with an ANSI code page on Windows (the page a Windows system
// of that language writes ZIP folders in), for the pages mksfx has tables for.
struct PagePair {
  unsigned ansi, oem;
};
const PagePair kDosPageOfAnsi[] = {{1250, 852}, {1251, 866}, {1252, 850}, {1253, 737},
                                   {1254, 857}, {1255, 862}, {1257, 775}};

// The host byte of "version made by" for MS-DOS and OS/2 FAT, Windows NTFS, and VFAT.
bool MadeOnDosOrWindows(uint16_t versionMadeBy) {
  const unsigned host = versionMadeBy >> 8;
  return host == 0 || host == 11 || host == 14;
}

// Calls `visit(id, at, length)` for each well-formed field of an extra block, in order, and
// returns where the well-formed fields end (a field that runs past the block ends them, as
// it does for every reader of the format).
template <typename Visit>
size_t ForEachField(const Bytes& extra, Visit visit) {
  size_t at = 0;
  while (extra.size() - at >= 4) {
    const size_t length = Get16(&extra[at + 2]);
    if (extra.size() - at - 4 < length) break;
    visit(Get16(&extra[at]), at, length);
    at += 4 + length;
  }
  return at;
}

std::optional<std::string> UnicodePathName(const Bytes& extra, const std::string& name) {
  std::optional<std::string> found;
  ForEachField(extra, [&](uint16_t id, size_t at, size_t length) {
    const unsigned char* field = &extra[at + 4];
    if (found || id != kUnicodePathId || length < 5 || field[0] != kUnicodePathVersion ||
        Get32(field + 1) !=
            Crc32(reinterpret_cast<const unsigned char*>(name.data()), name.size()))
      return;
    std::string unicode(reinterpret_cast<const char*>(field + 5), length - 5);
    if (IsUtf8(unicode)) found = unicode;
  });
  return found;
}

// Drops the Unicode Path and Unicode Comment fields; everything else, a broken tail
// included, stays as it was.
void DropUnicodeFields(Bytes& extra) {
  Bytes kept;
  const size_t end = ForEachField(extra, [&](uint16_t id, size_t at, size_t length) {
    if (id != kUnicodePathId && id != kUnicodeCommentId)
      kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
  });
  kept.insert(kept.end(), extra.begin() + end, extra.end());
  extra.swap(kept);
}

// "./a/b" names "a/b": bsdtar writes every name of an archive made from "." so.
std::string WithoutLeadingDot(std::string name) {
  while (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
    name.erase(0, 2);
  return name;
}

// --- Judging a reading: how unlike a file name the text it gives is. ---

enum class CharKind { kOther, kCapital, kSmall, kCaseless, kMark, kNever };

// The kind of a character of the pages mksfx knows (Latin, Greek, Cyrillic, Hebrew, Arabic,
// Thai); anything else counts as a sign.
CharKind KindOf(char32_t c) {
  if (c < 0x80)
    return c >= 'A' && c <= 'Z' ? CharKind::kCapital
           : c >= 'a' && c <= 'z' ? CharKind::kSmall
                                  : CharKind::kOther;
  // Control characters, no-break and soft hyphens, the DOS pages' arrows, mathematical
  // signs, box drawing, blocks and shapes.
  if (c <= 0xA0 || c == 0xAD || c == 0x2017 || c == 0x207F || (c >= 0x2190 && c <= 0x25FF))
    return CharKind::kNever;
  if (c == 0xB5) return CharKind::kSmall;
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7)
    return c <= 0xDE ? CharKind::kCapital : CharKind::kSmall;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs, capital first: at even code points up to U+0137 and from U+014A to U+0177, at
    // odd ones from U+0139 to U+0148 and from U+0179.
    if (c == 0x138 || c == 0x149 || c == 0x17F) return CharKind::kSmall;
    if (c == 0x178) return CharKind::kCapital;
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    return (c % 2 == 1) == oddCapitals ? CharKind::kCapital : CharKind::kSmall;
  }
  if (c >= 0x180 && c <= 0x24F) return CharKind::kCaseless;
  if (c >= 0x300 && c <= 0x36F) return CharKind::kMark;
  if (c >= 0x386 && c <= 0x3AB && c != 0x387 && c != 0x390) return CharKind::kCapital;
  if (c >= 0x3AC && c <= 0x3CE) return CharKind::kSmall;
  if (c >= 0x400 && c <= 0x42F) return CharKind::kCapital;
  if (c >= 0x430 && c <= 0x45F) return CharKind::kSmall;
  if (c >= 0x490 && c <= 0x4FF) return c % 2 == 0 ? CharKind::kCapital : CharKind::kSmall;
  if ((c >= 0x5B0 && c <= 0x5C7) || (c >= 0x64B && c <= 0x65F) || c == 0xE31 ||
      (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E))
    return CharKind::kMark;
  if ((c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) || (c >= 0x671 && c <= 0x6D3) ||
      (c >= 0xE01 && c <= 0xE30) || c == 0xE32 || c == 0xE33 || (c >= 0xE40 && c <= 0xE46) ||
      (c >= 0x1E00 && c <= 0x1EFF))
    return CharKind::kCaseless;
  return CharKind::kOther;
}

bool IsLetter(CharKind kind) {
  return kind == CharKind::kCapital || kind == CharKind::kSmall || kind == CharKind::kCaseless;
}

// Signs that do follow letters in names: "Don’t", "Wait…", "Brand™", "(R)", "(C)".
bool FollowsLetters(char32_t c) {
  return c == 0x2019 || c == 0x2026 || c == 0x2122 || c == 0xAE || c == 0xA9;
}

// The characters of `text` above ASCII that file names do not hold where they stand: a
// character that never occurs in names (box drawing, mathematical signs, control
// characters); another sign right after a letter ("Caf‚", "K÷ln"); a capital after a letter
// next to a small one ("CrŠme", "SÆo"); "ß" after a word's first capital ("Mßlaga").
unsigned Oddities(const std::string& text) {
  const std::u32string chars = CodePoints(text);
  unsigned odd = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c < 0x80) continue;
    const CharKind kind = KindOf(c);
    const CharKind before = i > 0 ? KindOf(chars[i - 1]) : CharKind::kOther;
    const CharKind after = i + 1 < chars.size() ? KindOf(chars[i + 1]) : CharKind::kOther;
    if (kind == CharKind::kNever ||
        (kind == CharKind::kOther && IsLetter(before) && !FollowsLetters(c)) ||
        (kind == CharKind::kCapital && IsLetter(before) &&
         (before == CharKind::kSmall || after == CharKind::kSmall)) ||
        (c == 0xDF && before == CharKind::kCapital && (i < 2 || !IsLetter(KindOf(chars[i - 2])))))
      ++odd;
  }
  return odd;
}

// --- Readings. ---

struct Target {
  const CodePage* page;  // null: mksfx has no table for it (the system's page on Windows)
  unsigned number;
  std::string Label() const { return "code page " + std::to_string(number); }
};

// One way of reading a name's bytes.
struct Reading {
  NameEncoding encoding;  // kUtf8, kOem or kAnsi
  unsigned oemCodePage;   // for kOem

  // The --name-encoding value that asks for it.
  std::string Option() const {
    return encoding == NameEncoding::kUtf8  ? "utf-8"
           : encoding == NameEncoding::kOem ? "cp" + std::to_string(oemCodePage)
                                            : "ansi";
  }
  std::string Label(const Target& target) const {
    return encoding == NameEncoding::kUtf8  ? "UTF-8"
           : encoding == NameEncoding::kOem ? "DOS code page " + std::to_string(oemCodePage)
                                            : target.Label();
  }
};

// A name read one way: its text (UTF-8), and its bytes in the target page or why there are
// none. A name that gives text but does not fit the page can still be stored as UTF-8.
struct ReadName {
  std::string text;
  bool decoded = false;  // `text` holds the name's characters, not just a form for messages
  std::string bytes;
  std::string problem;  // not empty: the name does not convert; says what it "is" or "has"
  bool undefinedByte = false;  // the problem is a byte the page leaves undefined
  unsigned oddities = 0;
  bool Converts() const { return problem.empty(); }
  bool Readable() const { return Converts() || decoded; }
};

ReadName FromUnicode(const std::string& text, const Target& target) {
  ReadName read;
  read.text = text;
  read.decoded = true;
  if (IsAscii(text)) {
    read.bytes = text;
    return read;
  }
  if (target.page == nullptr) {
    read.problem = "has a character that mksfx cannot convert to " + target.Label() +
                   " (it knows " + CodePageNumbers(CodePageKind::kAnsi) + ")";
    return read;
  }
  std::string converted = text;
  size_t size = converted.size();
  if (CodePageFromUtf8(*target.page, reinterpret_cast<unsigned char*>(&converted[0]), size) ==
      AnsiConversion::kDone) {
    converted.resize(size);
    read.bytes = converted;
    read.oddities = Oddities(text);
    return read;
  }
  read.problem = "has a character that " + target.Label() + " cannot hold ('" +
                 FirstUnmappable(*target.page, text) + "')";
  read.oddities = Oddities(text);
  return read;
}

ReadName ReadAs(const std::string& name, const Reading& reading, const Target& target) {
  ReadName read;
  read.text = ReadableName(name, nullptr);
  switch (reading.encoding) {
    case NameEncoding::kUtf8:
      if (IsUtf8(name)) return FromUnicode(name, target);
      read.problem = "is not UTF-8";
      return read;
    case NameEncoding::kOem: {
      std::string text;
      if (Utf8FromCodePage(*FindCodePage(reading.oemCodePage, CodePageKind::kOem), name, text))
        return FromUnicode(text, target);
      read.problem = "has a byte that " + reading.Label(target) + " leaves undefined";
      read.undefinedByte = true;
      return read;
    }
    default: {  // kAnsi
      std::string text;
      if (target.page == nullptr) {  // kept unchecked, as the system will read it
        read.bytes = name;
      } else if (Utf8FromCodePage(*target.page, name, text)) {
        read.text = text;
        read.decoded = true;
        read.bytes = name;
        read.oddities = Oddities(text);
      } else {
        read.problem = "has a byte that " + target.Label() + " leaves undefined";
        read.undefinedByte = true;
      }
      return read;
    }
  }
}

// The readings tried for a name from a DOS or Windows host that the rest leaves open, in
// the order they win a tie: the DOS page, the target's ANSI page, the DOS page that goes
// with the target's (unless --oem-codepage names the one DOS page).
std::vector<Reading> DosReadings(unsigned oemCodePage, unsigned targetCodePage) {
  std::vector<Reading> readings{
      {NameEncoding::kOem, oemCodePage != 0 ? oemCodePage : kDefaultOemCodePage},
      {NameEncoding::kAnsi, 0}};
  if (oemCodePage == 0)
    for (const PagePair& pair : kDosPageOfAnsi)
      if (pair.ansi == targetCodePage && pair.oem != kDefaultOemCodePage &&
          FindCodePage(pair.oem, CodePageKind::kOem) != nullptr)
        readings.push_back({NameEncoding::kOem, pair.oem});
  return readings;
}

// Whether the name is left to DosReadings: no flag on UTF-8, no Unicode Path field, not ASCII
// and not UTF-8, from a DOS or Windows host.
bool LeftToDosReadings(const ZipEntry& entry) {
  return !IsAscii(entry.name) && !IsUtf8(entry.name) && MadeOnDosOrWindows(entry.versionMadeBy) &&
         !UnicodePathName(entry.centralExtra, entry.name) &&
         !UnicodePathName(entry.localExtra, entry.name);
}

// The name of an entry that is not left to DosReadings.
ReadName ReadDecided(const ZipEntry& entry, const NameReading& reading, const Target& target) {
  const Reading utf8{NameEncoding::kUtf8, 0}, ansi{NameEncoding::kAnsi, 0};
  ReadName read;
  switch (reading.encoding) {
    case NameEncoding::kUtf8:
      read = ReadAs(entry.name, utf8, target);
      if (!read.Converts() && !IsUtf8(entry.name))
        read.problem = "--name-encoding says UTF-8, but the name " + read.problem;
      return read;
    case NameEncoding::kOem:
      return ReadAs(entry.name,
                    {NameEncoding::kOem, reading.oemCodePage != 0 ? reading.oemCodePage
                                                                  : kDefaultOemCodePage},
                    target);
    case NameEncoding::kAnsi: return ReadAs(entry.name, ansi, target);
    default: break;
  }
  // The guess. A flag on a name that is not UTF-8 is wrong, and the name is read as if it
  // had none.
  if ((entry.flags & kFlagUtf8) && IsUtf8(entry.name)) return FromUnicode(entry.name, target);
  for (const Bytes* extra : {&entry.centralExtra, &entry.localExtra})
    if (std::optional<std::string> unicode = UnicodePathName(*extra, entry.name))
      return FromUnicode(*unicode, target);
  if (IsUtf8(entry.name)) return FromUnicode(entry.name, target);  // ASCII too
  read = ReadAs(entry.name, ansi, target);
  if (!read.Converts())
    read.problem = "is neither UTF-8 nor text of " + target.Label() + " (it " + read.problem + ")";
  return read;
}

// How unlike names the text of a reading is, over all the names: their odd characters, and
// one more for each name the target page cannot hold under it (it would be stored as UTF-8).
unsigned Unlikeness(const std::vector<std::vector<ReadName>>& names, size_t reading) {
  unsigned unlike = 0;
  for (const std::vector<ReadName>& name : names)
    unlike += name[reading].oddities + (name[reading].Converts() ? 0 : 1);
  return unlike;
}

size_t Unread(const std::vector<std::vector<ReadName>>& names, size_t reading) {
  return size_t(std::count_if(names.begin(), names.end(), [&](const std::vector<ReadName>& name) {
    return !name[reading].Readable();
  }));
}

// An archive's names come from one tool in one encoding, so one reading serves them all, and
// every name comes out as it was written: the reading that reads the most names as text, and
// of those the one under which they are least unlike names, the earliest on a tie. A single
// name can read well more than one way ("Jalá", "Jalß"); the archive's other names decide it.
// A name the archive's reading cannot read is refused.
std::vector<ReadName> DosReadingOf(const std::vector<std::vector<ReadName>>& names,
                                   const std::vector<Reading>& readings, const Target& target) {
  size_t archive = 0;
  for (size_t k = 1; k < readings.size(); ++k) {
    const size_t unread = Unread(names, k), archiveUnread = Unread(names, archive);
    if (unread < archiveUnread ||
        (unread == archiveUnread && Unlikeness(names, k) < Unlikeness(names, archive)))
      archive = k;
  }
  std::vector<ReadName> chosen;
  for (const std::vector<ReadName>& name : names) {
    if (name[archive].Readable()) {
      chosen.push_back(name[archive]);
      continue;
    }
    ReadName refused = name[archive];
    const bool readElsewhere = std::any_of(name.begin(), name.end(),
                                           [](const ReadName& read) { return read.Readable(); });
    if (readElsewhere) {
      refused.problem = name[archive].problem + ", the reading of the archive's other names";
    } else {
      refused.problem = "reads as text in no reading:";
      for (size_t k = 0; k < readings.size(); ++k)
        refused.problem += std::string(k == 0 ? " " : "; ") + "in " + readings[k].Label(target) +
                           " it " +
                           (name[k].undefinedByte ? "has a byte that the page leaves undefined"
                                                  : name[k].problem);
    }
    chosen.push_back(refused);
  }
  return chosen;
}

// The --name-encoding values other than the one given that would read every name.
std::string EncodingsThatConvertAll(const ZipArchive& archive, const NameReading& given,
                                    const Target& target) {
  std::vector<Reading> readings{{NameEncoding::kUtf8, 0}};
  for (const Reading& dos : DosReadings(given.oemCodePage, target.number))
    if (dos.encoding == NameEncoding::kOem) readings.push_back(dos);
  readings.push_back({NameEncoding::kAnsi, 0});
  std::string list;
  for (const Reading& reading : readings) {
    if (reading.encoding == given.encoding &&
        (given.encoding != NameEncoding::kOem || reading.oemCodePage == given.oemCodePage))
      continue;
    const bool all = std::all_of(archive.entries.begin(), archive.entries.end(),
                                 [&](const ZipEntry& entry) {
                                   return ReadAs(entry.name, reading, target).Readable();
                                 });
    if (all) list += (list.empty() ? "" : ", ") + reading.Option();
  }
  return list;
}

// A name that fits the target page is stored in it, as before; one that does not, and with
// `unicodeNames` any name beyond ASCII, as UTF-8.
StoredName StoredAs(const ReadName& name, bool unicodeNames) {
  const bool asUtf8 = name.decoded && (!name.Converts() || (unicodeNames && !IsAscii(name.text)));
  return asUtf8 ? StoredName{name.text, true} : StoredName{name.bytes, false};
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

void ConvertEntryNames(ZipArchive& archive, const NameReading& reading, unsigned targetCodePage,
                       bool unicodeNames) {
  if (reading.encoding == NameEncoding::kRaw) return;
  const Target target{FindCodePage(targetCodePage, CodePageKind::kAnsi), targetCodePage};
  const std::vector<Reading> dosReadings = DosReadings(reading.oemCodePage, targetCodePage);
  std::vector<ReadName> names;
  std::vector<size_t> open;  // entries left to DosReadings
  std::vector<std::vector<ReadName>> openReadings;
  for (const ZipEntry& entry : archive.entries) {
    if (reading.encoding == NameEncoding::kGuess && LeftToDosReadings(entry)) {
      open.push_back(names.size());
      openReadings.emplace_back();
      for (const Reading& dos : dosReadings)
        openReadings.back().push_back(ReadAs(entry.name, dos, target));
      names.emplace_back();
    } else {
      names.push_back(ReadDecided(entry, reading, target));
    }
  }
  const std::vector<ReadName> decided = DosReadingOf(openReadings, dosReadings, target);
  for (size_t k = 0; k < open.size(); ++k) names[open[k]] = decided[k];

  std::string list;
  size_t refused = 0;
  for (const ReadName& name : names) {
    if (name.Readable()) continue;
    ++refused;
    const bool sentence = name.problem.compare(0, 2, "--") == 0;
    list += "\n  entry '" + name.text + "': " + (sentence ? "" : "the name ") + name.problem;
  }
  if (refused > 0) {
    const std::string others = EncodingsThatConvertAll(archive, reading, target);
    throw Failure(
        "the names of " + std::to_string(refused) + (refused == 1 ? " entry" : " entries") +
        " cannot be read as text (--name-encoding names the archive's encoding):" + list +
        "\n" +
        (others.empty() ? std::string("No --name-encoding reads every name of the archive.")
                        : "--name-encoding " + others + " would read every name of the "
                          "archive; check that the names come out right."));
  }

  std::vector<ZipEntry> kept;
  for (size_t k = 0; k < archive.entries.size(); ++k) {
    ZipEntry& entry = archive.entries[k];
    const bool folder = entry.IsFolder();
    const StoredName stored = StoredAs(names[k], unicodeNames);
    entry.name = WithoutLeadingDot(stored.bytes);
    // "./" stands for the unzip-to folder itself, which needs no entry.
    if (entry.name.empty() && folder && entry.uncompressedSize == 0) continue;
    if (entry.name.empty()) entry.name = stored.bytes;
    if (stored.utf8)
      entry.MarkNameUtf8();
    else
      entry.flags &= uint16_t(~kFlagUtf8);
    DropUnicodeFields(entry.localExtra);
    DropUnicodeFields(entry.centralExtra);
    kept.push_back(std::move(entry));
  }
  archive.entries.swap(kept);
}

}  // namespace mksfx
