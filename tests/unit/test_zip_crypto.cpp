// Traditional ZIP decryption: the key schedule against a plain reading of the application note,
// the header check, and an encrypted entry read through the byte source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/state.h"
#include "decode/decode.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The cipher as the application note writes it, with its CRC taken bit by bit, so that it
// shares nothing with the code under test.
struct ReferenceCipher {
  // The three keys start at fixed values, and an empty password leaves them there.
  uint32_t key0 = 0x12345678, key1 = 0x23456789, key2 = 0x34567890;

  static uint32_t Crc(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    // Shifts right and folds in the reflected CRC-32 polynomial once per bit, eight times per
    // byte, with no lookup table.
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
  }
  explicit ReferenceCipher(const std::string& password) {
    for (unsigned char c : password) Update(c);
  }
  // Each plaintext byte moves the keys in a chain: key0 takes the byte, key1 the low byte of the
  // new key0, and key2 the high byte of the new key1, so the order of the three lines matters.
  void Update(unsigned char plain) {
    key0 = Crc(key0, plain);
    key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
    key2 = Crc(key2, static_cast<unsigned char>(key1 >> 24));
  }
  unsigned char Stream() const {
    // Only the low 16 bits of key2 count, with bit 1 forced on; the stream byte is bits 8 to 15 of
    // temp times temp with its low bit flipped.
    unsigned temp = static_cast<uint16_t>(key2 | 2);
    return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
  }
  Bytes Encrypt(const Bytes& plain) {
    Bytes out;
    for (unsigned char p : plain) {
      // The stream byte is taken before the keys are updated, and the update uses the plaintext,
      // so a decryptor must update with the byte it has just recovered.
      out.push_back(p ^ Stream());
      Update(p);
    }
    return out;
  }
};

void ExpectKeys(const ZipKeys& keys, const ReferenceCipher& reference, const std::string& where) {
  EXPECT_EQ(keys.key0, reference.key0) << where;
  EXPECT_EQ(keys.key1, reference.key1) << where;
  EXPECT_EQ(keys.key2, reference.key2) << where;
}

// A deterministic filler: seed makes different calls differ, and i / 7 bends the otherwise steady
// step of 13.
Bytes Pattern(unsigned count, unsigned seed) {
  Bytes bytes(count);
  for (unsigned i = 0; i < count; i++) bytes[i] = static_cast<unsigned char>(i * 13 + seed + i / 7);
  return bytes;
}

TEST(ZipCrypto, KeyScheduleFollowsTheApplicationNote) {
  PrepareCore();
  // Covers the empty password, bytes above 0x7F and 0x01 (where a signed char would go negative or
  // stay tiny), and a long password of 254 bytes.
  const std::string passwords[] = {"", "a", "secret", "p\xE4ssw\xF6rd\x01\xFF",
                                   std::string(254, 'x')};
  for (const std::string& password : passwords) {
    ReferenceCipher reference(password);
    ZipKeys keys;
    InitKeys(&keys, password.c_str());
    ExpectKeys(keys, reference, "after the password \"" + password + "\"");
    // Each round compares the stream byte before the update, in the order a decryptor uses, then
    // feeds both ciphers the same plaintext; any plaintext works, since only its bytes drive the
    // keys.
    for (unsigned i = 0; i < 600; i++) {
      unsigned char plain = static_cast<unsigned char>(i * 31 + password.size());
      ASSERT_EQ(DecryptByte(&keys), reference.Stream())
          << "byte " << i << ", \"" << password << "\"";
      UpdateKeys(&keys, plain);
      reference.Update(plain);
    }
    ExpectKeys(keys, reference, "after 600 bytes, \"" + password + "\"");
  }
}

TEST(ZipCrypto, DecryptBufferReversesTheEncryptionInOrder) {
  PrepareCore();
  ReferenceCipher encryptor("open sesame");
  Bytes plain = Pattern(5000, 3);
  Bytes data = encryptor.Encrypt(plain);
  ZipKeys keys;
  InitKeys(&keys, "open sesame");
  // The second call must continue from the keys the first left, so the 3766 bytes after the first
  // 1234 decrypt as one stream.
  DecryptBuffer(&keys, data.data(), 1234);   // in two runs: the keys carry over
  DecryptBuffer(&keys, data.data() + 1234, 5000 - 1234);
  EXPECT_EQ(data, plain);
  ExpectKeys(keys, encryptor, "after the data");
}

