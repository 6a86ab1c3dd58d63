// The byte source: refills of at most 2048 bytes that never pass the entry's end, the memory
// mode, a truncated archive, and entry data continued on the next disk of a spanned set.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pattern(unsigned count, unsigned seed) {
  Bytes bytes(count);
  for (unsigned i = 0; i < count; i++) bytes[i] = static_cast<unsigned char>(i * 7 + seed + i / 251);
  return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

long Position() { return SysSeek(TestRun.archiveFile, 0, kSeekCur); }

// A raw Deflate stream of `data`, as zlib makes it.
Bytes Deflate(const Bytes& data) {
  z_stream z = {};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

class ByteSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    folder_ = ::testing::TempDir() + "byte_source_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'").c_str()), 0);
    TestRun.spanned = false;
    TestRun.currentDisk = 1;
    TestRun.encrypted = false;
    StartEntryInput(&TestRun, &input_);
  }
  void TearDown() override {
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    TestRun.spanned = false;
    HostResetScript();
  }
  // Opens a file holding `bytes` as the archive, with an entry of `size` bytes at its start.
  void OpenArchive(const Bytes& bytes, uint32_t size) {
    WriteFile(folder_ + "/archive", bytes);
    TestRun.archiveFile = SysOpenRead((folder_ + "/archive").c_str(), false);
    ASSERT_NE(TestRun.archiveFile, 0);
    TestRun.dataLeft = size;
    StartEntryInput(&TestRun, &input_);
  }
  std::string folder_;
  ByteSource input_;
};

struct RefillCase {
  uint32_t entrySize;
  long positionAfterFirstByte;   // one read of min(size, 2048)
};

TEST_F(ByteSourceTest, RefillsStopAtTheEntrysEnd) {
  for (RefillCase c : {RefillCase{2048, 2048}, RefillCase{2049, 2048}, RefillCase{5, 5}}) {
    Bytes file = Pattern(3000, c.entrySize);
    OpenArchive(file, c.entrySize);
    unsigned char byte = 0;
    ASSERT_TRUE(NextByte(&input_, &byte));
    EXPECT_EQ(Position(), c.positionAfterFirstByte) << c.entrySize << "-byte entry";
    Bytes got{byte};
    while (NextByte(&input_, &byte)) got.push_back(byte);
    EXPECT_EQ(got, Bytes(file.begin(), file.begin() + c.entrySize)) << c.entrySize << "-byte entry";
    EXPECT_EQ(TestRun.dataLeft, 0u);
    // End is final and never reads again: the file stays just after the entry.
    byte = 0xA5;
    for (int i = 0; i < 10; i++)
      EXPECT_FALSE(NextByte(&input_, &byte)) << "request " << i << " after end";
    EXPECT_EQ(byte, 0xA5) << "end leaves the byte as it was";
    EXPECT_EQ(Position(), static_cast<long>(c.entrySize)) << c.entrySize << "-byte entry";
    SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
  }
}

// Memory mode (the message texts, the password template) with the decoder as an entry leaves
// it: its source the entry's refill, with the entry's data pending in the archive. The decoder
// reads the block alone, and a stream that wants more than the block holds ends damaged; the
// archive is neither read nor counted off.
TEST_F(ByteSourceTest, MemoryModeHandsOutTheBlockAndNeverTheFile) {
  OpenArchive(Pattern(3000, 1), 3000);
  StartEntryInput(&TestRun, &TestRun.decoder->input);
  Bytes text = Pattern(5000, 9);
  Bytes stream = Deflate(text);
  Bytes out(text.size());
  EXPECT_EQ(InflateToMemory(TestRun.decoder, stream.data(), stream.size(), out.data(), out.size()),
            static_cast<long>(text.size()));
  EXPECT_EQ(out, text);
  EXPECT_EQ(InflateToMemory(TestRun.decoder, stream.data(), stream.size() - 1, out.data(), out.size()), -1)
      << "the stream without its last byte";
  EXPECT_EQ(Position(), 0) << "the archive was not read";
  EXPECT_EQ(TestRun.dataLeft, 3000u);
}

TEST_F(ByteSourceTest, TruncatedArchiveIsAReadFailure) {
  OpenArchive(Pattern(3000, 2), 5000);
  int code = CatchUnwind([this] {
    unsigned char sink;
    while (NextByte(&input_, &sink)) {
    }
  });
  EXPECT_EQ(code, kUnwindAbort);
  ASSERT_EQ(HostBoxes().size(), 1u);
  const std::string& text = HostBoxes()[0].text;
  EXPECT_EQ(text.substr(0, 13), "Error reading") << text;
  EXPECT_EQ(text.substr(text.size() - 4), " <2>") << text;
}

// A spanned set: disk 1 (the open archive) holds `onFirst` bytes of a 3000-byte entry, disk 2
// (drive A:, labelled as disk 2) holds the rest at the start of its file.
struct SpanCase {
  unsigned onFirst;
};

TEST_F(ByteSourceTest, SpannedEntryContinuesOnTheNextDisk) {
  for (SpanCase c : {SpanCase{100}, SpanCase{2048}}) {
    Bytes entry = Pattern(3000, c.onFirst);
    OpenArchive(Bytes(entry.begin(), entry.begin() + c.onFirst), 3000);
    HostMapDrive('A', folder_, 2);
    HostSetVolumeLabel('A', "PKBACK# 002");
    WriteFile(folder_ + "/SETUP.EXE", Bytes(entry.begin() + c.onFirst, entry.end()));
    TextCopy(Process.selfPath, "A:\\SETUP.ZIP", sizeof Process.selfPath);
    TestRun.spanned = true;
    TestRun.spannedExe = true;
    TestRun.currentDisk = 1;
    Bytes got;
    int code = CatchUnwind([this, &got] {
      unsigned char byte;
      while (NextByte(&input_, &byte)) got.push_back(byte);
    });
    EXPECT_EQ(code, 0) << "no failure with " << c.onFirst << " bytes on disk 1";
    EXPECT_EQ(got, entry) << c.onFirst << " bytes on disk 1";
    EXPECT_EQ(TestRun.currentDisk, 2);
    EXPECT_TRUE(HostBoxes().empty()) << "the right disk was in the drive";
    EXPECT_EQ(Position(), static_cast<long>(3000 - c.onFirst)) << "disk 2 read to the entry's end";
    SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
  }
}

}  // namespace
