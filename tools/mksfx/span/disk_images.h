// Floppy images of a set's disks, made with mtools: FAT12 of the format asked for, the volume
// label that names the disk, and the disk's files in the root folder. They go to real floppies
// (dd) or into an emulator's or a virtual machine's drive.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/mksfx/span/span_writer.h"

namespace mksfx {

// NAME-1.img, NAME-2.img, ... beside `output`, each of `floppy` (a floppy format). The label
// and the files bear the time `fixedTime` (SOURCE_DATE_EPOCH, as UTC), or else the current
// time. Throws Failure, naming the command, when mtools is missing or fails.
void WriteDiskImages(const std::vector<Disk>& disks, const DiskSize& floppy,
                     const std::filesystem::path& output, std::optional<uint32_t> fixedTime);

}  // namespace mksfx