struct HeaderCase {
  const char* what;
  bool hasDescriptor;
  uint16_t modTime;
  uint32_t crc32;
  unsigned char checkByte;   // the 12th plaintext byte
  bool accepted;
};

TEST(ZipCrypto, HeaderIsDecryptedInPlaceAndCheckedByItsLastByte) {
  PrepareCore();
  static const char password[] = "pw";
  // The plaintext's last byte is always 0xAB, so only the pass with check 0xAB is accepted; the
  // other pass must still decrypt the header and advance the keys the same way.
  for (unsigned char check : {0xAB, 0xCD}) {
    Bytes plain = Pattern(12, 5);
    plain[11] = 0xAB;
    ReferenceCipher encryptor(password);
    Bytes header = encryptor.Encrypt(plain);
    ZipKeys keys;
    // keys is left unset here, so DecryptHeader must build the keys from the password itself
    // before it reads the twelve header bytes.
    EXPECT_EQ(DecryptHeader(&keys, header.data(), password, check), check == 0xAB) << int(check);
    EXPECT_EQ(header, plain) << "the header is decrypted in place";
    ExpectKeys(keys, encryptor, "after the header");
  }
}

// Drives CheckPassword and NextByte through the global TestRun, with a real temporary file as the
// archive; TearDown closes the file and clears the fields so that the next test starts from the
// same state.
class EncryptedEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    // The process id keeps test processes running at the same time from sharing one file.
    path_ = ::testing::TempDir() + "encrypted_entry" + std::to_string(getpid());
    TestRun.spanned = false;
    TestRun.hasDescriptor = false;
    TestRun.header.modTime = 0;
    // With no descriptor, the check byte is the CRC's high byte, 0x5A here, which OpenEntry writes
    // as the last header byte.
    TestRun.header.crc32 = 0x5A000000;
    TestRun.encrypted = true;
  }
  void TearDown() override {
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    TestRun.encrypted = false;
    TestRun.password = nullptr;
  }
  // Writes `file` and opens it as the archive, with an entry of `entrySize` bytes at its start.
  void OpenFile(const Bytes& file, uint32_t entrySize) {
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    TestRun.archiveFile = SysOpenRead(path_.c_str(), false);
    TestRun.dataLeft = entrySize;
    // The entry begins at offset 0 of the file, and dataLeft counts the 12 header bytes too.
    StartEntryInput(&TestRun, &input_);
  }
  // Writes an entry encrypted with `password` (header, then data) followed by other bytes, and
  // opens it as the archive.
  void OpenEntry(const std::string& password, const Bytes& plain, unsigned fileSize) {
    Bytes header = Pattern(12, 1);
    header[11] = 0x5A;
    ReferenceCipher encryptor(password);
    // One cipher encrypts the header and then the data, so the data's stream continues from the
    // keys the header left.
    Bytes file = encryptor.Encrypt(header);
    Bytes data = encryptor.Encrypt(plain);
    file.insert(file.end(), data.begin(), data.end());
    // Padding with 0xEE up to fileSize leaves bytes after the entry that reading must not deliver;
    // a fileSize below the encrypted length truncates instead, as the 7-byte test needs.
    file.resize(fileSize, 0xEE);
    OpenFile(file, static_cast<uint32_t>(12 + plain.size()));
  }
  std::string path_;
  ByteSource input_;
};

TEST_F(EncryptedEntryTest, HeaderCheckByteComesFromTimeOrCrc) {
  // With a descriptor the check is the high byte of modTime, so 0xAB12 gives 0xAB; without one it
  // is the high byte of crc32, so 0xCD345678 gives 0xCD. The refused cases put the other field's
  // high byte in the header.
  const HeaderCase cases[] = {
      {"descriptor: time's high byte, CRC 0", true, 0xAB12, 0, 0xAB, true},
      {"descriptor: CRC's high byte is not it", true, 0xAB12, 0xCD000000, 0xCD, false},
      {"no descriptor: CRC's high byte", false, 0xAB12, 0xCD345678, 0xCD, true},
      {"no descriptor: time's high byte is not it", false, 0xAB12, 0xCD345678, 0xAB, false},
  };
  static char password[] = "pw";
  TestRun.password = password;
  for (const HeaderCase& c : cases) {
    TestRun.hasDescriptor = c.hasDescriptor;
    TestRun.header.modTime = c.modTime;
    TestRun.header.crc32 = c.crc32;
    Bytes plain = Pattern(12, 5);
    plain[11] = c.checkByte;
    ReferenceCipher encryptor(password);
    OpenFile(encryptor.Encrypt(plain), 12);
    EXPECT_EQ(CheckPassword(&TestRun), c.accepted) << c.what;
    // Accepted or refused, the keys must have been run over all 12 header bytes.
    ExpectKeys(TestRun.keys, encryptor, c.what);
  }
}

