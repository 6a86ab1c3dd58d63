// stamp_entry FILE.exe: stores the linked entry point in the configuration record.
//
// The stub compares the AddressOfEntryPoint of its own PE headers with the `entryPoint`
// field of SfxConfig at start-up; only the linker knows that address, so this runs after
// every link and writes it into the record, which is found by its magic (first occurrence).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const unsigned char kMagic[8] = {'K', 'V', 'Q', 0x01, 's', 'f', 'x', 0x02};
const size_t kEntryPointField = 54;  // offset inside SfxConfig
const size_t kRecordSize = 60;
const size_t kEntryPointInPeHeaders = 40;  // from the PE signature: 4 + 20 + 16

uint32_t Get32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

int Fail(const std::string& path, const char* why) {
  std::fprintf(stderr, "stamp_entry: %s: %s\n", path.c_str(), why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stamp_entry FILE.exe\n");
    return 2;
  }
  const std::string path = argv[1];
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot open the file");
  std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  in.close();

  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
    return Fail(path, "not an executable (no MZ header)");
  const size_t peHeaders = Get32(image, 60);
  if (peHeaders > image.size() || image.size() - peHeaders < kEntryPointInPeHeaders + 4 ||
      std::memcmp(&image[peHeaders], "PE\0\0", 4) != 0)
    return Fail(path, "not a PE executable (no PE signature)");
  const uint32_t entryPoint = Get32(image, peHeaders + kEntryPointInPeHeaders);

  size_t record = 0;
  bool found = false;
  for (; record + kRecordSize <= image.size(); ++record) {
    if (std::memcmp(&image[record], kMagic, sizeof kMagic) == 0) {
      found = true;
      break;
    }
  }
  if (!found) return Fail(path, "the configuration record (its magic) is missing");

  for (int i = 0; i < 4; ++i)
    image[record + kEntryPointField + i] = static_cast<unsigned char>(entryPoint >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(record + kEntryPointField));
  out.write(reinterpret_cast<const char*>(&image[record + kEntryPointField]), 4);
  if (!out.flush()) return Fail(path, "cannot write the file");
  return 0;
}
