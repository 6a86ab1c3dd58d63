// The checks run in the stub's order; each one is reported by name, whatever the others
// found, so that a user sees every reason an image would be refused.
#include "tools/mksfx/check/image_check.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

#include "tools/common/record_code_page.h"
#include "tools/mksfx/pe/pe_image.h"
#include "tools/mksfx/zip/entry_rules.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

using sfxtools::CodePage;
using sfxtools::CodePageKind;
using sfxtools::FindCodePage;
using sfxtools::ReadableName;
using sfxtools::ReadableUtf8;
using sfxtools::RecordedCodePage;

namespace {

struct FlagName {
  uint32_t flag;
  const char* name;
};

// The order here is the order in which FlagList and FlagNames give the names.
const FlagName kFlagNames[] = {
    {SFX_OVERWRITE, "overwrite"},
    {SFX_HAS_CAPTION, "caption"},
    {SFX_ASK_PASSWORD, "ask-password"},
    {SFX_AUTO_UNZIP, "auto"},
    {SFX_CRC_AFTER_PE_HEADERS, "crc-after-headers"},
    {SFX_SPANNED, "spanned"},
    {SFX_SPANNED_EXE, "spanned-exe"},
    {SFX_TITLE_FROM_CAPTION, "title-from-caption"},
    {SFX_MSG_ASK, "message-question"},
    {SFX_MSG_OKCANCEL, "ok-cancel"},
    {SFX_RUN_PROGRAM, "run-program"},
    {SFX_TEMP_FOLDER, "temp-folder"},
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// An empty failure marks a passed check; lines keep the order they were added in, which is the
// order PrintReport shows them.
void Add(ImageReport& report, const std::string& name, const std::string& failure,
         const std::string& detail = "") {
  report.checks.push_back({name, failure, detail});
}

void CheckCrc(const Bytes& image, ImageReport& report) {
  const SfxConfig& config = report.config;
  if (config.stubCrc == 0) return Add(report, "stub CRC", "", "0: not checked by the stub");
  std::string problem;
  // No value means the CRC cannot be taken over this layout, and problem then holds the reason.
  const std::optional<uint32_t> crc = ComputeStubCrc(image, config.zipStart, config.flags, problem);
  if (!crc) return Add(report, "stub CRC", problem);
  if (*crc != config.stubCrc)
    return Add(report, "stub CRC",
               "the record holds " + Hex(config.stubCrc) + " but the file gives " + Hex(*crc) +
                   " (the file was changed after it was built)");
  Add(report, "stub CRC", "", Hex(*crc));
}

// Which Windows the file is for; the stub itself never looks, but a user choosing between the
// 32-bit and the 64-bit self-extractor wants to know.
// Also what the loader must reserve to start it: the archive is read through the file, so a
// self-extractor that declares it all for mapping cannot start once it nears the 2 GB a 32-bit
// process has (older builders did that).
void CheckArchitecture(const Bytes& image, ImageReport& report) {
  // 2^30 bytes, 1 GiB, which is well below the 2 GB a 32-bit process has.
  const uint32_t kLargestLoadable = 1u << 30;
  try {
    const PeLayout layout = ReadPeLayout(image);
    Add(report, "executable", "", ArchitectureName(layout));
    // A Failure from ReadPeLayout or ImageSize is reported under executable, and the loading line
    // is then left out.
    const uint32_t reserved = ImageSize(image, layout);
    const std::string detail = std::to_string(reserved) + " bytes of address space";
    if (reserved > kLargestLoadable)
      return Add(report, "loading", "it asks for " + detail + ", more than Windows can be " +
                                        "relied on to find for a program (rebuild it with mksfx)");
    Add(report, "loading", "", detail);
  } catch (const Failure& failure) {
    Add(report, "executable", failure.what());
  }
}

void CheckPeEntryPoint(const Bytes& image, ImageReport& report) {
  const uint32_t expected = report.config.entryPoint;
  // Offset 60 holds the DOS header's pointer to the PE headers; a file under 64 bytes gets its own
  // size instead, which the next test rejects.
  const size_t peOffset = image.size() >= 64 ? Get32(&image[60]) : image.size();
  // The subtraction comes after peOffset is bounded by the size, so a large pointer cannot
  // overflow a sum.
  if (peOffset > image.size() || image.size() - peOffset < kPeHeadersSize)
    return Add(report, "entry point", "the PE headers lie outside the file");
  const uint32_t actual = Get32(&image[peOffset + kEntryPointInPeHeaders]);
  if (actual != expected)
    return Add(report, "entry point",
               "the PE headers hold " + Hex(actual) + " but the record holds " + Hex(expected));
  Add(report, "entry point", "", Hex(actual));
}

void CheckHeaderBlock(const Bytes& image, ImageReport& report) {
  const SfxConfig& config = report.config;
  // headerStart 0 means the image has no texts block, and the check passes.
  if (config.headerStart == 0) return Add(report, "settings texts", "", "none");
  // With headerStart ≤ zipStart ≤ size, the block's pointer and length stay inside the image.
  if (config.headerStart > config.zipStart || config.zipStart > image.size())
    return Add(report, "settings texts",
               "headerStart and zipStart do not describe a block inside the file");
  // ParseHeaderBlock fills report.texts and returns an empty string when the block reads;
  // CheckRunProgram later looks for this line by its name.
  const std::string problem =
      ParseHeaderBlock(&image[config.headerStart], config.zipStart - config.headerStart,
                       config.flags, report.texts);
  Add(report, "settings texts", problem,
      std::to_string(config.zipStart - config.headerStart) + " bytes");
}

void CheckEndRecord(const Bytes& image, ImageReport& report) {
  const uint32_t at = report.config.endRecordStart;
  if (report.config.flags & SFX_SPANNED)
    return Add(report, "end record", "", "not probed (spanned)");
  if (at == 0) return Add(report, "end record", "", "not probed (offset 0)");
  // Widening to 64 bits keeps at + 4 from wrapping when the offset is near 2^32.
  if (uint64_t(at) + 4 > image.size() || Get32(&image[at]) != kEndRecordSignature)
    return Add(report, "end record",
               "no end of central directory record at offset " + std::to_string(at));
  Add(report, "end record", "", "at offset " + std::to_string(at));
}

void CheckArchive(const Bytes& image, ImageReport& report) {
  if (report.config.flags & SFX_SPANNED)
    return Add(report, "archive", "", "spans several disks; not walked");
  // Names are read in the recorded code page; archiveWalked tells PrintReport and CheckRunProgram
  // that walk holds a result.
  report.walk = WalkLikeStub(image, report.config.zipStart, report.NamePage());
  report.archiveWalked = true;
  std::string failure;
  // All problems the walk found go into one failure, joined by semicolons.
  for (const std::string& problem : report.walk.problems)
    failure += (failure.empty() ? "" : "; ") + problem;
  Add(report, "archive", failure, std::to_string(report.walk.entries.size()) + " entries");
  // CheckImage calls this after CheckHeaderBlock, so the settings texts line that CheckRunProgram
  // looks for is already there.
  CheckRunProgram(report);
}

// Line breaks and quotes as the escapes a reader of the quoted text expects.
std::string WithBreaksEscaped(const std::string& text) {
  // Runs before ReadableName, so breaks become \n and \r instead of \x0A and \x0D; other control
  // bytes are still escaped as \xNN afterwards.
  std::string escaped;
  for (char c : text) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '"')
      escaped += "\\\"";
    else
      escaped += c;
  }
  return escaped;
}

