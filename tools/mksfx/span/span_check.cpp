/*
 * Reads a set of disk folders named NAME.disk1, NAME.disk2, ... and checks it as the stub would
 * read it. ReadDiskSet loads each folder's label and files. CheckDiskSet runs CheckImage on disk
 * 1's .EXE and removes its archive line; for a program flagged as spanned it then checks labels
 * and files, record boundaries at each disk's end and the central directory's disk and offset
 * pointers, and walks the joined archive. Each check adds one line to the ImageReport, where an
 * empty failure text means the check passed. CheckSelfExtractorAt chooses between a single file
 * and a set.
 */
#include "tools/mksfx/span/span_check.h"

#include <algorithm>
#include <cctype>

#include "tools/mksfx/span/span_layout.h"
#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace fs = std::filesystem;

namespace mksfx {
namespace {

// This file in a disk folder holds the disk's label; it is never counted among the disk's files.
const char kLabelFile[] = ".windows-label";
const std::string kDiskSuffix = ".disk";

void Add(ImageReport& report, const std::string& name, const std::string& failure,
         const std::string& detail = "") {
  report.checks.push_back({name, failure, detail});
}

// The disk number the stub reads from a label: "PKBACK#", then after the first blank or '.'
// the first run of digits (16 bits); -1 when the label names no disk.
long LabelNumber(const std::string& label) {
  if (label.compare(0, 7, "PKBACK#") != 0) return -1;
  const size_t mark = label.find_first_of(" .");
  const size_t digits = label.find_first_of("0123456789", mark == std::string::npos ? label.size() : mark);
  // With no blank or '.', the digit search starts at the end of the label, and -1 is returned.
  if (mark == std::string::npos || digits == std::string::npos) return -1;
  unsigned number = 0;
  for (size_t at = digits; at < label.size() && std::isdigit(static_cast<unsigned char>(label[at])); ++at)
    number = (number * 10 + unsigned(label[at] - '0')) & 0xFFFF;
  return long(number);
}

// Compares the last four characters after upper-casing them, so `extension` must be given in upper
// case, as ".EXE" is.
bool HasExtension(const std::string& name, const char* extension) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
  return tail == extension;
}

const DiskFile* FindFile(const Disk& disk, const std::string& name) {
  for (const DiskFile& file : disk.files)
    if (file.name == name) return &file;
  return nullptr;
}

// Each disk bears the label of its number and the file the stub opens on it. False when a
// file is missing, so that the archive cannot be read across the disks.
bool CheckDisks(const std::vector<Disk>& disks, const std::string& archiveName, ImageReport& report) {
  std::string problems;
  bool complete = true;
  // A wrong label is reported but leaves `complete` true; only a missing archive file makes it
  // false, because the byte checks that follow need every disk's file.
  for (size_t k = 0; k < disks.size(); ++k) {
    const std::string disk = "disk " + std::to_string(k + 1);
    if (LabelNumber(disks[k].label) != long(k + 1))
      problems += "; " + disk + " is labelled \"" + disks[k].label + "\", not " + DiskLabel(unsigned(k + 1));
    if (FindFile(disks[k], archiveName) == nullptr) {
      problems += "; " + disk + " lacks " + archiveName;
      complete = false;
    }
  }
  // Each problem is prefixed with "; ", so substr(2) drops the first separator.
  Add(report, "disks", problems.empty() ? "" : problems.substr(2),
      std::to_string(disks.size()) + " disks, the archive in " + archiveName);
  return complete;
}

// No disk ends inside a record the stub reads again whole, and the first local header lies
// whole on disk 1.
void CheckLayout(const Bytes& stream, uint64_t archiveStart, const std::vector<uint64_t>& cuts,
                 ImageReport& report) {
  std::vector<Region> regions;
  try {
    // When RegionsToKeepWhole cannot parse the stream, its message becomes the layout failure and
    // no cut is checked.
    regions = RegionsToKeepWhole(stream, archiveStart);
  } catch (const Failure& failure) {
    return Add(report, "disk layout", failure.what());
  }
  std::string problems;
  // The first region is taken to be the first local header, and the first cut is the end of disk
  // 1.
  if (!cuts.empty() && regions.front().end > cuts.front())
    problems += "; the first local header does not lie whole on disk 1";
  for (size_t k = 0; k < cuts.size(); ++k)
    if (const Region* region = RegionCut(regions, cuts[k]))
      problems += "; disk " + std::to_string(k + 1) + " ends inside " + region->what;
  Add(report, "disk layout", problems.empty() ? "" : problems.substr(2),
      "no disk ends inside a record");
}

// Each central header points at its local header by disk and offset in that disk's file.
void CheckDirectory(const Bytes& stream, const std::vector<uint64_t>& diskStarts,
                    ImageReport& report) {
  const auto problem = [&](const std::string& text) { Add(report, "central directory", text); };
  if (stream.size() < kEndRecordSize) return problem("the archive is too short");
  // The end record is searched for backwards, starting at the last position where a whole record
  // fits. When no signature is found, the post-decrement leaves `end` at size_t(-1).
  size_t end = stream.size() - kEndRecordSize + 1;
  while (end-- > 0 && Get32(&stream[end]) != kEndRecordSignature) {}
  if (end == size_t(-1)) return problem("no end record on the last disk");
  const unsigned char* record = &stream[end];
  const auto at = [&](uint16_t disk, uint32_t offset) -> uint64_t {
    // A disk number outside the set maps to the largest offset, which fails the bounds tests
    // below.
    return disk < diskStarts.size() ? diskStarts[disk] + offset : ~uint64_t(0);
  };
  uint64_t header = at(Get16(record + 6), Get32(record + 16));
  // The end record's own disk number counts from 0, so it must equal the number of disks less one.
  if (Get16(record + 4) + 1u != diskStarts.size())
    return problem("the end record names disk " + std::to_string(Get16(record + 4) + 1) +
                   " as the last of " + std::to_string(diskStarts.size()));
  for (uint16_t i = 0; i < Get16(record + 10); ++i) {
    if (header > stream.size() || stream.size() - header < kCentralHeaderSize ||
        Get32(&stream[header]) != kCentralHeaderSignature)
      return problem("entry " + std::to_string(i + 1) + " of the directory is not where the end record says");
    const unsigned char* central = &stream[header];
    const uint64_t local = at(Get16(central + 34), Get32(central + 42));
    if (local > stream.size() || stream.size() - local < 4 || Get32(&stream[local]) != kLocalHeaderSignature)
      return problem("entry " + std::to_string(i + 1) + " names a disk and offset with no local header");
    // The next central header follows the fixed part and the name, extra and comment fields, whose
    // lengths are at offsets 28, 30 and 32.
    header += kCentralHeaderSize + uint64_t(Get16(central + 28)) + Get16(central + 30) + Get16(central + 32);
  }
  Add(report, "central directory", "", "disks and offsets point at the local headers");
}

void CheckArchiveAcrossDisks(const Bytes& joined, ImageReport& report) {
  // The archive is walked over the joined bytes, so the stub's offsets and the name code page
  // apply as they do for a single file; all walk problems are joined into one failure line.
  report.walk = WalkLikeStub(joined, report.config.zipStart, report.NamePage());
  report.archiveWalked = true;
  std::string failure;
  for (const std::string& problem : report.walk.problems) failure += (failure.empty() ? "" : "; ") + problem;
  Add(report, "archive", failure, std::to_string(report.walk.entries.size()) + " entries across the disks");
  CheckRunProgram(report);
}

std::string ReadLabel(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder / kLabelFile, error)) return "";
  const Bytes bytes = ReadWholeFile(folder / kLabelFile);
  std::string label(bytes.begin(), bytes.end());
  while (!label.empty() && (label.back() == '\n' || label.back() == '\r')) label.pop_back();
  return label;
}

}  // namespace

