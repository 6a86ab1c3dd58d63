// Layout of the tree after the published PE/COFF format: directories first (root, types, ids,
// languages), then the data entries, then the data, each piece 8-byte aligned.
#include "tools/mksfx/pe/resource_section.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace mksfx {
namespace {

const size_t kDirectorySize = 16;  // characteristics, time stamp, version, two counts
const size_t kEntrySize = 8;       // id, then an offset (high bit: to a subdirectory)
const size_t kDataEntrySize = 16;  // address, size, code page, reserved
const uint32_t kSubdirectory = 0x80000000;
const uint32_t kNamedEntry = 0x80000000;
const unsigned kTreeDepth = 3;  // type, id, language

void PutDirectory(Bytes& out, size_t at, size_t entries, uint32_t timeStamp) {
  Set32(&out[at + 4], timeStamp);
  Set16(&out[at + 14], uint16_t(entries));  // all entries by id; the rest stays zero
}

void PutEntry(Bytes& out, size_t directory, size_t index, uint32_t id, uint32_t target) {
  unsigned char* entry = &out[directory + kDirectorySize + kEntrySize * index];
  Set32(entry, id);
  Set32(entry + 4, target);
}

using Tree = std::map<uint16_t, std::map<uint16_t, std::map<uint16_t, const Bytes*>>>;

size_t DirectoryBytes(size_t entries) { return kDirectorySize + kEntrySize * entries; }

}  // namespace

Bytes BuildResourceSection(const std::vector<Resource>& resources, uint32_t sectionAddress,
                           uint32_t timeStamp) {
  Tree tree;  // std::map keeps ids ascending, as the format requires
  for (const Resource& resource : resources)
    tree[resource.type][resource.id][resource.language] = &resource.data;

  // Sizes first, so that every offset is known when it is written.
  size_t directories = DirectoryBytes(tree.size()), leaves = 0;
  for (const auto& [type, ids] : tree) {
    directories += DirectoryBytes(ids.size());
    for (const auto& [id, languages] : ids) {
      directories += DirectoryBytes(languages.size());
      leaves += languages.size();
    }
  }
  Bytes out(directories + kDataEntrySize * leaves, 0);
  size_t nextDirectory = DirectoryBytes(tree.size()), nextLeaf = directories;

  PutDirectory(out, 0, tree.size(), timeStamp);
  size_t typeIndex = 0;
  for (const auto& [type, ids] : tree) {
    const size_t typeDirectory = nextDirectory;
    nextDirectory += DirectoryBytes(ids.size());
    PutEntry(out, 0, typeIndex++, type, uint32_t(typeDirectory) | kSubdirectory);
    PutDirectory(out, typeDirectory, ids.size(), timeStamp);
    size_t idIndex = 0;
    for (const auto& [id, languages] : ids) {
      const size_t idDirectory = nextDirectory;
      nextDirectory += DirectoryBytes(languages.size());
      PutEntry(out, typeDirectory, idIndex++, id, uint32_t(idDirectory) | kSubdirectory);
      PutDirectory(out, idDirectory, languages.size(), timeStamp);
      size_t languageIndex = 0;
      for (const auto& [language, data] : languages) {
        const size_t leaf = nextLeaf;
        nextLeaf += kDataEntrySize;
        PutEntry(out, idDirectory, languageIndex++, language, uint32_t(leaf));
        out.resize(size_t(AlignUp(out.size(), 8)), 0);
        Set32(&out[leaf], sectionAddress + uint32_t(out.size()));
        Set32(&out[leaf + 4], uint32_t(data->size()));
        PutBytes(out, *data);
      }
    }
  }
  return out;
}

namespace {

struct TreeReader {
  const Bytes& image;
  size_t root;   // file offset
  size_t limit;  // end of the directory's bytes in the file
  std::set<size_t> directoriesRead;
  std::vector<ResourceLocation> found;

  const unsigned char* At(size_t offset, size_t size) {
    if (offset > limit - root || size > limit - root - offset)
      throw Failure("the resource directory points outside itself");
    return &image[root + offset];
  }

  // `path` holds the ids on the way down: type, then id. Each level goes one step deeper, each
  // directory is read once and the leaves are counted, so every entry read leads to a new
  // directory or a counted leaf: the work stays in proportion to the directory's size.
  void ReadDirectory(size_t offset, unsigned depth, uint16_t path[2]) {
    if (!directoriesRead.insert(offset).second)
      throw Failure("the resource directory reaches one of its directories twice");
    const unsigned char* header = At(offset, kDirectorySize);
    const unsigned named = Get16(header + 12), byId = Get16(header + 14);
    if (named != 0) throw Failure("the resource directory names an entry by text");
    for (unsigned i = 0; i < byId; ++i) {
      const unsigned char* entry = At(offset + DirectoryBytes(i), kEntrySize);
      const uint32_t id = Get32(entry), target = Get32(entry + 4);
      if (id & kNamedEntry) throw Failure("the resource directory names an entry by text");
      const bool subdirectory = (target & kSubdirectory) != 0;
      if (subdirectory != (depth + 1 < kTreeDepth))
        throw Failure("the resource directory is not three levels deep");
      if (subdirectory) {
        path[depth] = uint16_t(id);
        ReadDirectory(target & ~kSubdirectory, depth + 1, path);
      } else {
        ReadLeaf(target, path, uint16_t(id));
      }
    }
  }

  void ReadLeaf(size_t offset, const uint16_t path[2], uint16_t language) {
    if (found.size() == kMostResources)
      throw Failure("the resource directory holds more than " + std::to_string(kMostResources) +
                    " resources");
    const unsigned char* leaf = At(offset, kDataEntrySize);
    found.push_back({path[0], path[1], language, Get32(leaf), Get32(leaf + 4)});
  }
};

}  // namespace

std::vector<ResourceLocation> ReadResources(const Bytes& image, const PeLayout& layout) {
  const DataDirectory directory = GetDataDirectory(image, layout, kResourceDirectory);
  if (directory.address == 0 && directory.size == 0) return {};
  const std::optional<size_t> root =
      FileOffsetOf(image, layout, directory.address, directory.size);
  if (!root) throw Failure("the resource directory lies outside the file");
  TreeReader reader{image, *root, *root + directory.size, {}, {}};
  uint16_t path[2] = {0, 0};
  reader.ReadDirectory(0, 0, path);
  return reader.found;
}

Bytes ResourceData(const Bytes& image, const PeLayout& layout, const ResourceLocation& resource) {
  const std::optional<size_t> data = FileOffsetOf(image, layout, resource.address, resource.size);
  if (!data) throw Failure("a resource's data lies outside the file");
  return Bytes(image.begin() + ptrdiff_t(*data), image.begin() + ptrdiff_t(*data + resource.size));
}

}  // namespace mksfx