// A settings text, which the builder wrote in the recorded code page, as quoted UTF-8. Like
// every text from the file, it reaches the terminal with its control characters escaped
// (ESC and BEL would act on the terminal), as \xNN of the bytes stored.
std::string Quoted(const std::string& text, const CodePage* page) {
  return "\"" + ReadableName(WithBreaksEscaped(text), page) + "\"";
}

// A text the file holds in UTF-16 (the version texts), given as UTF-8.
std::string QuotedUtf8(const std::string& text) {
  return "\"" + ReadableUtf8(WithBreaksEscaped(text)) + "\"";
}

// The stub runs the command only under its flag; without it the text is never used.
std::string RunCommandShown(const ImageReport& report, const CodePage* page) {
  // Without the flag, the command text is not shown at all, even when the block holds one.
  if ((report.config.flags & SFX_RUN_PROGRAM) == 0) return "none";
  return Quoted(report.texts.command, page);
}

std::string FlagList(uint32_t flags) {
  std::string list;
  for (const FlagName& name : kFlagNames)
    if (flags & name.flag) list += std::string(list.empty() ? "" : ", ") + name.name;
  // Bits with no name in kFlagNames are left out, so a value made only of such bits still reads
  // none.
  return list.empty() ? "none" : list;
}

// Not a start-up check: the stub never reads its resources, but Windows does before it starts.
void CheckResources(const Bytes& image, ImageReport& report) {
  try {
    // On a Failure, report.resources keeps its earlier value, and PrintReport prints its empty
    // fields.
    report.resources = SummariseResources(image);
  } catch (const Failure& failure) {
    return Add(report, "resources", failure.what());
  }
  const ResourceSummary& found = report.resources;
  const bool none =
      found.executionLevel.empty() && found.iconSizes.empty() && found.version.empty();
  Add(report, "resources", "", none ? "none" : "manifest, icon and version");
}

