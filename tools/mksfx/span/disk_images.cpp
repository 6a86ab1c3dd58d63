#include "tools/mksfx/span/disk_images.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/mksfx/support/file_io.h"

namespace fs = std::filesystem;

namespace mksfx {
namespace {

#ifdef _WIN32
[[noreturn]] void Run(const std::vector<std::string>&, const std::string&) {
  throw Failure("--disk-images runs mtools, which mksfx uses on Linux only; write the disk "
                "folders to floppies instead");
}
#else
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `environment`: assignments put before the command.
void Run(const std::vector<std::string>& words, const std::string& environment) {
  std::string command;
  for (const std::string& word : words) command += (command.empty() ? "" : " ") + ShellQuoted(word);
  // mtools reads no configuration of the user's, so that a drive set up there changes nothing.
  const int status =
      std::system(("MTOOLSRC=/dev/null " + environment + command + " >/dev/null").c_str());
  if (status != 0)
    throw Failure("making a disk image failed (is mtools installed? Debian: apt-get install "
                  "mtools): " + command);
}
#endif

// A fixed serial number from the disk's contents, so that the same inputs give the same image.
std::string SerialOf(const Disk& disk) {
  uint32_t serial = Crc32(reinterpret_cast<const unsigned char*>(disk.label.data()), disk.label.size());
  for (const DiskFile& file : disk.files) serial ^= Crc32(file.bytes.data(), file.bytes.size());
  char text[12];
  std::snprintf(text, sizeof text, "%08X", unsigned(serial));
  return text;
}

}  // namespace

void WriteDiskImages(const std::vector<Disk>& disks, const DiskSize& floppy, const fs::path& output,
                     std::optional<uint32_t> fixedTime) {
  // mtools stamps the label and the files with SOURCE_DATE_EPOCH when it is set, else with the
  // current time; FAT holds local time, so a fixed time is written in UTC wherever the build runs.
  const std::string environment =
      fixedTime ? "SOURCE_DATE_EPOCH=" + std::to_string(*fixedTime) + " TZ=UTC0 " : "";
  for (size_t k = 0; k < disks.size(); ++k) {
    const fs::path folder = DiskFolder(output, unsigned(k + 1));
    const fs::path image =
        output.parent_path() / (output.stem().string() + "-" + std::to_string(k + 1) + ".img");
    const fs::path partial = image.string() + ".mksfx-partial";
    std::error_code ignored;
    fs::remove(partial, ignored);
    try {
      Run({"mformat", "-C", "-i", partial.string(), "-f", std::to_string(floppy.floppyKb), "-v",
           disks[k].label, "-N", SerialOf(disks[k]), "::"},
          environment);
      for (const DiskFile& file : disks[k].files)
        Run({"mcopy", "-i", partial.string(), (folder / file.name).string(), "::" + file.name},
            environment);
    } catch (const Failure&) {
      fs::remove(partial, ignored);
      throw;
    }
    fs::rename(partial, image);
    std::cout << "  disk " << k + 1 << " image: " << image.string() << "\n";
  }
}

}  // namespace mksfx
