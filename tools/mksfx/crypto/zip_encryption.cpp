// The encryption header's first 11 bytes are meant to be random, so that no two entries
// start their keystream alike. Random bytes would make every build differ, so they are
// derived instead: HMAC-SHA-256 keyed with the password over the entry's name, CRC, sizes and
// whole compressed data. The same inputs give the same bytes; different contents get
// unrelated headers, hence unrelated keystreams; and without the password nobody can
// compute or predict them.
#include "tools/mksfx/crypto/zip_encryption.h"

#include <zlib.h>

#include "tools/mksfx/crypto/sha256.h"

namespace mksfx {
namespace {

const uint16_t kNeedsEncryption = 20;
// Names the derivation, so that its bytes can never match another use of the same key.
const char kHeaderLabel[] = "mksfx traditional ZIP encryption header, version 1";

// The three cipher keys, advanced by every plaintext byte. A state derived from the password
// decrypts as well as the password itself, so it is wiped after use.
class CipherKeys {
 public:
  explicit CipherKeys(const Secret& password) : table_(get_crc_table()) {
    for (size_t i = 0; i < password.size(); ++i) Update(password.data()[i]);
  }
  ~CipherKeys() { WipeBytes(keys_, sizeof keys_); }
  CipherKeys(const CipherKeys&) = delete;
  CipherKeys& operator=(const CipherKeys&) = delete;

  unsigned char Encrypt(unsigned char plain) {
    const uint32_t t = (keys_[2] | 2) & 0xFFFF;
    const unsigned char cipher = plain ^ static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    Update(plain);
    return cipher;
  }

 private:
  uint32_t CrcStep(uint32_t crc, unsigned char byte) const {
    return uint32_t(table_[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
  }

  void Update(unsigned char plain) {
    keys_[0] = CrcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = CrcStep(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
  }

  const z_crc_t* table_;
  uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

void AddField(HmacSha256& mac, uint64_t value, int bytes) {
  unsigned char field[8];
  for (int i = 0; i < bytes; ++i) field[i] = static_cast<unsigned char>(value >> (8 * i));
  mac.Add(field, size_t(bytes));
}

// Every field has a fixed size or a length in front, so that no two entries hash alike.
Digest HeaderSeed(const ZipEntry& entry, const Secret& password) {
  HmacSha256 mac(password.data(), password.size());
  mac.Add(kHeaderLabel, sizeof kHeaderLabel);
  AddField(mac, entry.name.size(), 4);
  mac.Add(entry.name.data(), entry.name.size());
  AddField(mac, entry.method, 2);
  AddField(mac, entry.crc32, 4);
  AddField(mac, entry.uncompressedSize, 8);
  AddField(mac, entry.data.size(), 8);
  mac.Add(entry.data.data(), entry.data.size());
  return mac.Finish();
}

}  // namespace

void EncryptEntry(ZipEntry& entry, const Secret& password) {
  Digest seed = HeaderSeed(entry, password);
  Bytes header(seed.begin(), seed.begin() + kEncryptionHeaderSize - 1);
  WipeBytes(seed.data(), seed.size());
  header.push_back(static_cast<unsigned char>(entry.crc32 >> 24));
  entry.data.insert(entry.data.begin(), header.begin(), header.end());
  WipeBytes(header.data(), header.size());

  CipherKeys keys(password);
  for (unsigned char& byte : entry.data) byte = keys.Encrypt(byte);
  entry.compressedSize = entry.data.size();
  entry.flags |= kFlagEncrypted;
  entry.flags &= uint16_t(~kFlagDescriptor);
  if (entry.versionNeeded < kNeedsEncryption) entry.versionNeeded = kNeedsEncryption;
}

}  // namespace mksfx
