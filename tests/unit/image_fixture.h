// Self-extractor images for tests of the extraction run, built in the test: a stand-in stub,
// a HeaderBlock and a ZIP archive whose offsets count from the start of the file, with the
// local headers of data-descriptor entries made true, as the builder leaves them.
#pragma once
#include <stdint.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A folder of its own under /tmp, removed with its contents when the test ends.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);  // makes the folders
std::string ReadFileBytes(const std::string& path);
bool PathPresent(const std::string& path);
// Every file and folder under `folder`: relative path (folders end in '/') to contents.
std::map<std::string, std::string> ReadTree(const std::string& folder);
std::string PseudoRandomBytes(size_t count, uint32_t seed);
// Little-endian fields of a file's bytes; out of range throws, so a bad offset fails the test.
uint16_t GetLe16(const std::string& bytes, size_t at);
uint32_t GetLe32(const std::string& bytes, size_t at);
uint32_t Crc32Of(const std::string& bytes);

// An entry of an archive written by BuildZip. Deflate entries are packed here, unless the test
// gives the compressed bytes itself (`data` is then what they decode to); any other method
// stores `data` as it is, so that a test can give a method the stub refuses. With a
// password the entry is encrypted, behind a 12-byte header whose check byte follows bit 3.
struct ZipEntry {
  std::string name;
  std::string data;
  uint16_t method = 0;
  uint16_t flags = 0;           // bit 3 also writes a 16-byte descriptor after the data
  uint16_t modTime = 0x6C2F;    // 13:33:30
  uint16_t modDate = 0x5A8C;    // 12 April 2025
  bool badCrc = false;          // store the CRC of the data with its lowest bit flipped
  int32_t uncompressedSize = -1;  // as stored; -1: the data's length
  const char* password = nullptr;
  std::string packed = {};      // method 8: stored as the compressed data when not empty
};
std::string BuildZip(const std::vector<ZipEntry>& entries);
std::string RawDeflate(const std::string& data);

// Whether `password` passes the check byte of the encrypted entry whose local header starts
// at `localAt` in `bytes`: reckoned here, independently of the decryption under test.
bool PasswordPassesCheck(const std::string& bytes, size_t localAt, const std::string& password);

// The archive producers the extractor must read.
enum class Producer { kZipStore, kZipFast, kZipBest, kPythonZipfile, kBsdtar };
const char* ProducerName(Producer producer);
// Archives `folder` into `zipPath` with the producer; the archive's bytes.
std::string ProduceZip(Producer producer, const std::string& folder, const std::string& zipPath);

struct Image {
  std::string bytes;
  uint32_t headerStart;
  uint32_t zipStart;
  uint32_t endRecordStart;
  uint32_t totalSize;
};
// Stub, HeaderBlock with `defaultFolder`, then the archive.
Image MakeImage(const std::string& zip, const std::string& defaultFolder = "");
// An image the builder made, with the offsets its configuration record holds.
Image ImageFromFile(const std::string& path);

// Writes the image to `path` and makes it the running self-extractor: Process.selfPath, the
// configuration record and the open ArchiveFile, on a single-file archive.
void LoadImage(const Image& image, const std::string& path);
// One run, as the Unzip command starts it: folder and overwrite rule set.
int RunExtract(const std::string& folder, bool overwrite = false);
// A text of the image's code page as the core holds it on the host: read into UTF-8 through
// the host's page, Latin-1.
std::string AsCoreText(const std::string& ansi);

// The texts of the message boxes shown since the script was reset.
std::vector<std::string> BoxTexts();
// Message 36 for the running self-extractor, with the read-failure code.
std::string ReadFailureText(int code);

// Runs `action` as a guarded run: 0 when it returned, else the unwind code.
int CatchUnwind(const std::function<void()>& action);

// Where an image's records start: the n-th occurrence of a signature in `bytes`.
size_t FindRecord(const std::string& bytes, const char* signature, int occurrence = 0);
extern const char kLocalSignature[], kCentralSignature[], kEndSignature[];
