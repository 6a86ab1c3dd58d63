#include "tools/mksfx/span/span_writer.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <system_error>

#include "tools/mksfx/image/config_record.h"
#include "tools/mksfx/pe/pe_image.h"
#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace fs = std::filesystem;

namespace mksfx {
namespace {

const char kLabelFile[] = ".windows-label";

// The disk (counted from 0) that holds stream offset `at`, and where that disk's file begins.
struct Place {
  uint16_t disk;
  uint64_t diskStart;
};
Place PlaceOf(const std::vector<uint64_t>& cuts, uint64_t at) {
  const size_t disk = size_t(std::upper_bound(cuts.begin(), cuts.end(), at) - cuts.begin());
  return {uint16_t(disk), disk == 0 ? 0 : cuts[disk - 1]};
}

// Each central header names the disk of its local header and the offset in that disk's file;
// the end record names its own disk and the directory's. The stub reads none of it.
void PointDirectoryAtDisks(Bytes& stream, uint64_t base, uint64_t endRecord,
                           const std::vector<uint64_t>& cuts) {
  if (cuts.size() >= 0xFFFF) throw Failure("the set would need more than 65535 disks");
  unsigned char* end = &stream[endRecord];
  const uint16_t entries = Get16(end + 10);
  const uint64_t directory = Get32(end + 16) - base;
  const Place endPlace = PlaceOf(cuts, endRecord);
  uint16_t onLastDisk = 0;
  uint64_t at = directory;
  for (uint16_t i = 0; i < entries; ++i) {
    unsigned char* header = &stream[at];
    const uint64_t local = Get32(header + 42) - base;
    const Place place = PlaceOf(cuts, local);
    Set16(header + 34, place.disk);
    Set32(header + 42, uint32_t(local - place.diskStart));
    if (PlaceOf(cuts, at).disk == endPlace.disk) ++onLastDisk;
    at += kCentralHeaderSize + uint64_t(Get16(header + 28)) + Get16(header + 30) + Get16(header + 32);
  }
  const Place directoryPlace = PlaceOf(cuts, directory);
  Set16(end + 4, endPlace.disk);
  Set16(end + 6, directoryPlace.disk);
  Set16(end + 8, onLastDisk);
  Set32(end + 16, uint32_t(directory - directoryPlace.diskStart));
}

// Disk 1's program holds only part of the section that a whole image has: the section's file
// data is shortened to the whole blocks the file holds (a loader refuses file data that runs
// past the end of the file; the rest stays in the file, where the stub reads it), no end
// record is probed, and the stub CRC is made again. What the loader maps stays as it was.
void FinishFirstDiskProgram(Bytes& program, uint64_t dataEnd) {
  const PeLayout layout = ReadPeLayout(program);
  unsigned char* section = &program[layout.sectionTable + 40 * (layout.sectionCount - 1)];
  const uint32_t kept = uint32_t(dataEnd - Get32(section + 20));
  Set32(section + 16, kept & ~(layout.fileAlignment - 1));

  const size_t record = *FindConfig(program, program.size());
  SfxConfig config = LoadConfig(program, record);
  config.endRecordStart = 0;  // on the last disk; a spanned self-extractor never probes it
  StoreConfigWithCrc(program, record, config);
}

[[noreturn]] void RefuseSmallFirstDisk(uint64_t room, uint64_t program, uint64_t header) {
  throw Failure("disk 1 is too small: it holds " + std::to_string(room) +
                " bytes, but the self-extractor program (" + std::to_string(program) +
                " bytes) and the first entry's local header (" + std::to_string(header) +
                " bytes) must fit on it; give a larger --span or --first-disk");
}

// The file names a disk folder may hold from an earlier build.
bool IsOurs(const fs::path& file, const std::string& exeName, const std::string& zipName) {
  const std::string name = file.filename().string();
  return name == kLabelFile || name == exeName || name == zipName;
}

// Folders NAME.diskN beyond the new set's last disk, from an earlier and larger set, go; a
// folder that holds anything mksfx did not write stops the build before anything is written.
std::vector<fs::path> StaleDiskFolders(const fs::path& output, unsigned from,
                                       const std::string& program) {
  std::vector<fs::path> stale;
  const std::string exeName = DiskFileName(program, true), zipName = DiskFileName(program, false);
  for (unsigned number = from; fs::is_directory(DiskFolder(output, number)); ++number) {
    const fs::path folder = DiskFolder(output, number);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (!IsOurs(entry.path(), exeName, zipName))
        throw Failure("the folder " + folder.string() + " of an earlier set holds " +
                      entry.path().filename().string() + ", which mksfx did not write; move "
                      "it away or remove the folder");
    stale.push_back(folder);
  }
  return stale;
}

}  // namespace

std::string DiskLabel(unsigned number) {
  char label[16];
  std::snprintf(label, sizeof label, "PKBACK# %03u", number);
  return label;
}

// In upper case, as DOS names on a floppy are.
std::string DiskFileName(const std::string& program, bool exe) {
  std::string name = program.substr(0, program.rfind('.'));
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name + (exe ? ".EXE" : ".ZIP");
}

fs::path DiskFolder(const fs::path& output, unsigned number) {
  return output.parent_path() / (output.stem().string() + ".disk" + std::to_string(number));
}

std::vector<Disk> SplitIntoDisks(const BuiltImage& built, const SpanChoices& choices,
                                 const std::string& program) {
  const Bytes& image = built.bytes;
  const SfxConfig& config = built.config;
  const DiskSize& each = *choices.disk;
  const DiskSize& first = choices.firstDisk.value_or(each);
  // The bytes the disks hold one after another: the whole image with .EXE naming, the bare
  // archive with .ZIP naming, whose disk 1 holds the program as a file of its own.
  const uint64_t base = choices.zipNaming ? config.zipStart : 0;
  const uint64_t zipEnd =
      config.endRecordStart + kEndRecordSize + Get16(&image[config.endRecordStart + 20]);
  Bytes stream(image.begin() + long(base), image.begin() + long(zipEnd));
  const uint64_t archiveStart = config.zipStart - base;
  const std::vector<Region> regions = RegionsToKeepWhole(stream, archiveStart);

  Bytes zipProgram;
  uint64_t programRoom = 0;
  if (choices.zipNaming) {
    zipProgram.assign(image.begin(), image.begin() + config.zipStart);
    zipProgram.resize(size_t(AlignUp(zipProgram.size(), ReadPeLayout(image).fileAlignment)), 0);
    programRoom = first.Footprint(zipProgram.size());
  }
  const uint64_t firstRoom = first.bytes > programRoom ? first.bytes - programRoom : 0;
  const auto capacity = [&](size_t disk) -> uint64_t {
    const DiskSize& size = disk == 0 ? first : each;
    return (disk == 0 ? firstRoom : size.bytes) / size.cluster * size.cluster;
  };
  if (capacity(0) < regions.front().end)
    RefuseSmallFirstDisk(first.bytes, programRoom + archiveStart, regions.front().end - archiveStart);
  const std::vector<uint64_t> cuts = ChooseCuts(stream.size(), regions, capacity);
  PointDirectoryAtDisks(stream, base, config.endRecordStart - base, cuts);

  std::vector<Disk> disks(cuts.size() + 1);
  for (size_t k = 0; k < disks.size(); ++k) {
    const uint64_t from = k == 0 ? 0 : cuts[k - 1];
    const uint64_t to = k < cuts.size() ? cuts[k] : stream.size();
    Bytes part(stream.begin() + long(from), stream.begin() + long(to));
    disks[k].label = DiskLabel(unsigned(k + 1));
    if (k == 0 && choices.zipNaming) {
      FinishFirstDiskProgram(zipProgram, config.zipStart);
      disks[k].files.push_back({DiskFileName(program, true), zipProgram});
    } else if (k == 0) {
      FinishFirstDiskProgram(part, part.size());
    }
    disks[k].files.push_back({DiskFileName(program, !choices.zipNaming), std::move(part)});
  }
  return disks;
}

void WriteDiskFolders(const std::vector<Disk>& disks, const SpanChoices& choices,
                      const fs::path& output) {
  const std::string program = output.filename().string();
  const std::vector<fs::path> stale = StaleDiskFolders(output, unsigned(disks.size() + 1), program);
  for (const fs::path& folder : stale) fs::remove_all(folder);

  std::cout << output.string() << ": a set of " << disks.size() << " disks ("
            << choices.disk->Describe() << " each";
  if (choices.firstDisk) std::cout << ", disk 1: " << choices.firstDisk->Describe();
  std::cout << "), the archive in " << DiskFileName(program, !choices.zipNaming)
            << " files. Label each disk as shown:\n";
  for (size_t k = 0; k < disks.size(); ++k) {
    const fs::path folder = DiskFolder(output, unsigned(k + 1));
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw Failure("cannot create the folder " + folder.string() + ": " + error.message());
    // A file of the other naming, from an earlier build, would be read as part of this set.
    for (bool exe : {true, false}) {
      const std::string name = DiskFileName(program, exe);
      if (std::none_of(disks[k].files.begin(), disks[k].files.end(),
                       [&](const DiskFile& file) { return file.name == name; }))
        fs::remove(folder / name, error);
    }
    const std::string label = disks[k].label + "\n";
    WriteFileAtomically(folder / kLabelFile, Bytes(label.begin(), label.end()));
    std::cout << "  disk " << k + 1 << "  label \"" << disks[k].label << "\"  " << folder.string()
              << "/:";
    for (const DiskFile& file : disks[k].files) {
      WriteFileAtomically(folder / file.name, file.bytes);
      std::cout << "  " << file.name << " (" << file.bytes.size() << " bytes)";
    }
    std::cout << "\n";
  }
  std::cout << "Start " << DiskFileName(program, true)
            << " from disk 1; it asks for each further disk by its number.\n";
}

}  // namespace mksfx
