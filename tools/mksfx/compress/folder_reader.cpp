#include "tools/mksfx/compress/folder_reader.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <system_error>

#include "tools/mksfx/compress/deflate_encoder.h"
#include "tools/mksfx/compress/parallel_jobs.h"
#include "tools/mksfx/support/file_io.h"

namespace fs = std::filesystem;

namespace mksfx {
namespace {

const uint16_t kMadeByDos = 20;
const uint16_t kNeedsStored = 10;
const uint16_t kNeedsDeflate = 20;
const uint32_t kDosFolderAttribute = 0x10;

struct FoundItem {
  std::string name;  // entry name; folders end in '/'
  bool utf8 = false;  // the name is UTF-8, under the entry's flag
  fs::path path;
  uint64_t size = 0;  // as listed, for the progress meter; 0 for a folder
};

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Walks the tree; an empty folder is listed itself, a folder with contents only through
// them. Returns whether `folder` held anything that was kept.
bool CollectItems(const fs::path& root, const fs::path& folder, const NameRule& rule,
                  std::vector<FoundItem>& items) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) throw Failure("cannot list the folder " + Quoted(folder) + ": " + error.message());
  bool keptAny = false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const fs::path path = it->path();
    const fs::file_status link = fs::symlink_status(path);
    const fs::file_status target = fs::status(path, error);
    if (fs::is_directory(target) && !fs::is_symlink(link)) {
      if (!CollectItems(root, path, rule, items)) {
        const StoredName name = rule.NameOf(path.lexically_relative(root));
        items.push_back({name.bytes + "/", name.utf8, path});
      }
      keptAny = true;
    } else if (fs::is_regular_file(target)) {
      std::error_code unknownSize;  // reported when the file is read
      const uintmax_t size = fs::file_size(path, unknownSize);
      const StoredName name = rule.NameOf(path.lexically_relative(root));
      items.push_back({name.bytes, name.utf8, path, unknownSize ? 0 : uint64_t(size)});
      keptAny = true;
    } else {
      std::cerr << "mksfx: warning: leaving out " << Quoted(path)
                << (fs::is_directory(target) ? " (a link to a folder)\n"
                                             : " (not a file or a folder)\n");
    }
  }
  if (error) throw Failure("cannot list the folder " + Quoted(folder) + ": " + error.message());
  return keptAny;
}

ZipEntry MakeEntry(const FoundItem& item, Effort effort) {
  ZipEntry entry;
  entry.name = item.name;
  entry.versionMadeBy = kMadeByDos;
  if (item.utf8) entry.MarkNameUtf8();
  const DosStamp stamp = FileDosStamp(item.path);
  entry.modDate = stamp.date;
  entry.modTime = stamp.time;
  if (entry.IsFolder()) {
    entry.versionNeeded = kNeedsDeflate;
    entry.externalAttributes = kDosFolderAttribute;
    return entry;
  }
  const Bytes content = ReadWholeFile(item.path);
  if (content.size() > 0xFFFFFFFF)
    throw Failure("the file " + Quoted(item.path) + " is larger than 4 GB");
  entry.crc32 = Crc32(content.data(), content.size());
  entry.uncompressedSize = content.size();
  if (std::optional<Bytes> packed = Deflate(content, effort)) {
    entry.method = kDeflated;
    entry.versionNeeded = kNeedsDeflate;
    entry.data = std::move(*packed);
  } else {
    entry.method = kStored;
    entry.versionNeeded = kNeedsStored;
    entry.data = content;
  }
  entry.compressedSize = entry.data.size();
  return entry;
}

// The largest files first, so that no thread is left with a big one at the end while the
// others wait.
std::vector<size_t> LargestFirst(const std::vector<FoundItem>& items) {
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return items[a].size > items[b].size; });
  return order;
}

}  // namespace

ZipArchive ZipFolder(const fs::path& folder, Effort effort, unsigned threads,
                     const NameRule& rule, CompressionProgress& progress) {
  std::vector<FoundItem> items;
  CollectItems(folder, folder, rule, items);
  std::sort(items.begin(), items.end(),
            [](const FoundItem& a, const FoundItem& b) { return a.name < b.name; });
  uint64_t bytes = 0;
  for (const FoundItem& item : items) bytes += item.size;
  progress.Begin(items.size(), bytes);
  // Each entry lands in its own slot, in name order, whichever thread made it and when.
  ZipArchive archive;
  archive.entries.resize(items.size());
  const std::vector<size_t> order = LargestFirst(items);
  const auto compress = [&](size_t job) {
    const FoundItem& item = items[order[job]];
    archive.entries[order[job]] = MakeEntry(item, effort);
    progress.FileDone(item.size);
  };
  try {
    RunJobs(order.size(), threads, compress, [&] { progress.Wait(); });
  } catch (...) {
    progress.End();  // the message comes on a line of its own
    throw;
  }
  progress.End();
  return archive;
}

}  // namespace mksfx
