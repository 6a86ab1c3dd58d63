// mksfx --check on a set of disks: the program on disk 1 as the stub checks itself, each
// disk's label and file, the rules for where a disk may end, the central directory's disks
// and offsets, and every entry's data across the disks.
#pragma once
#include <filesystem>
#include <vector>

#include "tools/mksfx/check/image_check.h"
#include "tools/mksfx/span/span_writer.h"

namespace mksfx {

// The disks found from `given`: disk 1's folder NAME.disk1 or a file in it; the later disks
// are the folders NAME.disk2, NAME.disk3, ... beside it. Throws Failure when there is none.
std::vector<Disk> ReadDiskSet(const std::filesystem::path& given);

ImageReport CheckDiskSet(const std::vector<Disk>& disks);

// What --check reports on `path`: a self-extractor file, or a set (disk 1's folder, or the
// program on disk 1).
ImageReport CheckSelfExtractorAt(const std::filesystem::path& path);

}  // namespace mksfx