std::vector<Disk> ReadDiskSet(const fs::path& given) {
  // `given` may be the first disk's folder or a file inside it.
  const fs::path first = fs::is_directory(given) ? given : given.parent_path();
  const std::string name = fs::absolute(first).lexically_normal().filename().string();
  // The folder name must end in exactly ".disk1": "setup.disk12" is refused because its match does
  // not end the name.
  const size_t suffix = name.rfind(kDiskSuffix + "1");
  if (suffix == std::string::npos || suffix + kDiskSuffix.size() + 1 != name.size())
    throw Failure("a set's disks are the folders NAME.disk1, NAME.disk2, ...; '" +
                  first.string() + "' is not the first of them");
  const std::string stem = name.substr(0, suffix);
  std::vector<Disk> disks;
  // Folders are read in number order until the first missing one, so a gap ends the set.
  for (unsigned number = 1;; ++number) {
    const fs::path folder = fs::absolute(first).lexically_normal().parent_path() /
                            (stem + kDiskSuffix + std::to_string(number));
    if (!fs::is_directory(folder)) break;
    Disk disk;
    disk.label = ReadLabel(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename() == kLabelFile) continue;
      disk.files.push_back({entry.path().filename().string(), ReadWholeFile(entry.path())});
    }
    // Sorting by name makes the file order, and so the choice of disk 1's program, independent of
    // directory order.
    std::sort(disk.files.begin(), disk.files.end(),
              [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
    disks.push_back(std::move(disk));
  }
  return disks;
}

ImageReport CheckDiskSet(const std::vector<Disk>& disks) {
  // The set is not empty here when the call comes from CheckSelfExtractorAt, which throws on an
  // empty set first.
  const auto program = std::find_if(disks.front().files.begin(), disks.front().files.end(),
                                    [](const DiskFile& file) { return HasExtension(file.name, ".EXE"); });
  if (program == disks.front().files.end()) {
    ImageReport report;
    Add(report, "disks", "disk 1 holds no .EXE program");
    return report;
  }
  ImageReport report = CheckImage(program->bytes);
  if (!report.hasConfig) return report;
  // The single-image archive check is removed because the archive spans the disks;
  // CheckArchiveAcrossDisks adds its own "archive" line.
  report.checks.erase(std::remove_if(report.checks.begin(), report.checks.end(),
                                     [](const CheckLine& line) { return line.name == "archive"; }),
                      report.checks.end());
  const uint32_t flags = report.config.flags;
  if (!(flags & SFX_SPANNED)) {
    Add(report, "disks", "the program on disk 1 is not made for a set of disks");
    return report;
  }
  const bool exeNaming = (flags & SFX_SPANNED_EXE) != 0;
  const std::string archiveName = DiskFileName(program->name, exeNaming);
  if (!CheckDisks(disks, archiveName, report)) return report;

  // The archive's bytes as the disks hold them one after another.
  Bytes stream;
  std::vector<uint64_t> diskStarts, cuts;
  for (const Disk& disk : disks) {
    // Each cut is the stream offset where a disk after the first begins, which is also where the
    // previous disk ends.
    if (!diskStarts.empty()) cuts.push_back(stream.size());
    diskStarts.push_back(stream.size());
    const Bytes& bytes = FindFile(disk, archiveName)->bytes;
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  const uint32_t zipStart = report.config.zipStart;
  // With a separate archive file, the joined bytes need the program's first zipStart bytes, so a
  // shorter program skips the byte checks.
  if (!exeNaming && program->bytes.size() < zipStart) return report;  // the CRC check says why
  // With exe naming, disk 1's file is the program itself, so the archive begins at zipStart within
  // the stream.
  const uint64_t archiveStart = exeNaming ? zipStart : 0;
  CheckLayout(stream, archiveStart, cuts, report);
  CheckDirectory(stream, diskStarts, report);
  Bytes joined = stream;
  // Prepending the program's bytes before zipStart lets the record's offsets hold in the joined
  // bytes.
  if (!exeNaming) joined.insert(joined.begin(), program->bytes.begin(), program->bytes.begin() + zipStart);
  // The disk starts are shifted by the same amount, into the joined bytes' offsets.
  for (const uint64_t start : diskStarts) report.diskStarts.push_back(start + (exeNaming ? 0 : zipStart));
  CheckArchiveAcrossDisks(joined, report);
  return report;
}

ImageReport CheckSelfExtractorAt(const fs::path& path) {
  if (!fs::is_directory(path)) {
    ImageReport report = CheckImage(ReadWholeFile(path));
    // A single image that is not spanned is reported as it is; a spanned one falls through and is
    // checked as the set in its folder.
    if (!report.hasConfig || !(report.config.flags & SFX_SPANNED)) return report;
  }
  const std::vector<Disk> disks = ReadDiskSet(path);
  if (disks.empty()) throw Failure("no disk folders found at '" + path.string() + "'");
  return CheckDiskSet(disks);
}

}  // namespace mksfx
