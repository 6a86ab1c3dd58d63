// What an extraction run allocates: the buffers are fixed and the decoder's tables have fixed
// space, so a run allocates nothing, also for Deflate blocks, and also when it fails or is
// abandoned halfway through a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/state.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

// The blocks a run allocated and freed.
struct Blocks {
  long allocated;
  long freed;
};

class RunMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    HostResetScript();
    TestRun.password = nullptr;
    Process.mainWindow = nullptr;
  }
  void TearDown() override { TestRun.password = nullptr; }

  Blocks Run(const Image& image, int expectedResult = 0) {
    TempFolder out;
    LoadImage(image, temp / "setup.exe");
    HostMemory before = HostMemoryCounts();
    EXPECT_EQ(RunExtract(out.path(), true), expectedResult);
    HostMemory after = HostMemoryCounts();
    return Blocks{after.allocations - before.allocations, after.frees - before.frees};
  }

  Blocks Run(const std::vector<ZipEntry>& entries) { return Run(MakeImage(BuildZip(entries))); }

  TempFolder temp;
};

ZipEntry Deflated(const std::string& name, const std::string& data) {
  ZipEntry entry{name, data};
  entry.method = 8;
  return entry;
}

// Text that packs into several dynamic blocks, with codes long enough for sub-tables.
std::string Numbers() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7) + (i % 10 == 9 ? "\n" : " ");
  return text;
}

TEST_F(RunMemory, StoredEntriesAllocateNothing) {
  std::vector<ZipEntry> entries;
  const size_t sizes[] = {0, 1, 2047, 2048, 5000, 70000};
  for (int i = 0; i < 60; ++i) {
    ZipEntry entry{"dir" + std::to_string(i % 4) + "/file" + std::to_string(i), PseudoRandomBytes(sizes[i % 6], i)};
    entry.flags = i % 3 == 0 ? 8 : 0;
    if (i % 5 == 0) entry.password = "pw";
    entries.push_back(entry);
  }
  entries.push_back({"folder/", ""});
  char password[] = "pw";
  TestRun.password = password;
  Blocks blocks = Run(entries);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(TestRun.filesDone, 60);
  EXPECT_EQ(blocks.allocated, 0);
  EXPECT_EQ(blocks.freed, 0);
}

// Fixed blocks, dynamic blocks with sub-tables, many entries and stored ones in between: the
// tables never take memory of their own.
TEST_F(RunMemory, DeflatedEntriesAllocateNothing) {
  const ZipEntry small = Deflated("small.txt", std::string(10000, 'q'));
  const ZipEntry large = Deflated("large.txt", std::string(150000, 'q'));   // 73 flushes
  ZipEntry fixed = Deflated("fixed.txt", "a short text packs into one fixed block");
  ASSERT_EQ(RawDeflate(fixed.data)[0] & 7, 3) << "a final fixed block";
  ZipEntry again = small;
  again.name = "again.txt";
  const std::vector<std::vector<ZipEntry>> runs = {
      {small},
      {large, fixed, again},
      {{"a.bin", PseudoRandomBytes(9000, 1)}, small, {"b.bin", "b"}, fixed},
      {Deflated("numbers.txt", Numbers())},   // several blocks, with sub-tables
  };
  for (const std::vector<ZipEntry>& entries : runs) {
    const Blocks blocks = Run(entries);
    EXPECT_EQ(blocks.allocated, 0) << entries.size() << " entries, first " << entries[0].name;
    EXPECT_EQ(blocks.freed, 0) << entries.size() << " entries, first " << entries[0].name;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  }
}

// A Deflate stream whose first dynamic block starts 20 bytes before the end of the first 2048
// bytes of input, behind a stored block: its code lengths run across the input's first refill.
std::string CodeLengthsAcrossARefill(const std::string& text) {
  const size_t storedLength = 2048 - 20 - 5;
  std::string stream = {0, char(storedLength & 0xFF), char(storedLength >> 8), char(~storedLength & 0xFF),
                        char(~storedLength >> 8 & 0xFF)};
  stream += std::string(storedLength, 's');
  return stream + RawDeflate(text);   // a stored block ends on a byte: the next one starts afresh
}

// A failure or an abort in the middle of a block unwinds past the decoder, which holds nothing
// to release. Input is read 2048 bytes at a time, so an archive cut short fails at the refill
// that comes back short.
TEST_F(RunMemory, AnUnwindFromInsideABlockLosesNothing) {
  const ZipEntry entry = Deflated("numbers.txt", Numbers());
  const Image whole = MakeImage(BuildZip({entry}));
  const size_t data = whole.zipStart + 30 + entry.name.size();
  const size_t packedSize = RawDeflate(entry.data).size();
  ASSERT_EQ(RawDeflate(entry.data)[0] & 7, 4) << "a dynamic block first";
  // The same text behind a stored block, with the method set to Deflate by hand.
  Image lengthsAcross = MakeImage(BuildZip({{entry.name, CodeLengthsAcrossARefill(entry.data)}}));
  lengthsAcross.bytes[lengthsAcross.zipStart + 8] = 8;
  std::string target = temp / "out\\numbers.txt";
  for (char& c : target) c = c == '/' ? '\\' : c;
  LoadImage(whole, temp / "setup.exe");   // the path that read failures name

  struct Case {
    const char* what;
    const Image* image;
    size_t cutAt;         // 0: the whole image
    long writeLimit;      // -1: none
    long abortAtPoll;     // 0: never
    std::vector<std::string> boxes;
  };
  std::vector<Case> cases = {
      {"archive ends inside the code lengths", &lengthsAcross, data + 2048 + 40, -1, 0, {ReadFailureText(2)}},
      {"archive ends inside the codes", &whole, data + packedSize / 2, -1, 0, {ReadFailureText(2)}},
      {"disk fills up", &whole, 0, 5000, 0, {"Error writing to " + target + ".  Possible cause: disk full."}},
      {"user aborts", &whole, 0, -1, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostResetScript();
    Image image = *c.image;
    if (c.cutAt != 0) image.bytes.resize(c.cutAt);
    LoadImage(image, temp / "setup.exe");
    HostLimitWrites(c.writeLimit);
    HostAbortAtPoll(c.abortAtPoll);
    HostMemory before = HostMemoryCounts();
    EXPECT_EQ(RunExtract(temp / "out", true), 2);
    HostMemory after = HostMemoryCounts();
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(after.allocations - before.allocations, 0);
    EXPECT_EQ(after.frees - before.frees, 0);
  }
}

}  // namespace