const char* MethodLabel(uint16_t method) {
  // Any method other than stored and deflate is reported as other.
  return method == kStored ? "stored" : method == kDeflated ? "deflate" : "other";
}

}  // namespace

const CodePage* ImageReport::NamePage() const {
  // A recorded 0 reads as 1252; the result is null when no ANSI table of that number is known, and
  // names then show every byte above 0x7F as an escape.
  return FindCodePage(RecordedCodePage(config), CodePageKind::kAnsi);
}

std::vector<std::string> ImageReport::FailedChecks() const {
  std::vector<std::string> failed;
  for (const CheckLine& check : checks)
    if (!check.failure.empty()) failed.push_back(check.name);
  return failed;
}

void CheckRunProgram(ImageReport& report) {
  // The line is matched by the exact name CheckHeaderBlock gives it, so renaming that line would
  // keep this check from ever running.
  const auto texts =
      std::find_if(report.checks.begin(), report.checks.end(),
                   [](const CheckLine& line) { return line.name == "settings texts"; });
  const bool textsRead = texts != report.checks.end() && texts->failure.empty();
  // Adds no line at all when the run flag is off, when the texts did not read, or when the archive
  // was not walked, as with spanned images.
  if ((report.config.flags & SFX_RUN_PROGRAM) == 0 || !textsRead || !report.archiveWalked) return;
  std::vector<EntryName> names;
  for (const WalkedEntry& entry : report.walk.entries) names.push_back({entry.name, entry.flags});
  // The command is checked against the name and flags of every walked entry, in the recorded code
  // page.
  const std::string problem = RunCommandProblem(report.texts.command, names, report.NamePage());
  Add(report, "run program",
      problem.empty() ? "" : "the self-extractor could never start it: " + problem);
}

ImageReport CheckImage(const Bytes& image) {
  ImageReport report;
  // Searches the whole image for the record; without one, no other check runs and hasConfig stays
  // false, so PrintReport shows empty resources and this one line.
  const std::optional<size_t> record = FindConfig(image, image.size());
  if (!record) {
    Add(report, "configuration record", "its magic does not occur in the file");
    return report;
  }
  report.hasConfig = true;
  // Every later check reads its offsets and flags from this copy in report.config.
  report.config = LoadConfig(image, *record);
  Add(report, "configuration record", "", "at offset " + std::to_string(*record));
  CheckCrc(image, report);
  CheckArchitecture(image, report);
  CheckPeEntryPoint(image, report);
  // A record with complete 0 fails this line, but the checks after it still run.
  if (report.config.complete == 0)
    Add(report, "complete", "the builder did not finish this self-extractor");
  else
    Add(report, "complete", "", "yes");
  CheckHeaderBlock(image, report);
  CheckEndRecord(image, report);
  CheckArchive(image, report);
  CheckResources(image, report);
  return report;
}

