#include "tests/unit/image_fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/startup.h"
#include "app/unzip_folder.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"

const char kLocalSignature[] = "PK\3\4";
const char kCentralSignature[] = "PK\1\2";
const char kEndSignature[] = "PK\5\6";

namespace {

void RemoveTree(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* folder = opendir(path.c_str())) {
      while (dirent* item = readdir(folder)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(folder);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

void ReadTreeInto(const std::string& root, const std::string& relative,
                  std::map<std::string, std::string>* tree) {
  DIR* folder = opendir((root + "/" + relative).c_str());
  if (folder == nullptr) return;
  while (dirent* item = readdir(folder)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat status;
    lstat((root + "/" + path).c_str(), &status);
    if (S_ISDIR(status.st_mode)) {
      (*tree)[path + "/"] = "";
      ReadTreeInto(root, path, tree);
    } else {
      (*tree)[path] = ReadFileBytes(root + "/" + path);
    }
  }
  closedir(folder);
}

void PutLe16(std::string* to, uint16_t value) {
  to->push_back(char(value & 0xFF));
  to->push_back(char(value >> 8));
}

void PutLe32(std::string* to, uint32_t value) {
  PutLe16(to, uint16_t(value & 0xFFFF));
  PutLe16(to, uint16_t(value >> 16));
}

void SetLe32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->at(at + i) = char(value >> (8 * i));
}

// Traditional encryption as the application note gives it, over zlib's CRC table, so that the
// archives tests build share no code with the decryption under test.
class ZipCipher {
 public:
  explicit ZipCipher(const std::string& password) {
    for (char c : password) Update(uint8_t(c));
  }
  uint8_t Encrypt(uint8_t plain) {
    uint8_t cipher = plain ^ Mask();
    Update(plain);
    return cipher;
  }
  uint8_t Decrypt(uint8_t cipher) {
    uint8_t plain = cipher ^ Mask();
    Update(plain);
    return plain;
  }

 private:
  uint8_t Mask() const {
    uint32_t t = (keys_[2] | 2) & 0xFFFF;
    return uint8_t((t * (t ^ 1)) >> 8);
  }
  void Update(uint8_t plain) {
    const z_crc_t* table = get_crc_table();
    keys_[0] = uint32_t(table[(keys_[0] ^ plain) & 0xFF]) ^ (keys_[0] >> 8);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = uint32_t(table[(keys_[2] ^ (keys_[1] >> 24)) & 0xFF]) ^ (keys_[2] >> 8);
  }
  uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

// The 12-byte header (eleven bytes of filler, then the check byte) and the data, encrypted.
std::string Encrypt(const std::string& stored, const ZipEntry& entry, uint32_t crc) {
  std::string header = PseudoRandomBytes(11, crc ^ uint32_t(entry.name.size()));
  header.push_back(char(entry.flags & 8 ? entry.modTime >> 8 : crc >> 24));
  std::string plain = header + stored;
  ZipCipher cipher(entry.password);
  for (char& byte : plain) byte = char(cipher.Encrypt(uint8_t(byte)));
  return plain;
}

void Run(const std::string& command) {
  if (system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The stand-in stub: what matters to the run is only that the archive does not start at 0.
const size_t kStubSize = 1024;

}  // namespace

uint16_t GetLe16(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes.at(at)) | uint8_t(bytes.at(at + 1)) << 8);
}

uint32_t GetLe32(const std::string& bytes, size_t at) {
  return GetLe16(bytes, at) | uint32_t(GetLe16(bytes, at + 2)) << 16;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/sfx-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  MakeFolders(path);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

bool PathPresent(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  ReadTreeInto(folder, "", &tree);
  return tree;
}

std::string PseudoRandomBytes(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525 + 1013904223;
    byte = char(seed >> 24);
  }
  return bytes;
}

uint32_t Crc32Of(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

std::string RawDeflate(const std::string& data) {
  z_stream stream = {};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string packed(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  stream.avail_out = uInt(packed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

std::string BuildZip(const std::vector<ZipEntry>& entries) {
  std::string zip, central;
  for (const ZipEntry& entry : entries) {
    std::string stored = entry.method != 8       ? entry.data
                         : entry.packed.empty() ? RawDeflate(entry.data)
                                                : entry.packed;
    uint32_t crc = Crc32Of(entry.data) ^ (entry.badCrc ? 1 : 0);
    uint16_t flags = entry.flags;
    if (entry.password != nullptr) {
      stored = Encrypt(stored, entry, crc);
      flags |= 1;
    }
    uint32_t size = entry.uncompressedSize < 0 ? uint32_t(entry.data.size()) : uint32_t(entry.uncompressedSize);
    uint32_t offset = uint32_t(zip.size());
    std::string fields;   // from "version needed" to the extra length, shared by both headers
    PutLe16(&fields, 20);
    PutLe16(&fields, flags);
    PutLe16(&fields, entry.method);
    PutLe16(&fields, entry.modTime);
    PutLe16(&fields, entry.modDate);
    PutLe32(&fields, crc);
    PutLe32(&fields, uint32_t(stored.size()));
    PutLe32(&fields, size);
    PutLe16(&fields, uint16_t(entry.name.size()));
    PutLe16(&fields, 0);
    zip += kLocalSignature + fields + entry.name + stored;
    if (entry.flags & 8) {
      zip += "PK\7\10";
      PutLe32(&zip, crc);
      PutLe32(&zip, uint32_t(stored.size()));
      PutLe32(&zip, size);
    }
    central += kCentralSignature;
    PutLe16(&central, 20);   // version made by
    central += fields;
    PutLe16(&central, 0);   // comment length
    PutLe16(&central, 0);   // disk number
    PutLe16(&central, 0);   // internal attributes
    PutLe32(&central, 0);   // external attributes
    PutLe32(&central, offset);
    central += entry.name;
  }
  std::string end = kEndSignature;
  PutLe32(&end, 0);   // disk numbers
  PutLe16(&end, uint16_t(entries.size()));
  PutLe16(&end, uint16_t(entries.size()));
  PutLe32(&end, uint32_t(central.size()));
  PutLe32(&end, uint32_t(zip.size()));
  PutLe16(&end, 0);
  return zip + central + end;
}

bool PasswordPassesCheck(const std::string& bytes, size_t localAt, const std::string& password) {
  size_t header = localAt + 30 + GetLe16(bytes, localAt + 26) + GetLe16(bytes, localAt + 28);
  ZipCipher cipher(password);
  uint8_t check = 0;
  for (size_t i = 0; i < 12; ++i) check = cipher.Decrypt(uint8_t(bytes.at(header + i)));
  bool descriptor = GetLe16(bytes, localAt + 6) & 8;
  return check == (descriptor ? GetLe16(bytes, localAt + 10) >> 8 : GetLe32(bytes, localAt + 14) >> 24);
}

const char* ProducerName(Producer producer) {
  switch (producer) {
    case Producer::kZipStore: return "zip -0";
    case Producer::kZipFast: return "zip -1";
    case Producer::kZipBest: return "zip -9";
    case Producer::kPythonZipfile: return "python zipfile";
    case Producer::kBsdtar: return "bsdtar";
  }
  return "?";
}

std::string ProduceZip(Producer producer, const std::string& folder, const std::string& zipPath) {
  std::string into = "cd '" + folder + "' && ";
  switch (producer) {
    case Producer::kZipStore: Run(into + "zip -q -r -0 '" + zipPath + "' ."); break;
    case Producer::kZipFast: Run(into + "zip -q -r -1 '" + zipPath + "' ."); break;
    case Producer::kZipBest: Run(into + "zip -q -r -9 '" + zipPath + "' ."); break;
    case Producer::kBsdtar: Run(into + "bsdtar -a -cf '" + zipPath + "' ."); break;
    case Producer::kPythonZipfile:
      Run(into + "python3 -c '\n"
                 "import os, sys, zipfile\n"
                 "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                 "    for root, folders, files in sorted(os.walk(\".\")):\n"
                 "        for name in sorted(folders) + sorted(files):\n"
                 "            z.write(os.path.join(root, name)[2:])\n"
                 "' '" + zipPath + "'");
      break;
  }
  return ReadFileBytes(zipPath);
}

Image MakeImage(const std::string& zip, const std::string& defaultFolder) {
  std::string stub(kStubSize, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  std::string header = defaultFolder + std::string(5, '\0');   // the five texts, four empty
  uint32_t shift = uint32_t(stub.size() + header.size());

  std::string archive = zip;
  size_t end = archive.rfind(kEndSignature);
  if (end == std::string::npos) throw std::runtime_error("no end record");
  uint32_t centralAt = GetLe32(archive, end + 16);
  uint16_t count = GetLe16(archive, end + 10);
  uint32_t total = 0;
  size_t at = centralAt;
  for (uint16_t i = 0; i < count; ++i) {
    if (archive.compare(at, 4, kCentralSignature) != 0) throw std::runtime_error("bad central header");
    uint32_t local = GetLe32(archive, at + 42);
    // The stub reads local headers only: a descriptor entry's must carry the real values.
    if (GetLe16(archive, local + 6) & 8) {
      for (size_t field = 0; field < 12; field += 4) SetLe32(&archive, local + 14 + field, GetLe32(archive, at + 16 + field));
    }
    total += GetLe32(archive, at + 24);
    SetLe32(&archive, at + 42, local + shift);
    at += 46 + GetLe16(archive, at + 28) + GetLe16(archive, at + 30) + GetLe16(archive, at + 32);
  }
  SetLe32(&archive, end + 16, centralAt + shift);
  return Image{stub + header + archive, uint32_t(stub.size()), shift, uint32_t(shift + end), total};
}

Image ImageFromFile(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  long at = FindConfigRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (at < 0) throw std::runtime_error("no configuration record in " + path);
  SfxConfig record;
  bytes.copy(reinterpret_cast<char*>(&record), sizeof record, size_t(at));
  return Image{bytes, record.headerStart, record.zipStart, record.endRecordStart, record.totalSize};
}

void LoadImage(const Image& image, const std::string& path) {
  PrepareCore();
  WriteFileBytes(path, image.bytes);
  TextCopy(Process.selfPath, path.c_str(), sizeof Process.selfPath);
  Config.headerStart = image.headerStart;
  Config.zipStart = image.zipStart;
  Config.endRecordStart = image.endRecordStart;
  Config.totalSize = image.totalSize;
  Config.flags = 0;
  TestRun.spanned = TestRun.spannedExe = false;
  TestRun.currentDisk = 1;
  if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
  TestRun.archiveFile = SysOpenRead(Process.selfPath, true);
  if (TestRun.archiveFile == 0) throw std::runtime_error("cannot open " + path);
}

int RunExtract(const std::string& folder, bool overwrite) {
  SetUnzipFolder(&TestRun, folder.c_str());
  TestRun.overwrite = overwrite;
  return ExtractAll(&TestRun);
}

std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const HostBox& box : HostBoxes()) texts.push_back(box.text);
  return texts;
}

std::string ReadFailureText(int code) {
  return std::string("Error reading ") + Process.selfPath +
         ".  Possible cause: bad disk or file transfer error. <" + std::to_string(code) + ">";
}

int CatchUnwind(const std::function<void()>& action) {
  return RunGuarded([](void* data) { (*static_cast<const std::function<void()>*>(data))(); },
                    const_cast<std::function<void()>*>(&action));
}

size_t FindRecord(const std::string& bytes, const char* signature, int occurrence) {
  size_t at = bytes.find(signature);
  for (int i = 0; i < occurrence && at != std::string::npos; ++i) at = bytes.find(signature, at + 1);
  if (at == std::string::npos) throw std::runtime_error("record not found");
  return at;
}

std::string AsCoreText(const std::string& ansi) {
  std::string utf8;
  for (const unsigned char byte : ansi) {
    if (byte >= 0x80) {
      utf8 += char(0xC0 | byte >> 6);
      utf8 += char(0x80 | (byte & 0x3F));
    } else {
      utf8 += char(byte);
    }
  }
  return utf8;
}
