// A .ico file is a directory of 16-byte entries (width, height, colours, reserved, planes,
// bits per pixel, size, file offset), then the images. The group resource holds the same
// entries with a 2-byte resource id in place of the 4-byte offset.
#include "tools/mksfx/resources/icon_file.h"

#include <cstring>

namespace mksfx {
namespace {

const size_t kDirectoryHeader = 6;  // reserved 0, type 1 (icon), count
const size_t kFileEntry = 16;
const size_t kGroupEntry = 14;
const uint16_t kIconType = 1;
const size_t kBitmapHeader = 40;  // BITMAPINFOHEADER, which starts every image but a PNG one
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

unsigned Count(const Bytes& bytes, size_t entrySize, const std::string& what) {
  if (bytes.size() < kDirectoryHeader || Get16(&bytes[0]) != 0 || Get16(&bytes[2]) != kIconType)
    throw Failure(what + " is not an icon file (.ico)");
  const unsigned count = Get16(&bytes[4]);
  if (count == 0) throw Failure(what + " holds no image");
  if (kDirectoryHeader + entrySize * count > bytes.size())
    throw Failure(what + " is cut short: its directory runs past its end");
  return count;
}

// Width 0 stands for 256; the bit depth of old files may be 0 with only a colour count.
std::string SizeText(const unsigned char* entry) {
  const unsigned width = entry[0] ? entry[0] : 256, height = entry[1] ? entry[1] : 256;
  const unsigned bits = Get16(entry + 6);
  return std::to_string(width) + "x" + std::to_string(height) +
         (bits != 0 ? " " + std::to_string(bits) + "-bit" : "");
}

}  // namespace

std::vector<Resource> IconResources(const Bytes& icoFile, const std::string& name) {
  const unsigned count = Count(icoFile, kFileEntry, name);
  std::vector<Resource> resources;
  Resource group{kIconGroupResource, 1, kResourceLanguage, Bytes(icoFile.begin(),
                                                                  icoFile.begin() + 6)};
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = &icoFile[kDirectoryHeader + kFileEntry * i];
    const uint32_t size = Get32(entry + 8), offset = Get32(entry + 12);
    const std::string image = name + ": image " + std::to_string(i + 1) + " (" + SizeText(entry) + ")";
    if (offset > icoFile.size() || size > icoFile.size() - offset)
      throw Failure(image + " runs past the end of the file");
    const unsigned char* data = &icoFile[offset];
    const bool png = size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
    if (!png && (size < kBitmapHeader || Get32(data) != kBitmapHeader))
      throw Failure(image + " is neither a bitmap nor a PNG image");
    const uint16_t id = uint16_t(i + 1);
    resources.push_back({kIconResource, id, kResourceLanguage, Bytes(data, data + size)});
    group.data.insert(group.data.end(), entry, entry + 12);
    Put16(group.data, id);
  }
  resources.push_back(group);
  return resources;
}

std::string IconGroupSizes(const Bytes& group) {
  const unsigned count = Count(group, kGroupEntry, "the icon group");
  std::string sizes;
  for (unsigned i = 0; i < count; ++i)
    sizes += (i ? ", " : "") + SizeText(&group[kDirectoryHeader + kGroupEntry * i]);
  return sizes;
}

}  // namespace mksfx
