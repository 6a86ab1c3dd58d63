// Where a spanned set may be cut between disks. The stub reads a record signature, a local
// header with its name and extra field, and a data descriptor again whole from the next disk
// when they come up short, so no disk may end inside one of them; entry data and encryption
// headers may cross disks. The same rules serve the builder, which picks the cuts, and
// --check, which verifies them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

// What one disk holds: a floppy format, whose files each take whole clusters, or a plain
// number of bytes.
struct DiskSize {
  uint64_t bytes = 0;        // free bytes of the format, or the bytes given
  uint32_t cluster = 1;      // files take whole clusters of this size
  unsigned floppyKb = 0;     // the floppy format (1440 for 1.44 MB); 0: not a floppy
  std::string Describe() const;
  uint64_t Footprint(uint64_t fileSize) const { return AlignUp(fileSize, cluster); }
};

// "1440k", "1.44M", "720k", "2880k", ... name floppy formats; other sizes are bytes, or
// kilobytes and megabytes of 1024 and 1048576 bytes with k and M. Throws Failure naming
// `option` for anything else.
DiskSize ParseDiskSize(const std::string& option, const std::string& text);

// The command line's choices for a set of disks.
struct SpanChoices {
  std::optional<DiskSize> disk;       // --span: what each disk holds; absent, no set
  std::optional<DiskSize> firstDisk;  // --first-disk: what disk 1 holds, when less
  bool zipNaming = false;             // --span-zip: the archive in NAME.ZIP files
  bool diskImages = false;            // --disk-images: also a floppy image of each disk
};

// Throws Failure when the choices do not go together.
void CheckSpanChoices(const SpanChoices& choices);

// Bytes [start, end) of the archive that one disk must hold whole.
struct Region {
  uint64_t start;
  uint64_t end;
  std::string what;  // for messages: "the local header of 'a.txt'"
};

// The regions of the archive in `stream`, whose first record starts at `first`, walked as
// the stub walks it: every record signature, every local header with its name and extra
// field, every data descriptor, and the end record with its comment. Throws Failure when
// the archive cannot be walked.
std::vector<Region> RegionsToKeepWhole(const Bytes& stream, uint64_t first);

// Where the disks end: `cuts[k]` is the stream offset where disk k + 2 begins, and the last
// disk ends with the stream. `capacity(k)` gives how many stream bytes disk k + 1 may hold.
// Each disk ends as late as it can without cutting a region; throws Failure when a region
// does not fit on a disk.
template <typename Capacity>
std::vector<uint64_t> ChooseCuts(uint64_t streamSize, const std::vector<Region>& regions,
                                 Capacity capacity);

// The first region that a cut lies inside, or null.
const Region* RegionCut(const std::vector<Region>& regions, uint64_t cut);

// The cut at or before `limit` (and after `from`) that lies inside no region; `from` when none.
uint64_t LatestCut(const std::vector<Region>& regions, uint64_t from, uint64_t limit);

template <typename Capacity>
std::vector<uint64_t> ChooseCuts(uint64_t streamSize, const std::vector<Region>& regions,
                                 Capacity capacity) {
  std::vector<uint64_t> cuts;
  uint64_t from = 0;
  while (streamSize - from > capacity(cuts.size())) {
    const uint64_t limit = from + capacity(cuts.size());
    const uint64_t cut = LatestCut(regions, from, limit);
    if (cut == from) {
      const Region* region = RegionCut(regions, limit);
      if (region == nullptr) throw Failure("disk " + std::to_string(cuts.size() + 1) + " has no room");
      throw Failure("the disks are too small: " + region->what + " (" +
                    std::to_string(region->end - region->start) +
                    " bytes) must lie whole on one disk");
    }
    cuts.push_back(cut);
    from = cut;
  }
  return cuts;
}

}  // namespace mksfx