TEST_F(EncryptedEntryTest, NoPasswordReadsNothing) {
  OpenEntry("pw", Pattern(10, 0), 100);
  TestRun.password = nullptr;
  // Without a password nothing is read: the file stays at offset 0 and dataLeft keeps 12 + 10 =
  // 22.
  EXPECT_FALSE(CheckPassword(&TestRun));
  EXPECT_EQ(SysSeek(TestRun.archiveFile, 0, kSeekCur), 0);
  EXPECT_EQ(TestRun.dataLeft, 22u);
}

TEST_F(EncryptedEntryTest, DataDecryptsAcrossRefillsAndEachEntryStartsAfresh) {
  static char password[] = "tiger";
  TestRun.password = password;
  for (unsigned size : {3000u, 0u, 5u}) {   // the middle one is an empty file
    Bytes plain = Pattern(size, size);
    // 50 trailing bytes follow each entry, so delivery must stop when dataLeft runs out, not at
    // the end of the file.
    OpenEntry(password, plain, 12 + size + 50);
    ASSERT_TRUE(CheckPassword(&TestRun)) << size << " bytes";
    // CheckPassword takes the 12 header bytes off dataLeft, which leaves exactly the data size.
    EXPECT_EQ(TestRun.dataLeft, size) << "the header is counted off";
    Bytes got;
    unsigned char byte;
    while (NextByte(&input_, &byte)) got.push_back(byte);
    EXPECT_EQ(got, plain) << size << " bytes";
    // The expected keys start from the password each time, so each entry must start afresh; there
    // is one key update per header byte and per data byte, for example 12 + 3000 for the first
    // entry.
    ReferenceCipher reference(password);
    Bytes header = Pattern(12, 1);
    header[11] = 0x5A;
    reference.Encrypt(header);
    reference.Encrypt(plain);
    ExpectKeys(TestRun.keys, reference,
               "one update per byte delivered, " + std::to_string(size) + " bytes");
    // Zeroing archiveFile after the close keeps OpenFile and TearDown from closing it again.
    SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
  }
}

TEST_F(EncryptedEntryTest, WrongPasswordIsRefused) {
  static char password[] = "lion";
  TestRun.password = password;
  OpenEntry("tiger", Pattern(40, 0), 60);
  // One wrong password in 256 passes the one-byte check; this one does not.
  EXPECT_FALSE(CheckPassword(&TestRun));
}

TEST_F(EncryptedEntryTest, ArchiveEndingInsideTheHeaderIsReadFailure14) {
  static char password[] = "pw";
  TestRun.password = password;
  // With no data and a 7-byte file, the header's 12 bytes run past the end of the archive.
  OpenEntry("pw", Bytes(), 7);
  // The failure must abort and leave exactly one message box, whose text ends with the code 14.
  int code = CatchUnwind([] { CheckPassword(&TestRun); });
  EXPECT_EQ(code, kUnwindAbort);
  ASSERT_EQ(HostBoxes().size(), 1u);
  const std::string& text = HostBoxes()[0].text;
  EXPECT_EQ(text.substr(text.size() - 5), " <14>") << text;
}

// An entry shorter than the header cannot hold it, though the archive goes on: nothing is
// read, and the count is not wrapped below zero.
TEST_F(EncryptedEntryTest, EntryShorterThanTheHeaderIsReadFailure14) {
  static char password[] = "pw";
  TestRun.password = password;
  for (uint32_t size : {0u, 11u}) {
    HostResetScript();
    OpenEntry("pw", Pattern(40, 0), 60);
    // dataLeft is forced below 12 while the file still holds 60 bytes; 11 - 12 in a uint32_t would
    // be 4294967295.
    TestRun.dataLeft = size;
    EXPECT_EQ(CatchUnwind([] { CheckPassword(&TestRun); }), kUnwindAbort) << size << " bytes";
    ASSERT_EQ(HostBoxes().size(), 1u);
    const std::string& text = HostBoxes()[0].text;
    EXPECT_EQ(text.substr(text.size() - 5), " <14>") << text;
    // The file position is still 0.
    EXPECT_EQ(SysSeek(TestRun.archiveFile, 0, kSeekCur), 0) << size << " bytes";
    EXPECT_EQ(TestRun.dataLeft, size);
  }
}

}  // namespace