void PrintReport(std::ostream& out, const ImageReport& report) {
  if (report.hasConfig) {
    const SfxConfig& config = report.config;
    // page may be null; Quoted then escapes every byte above 0x7F.
    const CodePage* page = report.NamePage();
    out << "Settings:\n"
        << "  default folder:  " << Quoted(report.texts.folder, page) << "\n"
        << "  opening message: " << Quoted(report.texts.message, page) << "\n"
        << "  caption:         " << Quoted(report.texts.caption, page) << "\n"
        << "  info text:       " << Quoted(report.texts.info, page) << "\n"
        << "  run program:     " << RunCommandShown(report, page) << "\n"
        << "  temporary mode:  " << ((config.flags & SFX_TEMP_FOLDER) ? "on" : "off") << "\n"
        << "  flags:           " << Hex(config.flags) << " (" << FlagList(config.flags) << ")\n"
        << "  layout:          settings texts at " << config.headerStart << ", archive at "
        << config.zipStart << ", end record at " << config.endRecordStart << "\n"
        << "  total size:      " << config.totalSize << " bytes\n"
        << "  code page:       " << RecordedCodePage(config)
        << " (of the names and settings texts)\n";
  }
  const ResourceSummary& resources = report.resources;
  const std::string& level = resources.executionLevel;
  out << "Resources:\n"
      << "  execution level:  " << (level.empty() ? "none (no manifest)" : ReadableUtf8(level))
      << "\n"
      << "  icon sizes:       " << (resources.iconSizes.empty() ? "none" : resources.iconSizes)
      << "\n";
  // Each version key is padded to 18 columns, colon included, so the values line up.
  for (const auto& [key, value] : resources.version)
    out << "  " << std::left << std::setw(18) << (ReadableUtf8(key) + ":") << std::right
        << QuotedUtf8(value) << "\n";
  if (report.archiveWalked) {
    out << "Entries:\n"
        << "  method   compressed  uncompressed  name\n";
    for (const WalkedEntry& entry : report.walk.entries) {
      // The widths 7, 12 and 14 align with the column header printed above.
      out << "  " << std::left << std::setw(7) << MethodLabel(entry.method) << std::right
          << std::setw(12) << entry.compressedSize << std::setw(14) << entry.uncompressedSize
          << "  " << ShownName(entry.name, entry.flags, report.NamePage())
          << ((entry.flags & kFlagUtf8) ? "  (Unicode)" : "")
          << ((entry.flags & kFlagEncrypted) ? "  (encrypted)" : "") << "\n";
    }
    out << "  " << report.walk.entries.size() << " entries, " << report.walk.totalSize
        << " bytes uncompressed\n";
    // This is compared only for walked archives, since walk.totalSize is filled only then.
    if (report.walk.totalSize != report.config.totalSize)
      out << "  note: the record's total size differs; the progress meter will be off\n";
  }
  out << "Checks:\n";
  for (const CheckLine& check : report.checks) {
    out << "  " << check.name << ": "
        << (check.failure.empty() ? "ok" + (check.detail.empty() ? "" : " (" + check.detail + ")")
                                  : "FAILED: " + check.failure)
        << "\n";
  }
}

// Gives the same names in the same order as FlagList, as a vector that is empty rather than
// holding none when no named bit is set.
std::vector<std::string> FlagNames(uint32_t flags) {
  std::vector<std::string> names;
  for (const FlagName& name : kFlagNames)
    if (flags & name.flag) names.push_back(name.name);
  return names;
}

// MethodLabel made available outside this file.
const char* MethodName(uint16_t method) { return MethodLabel(method); }

}  // namespace mksfx
