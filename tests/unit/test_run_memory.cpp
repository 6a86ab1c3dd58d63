// What an extraction run allocates: the buffers are fixed, so a run allocates nothing but the
// decoding tables of each Deflate block, and gives all of them back, also when it fails or is
// abandoned halfway through a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sfx.h"
#include "extract/extract.h"
#include "platform/host/host_script.h"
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
    StoredPassword = nullptr;
    MainWindow = nullptr;
  }
  void TearDown() override { StoredPassword = nullptr; }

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
  StoredPassword = password;
  Blocks blocks = Run(entries);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Context.FilesDone, 60);
  EXPECT_EQ(blocks.allocated, 0);
  EXPECT_EQ(blocks.freed, 0);
}

// The tables depend on the block, not on how much it writes, how many entries came before, or
// what stored entries lie in between.
TEST_F(RunMemory, DeflatedEntriesAllocateOnlyTheirTablesAndFreeThem) {
  const ZipEntry small = Deflated("small.txt", std::string(10000, 'q'));
  const ZipEntry large = Deflated("large.txt", std::string(150000, 'q'));   // 73 flushes
  ASSERT_EQ(RawDeflate(small.data)[0] & 7, RawDeflate(large.data)[0] & 7) << "one final block of one type each";

  const Blocks one = Run({small});
  EXPECT_GT(one.allocated, 0);
  EXPECT_EQ(one.freed, one.allocated);
  EXPECT_EQ(Run({large}).allocated, one.allocated);
  ZipEntry again = small;
  again.name = "again.txt";
  EXPECT_EQ(Run({small, again}).allocated, 2 * one.allocated);
  EXPECT_EQ(Run({{"a.bin", PseudoRandomBytes(9000, 1)}, small, {"b.bin", "b"}}).allocated, one.allocated);

  const Blocks numbers = Run({Deflated("numbers.txt", Numbers())});
  EXPECT_GT(numbers.allocated, one.allocated);   // several blocks, with sub-tables
  EXPECT_EQ(numbers.freed, numbers.allocated);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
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

// A failure or an abort in the middle of a block unwinds past the decoder: its tables must be
// released all the same, or every failed run loses them. Input is read 2048 bytes at a time, so
// an archive cut short fails at the refill that comes back short.
// Disabled until the decoder releases the tables of an abandoned block: today they are lost.
TEST_F(RunMemory, AnUnwindFromInsideABlockReleasesItsTables) {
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
    long failAllocation;  // 0: none
    std::vector<std::string> boxes;
  };
  std::vector<Case> cases = {
      {"archive ends inside the code lengths", &lengthsAcross, data + 2048 + 40, -1, 0, 0, {ReadFailureText(2)}},
      {"archive ends inside the codes", &whole, data + packedSize / 2, -1, 0, 0, {ReadFailureText(2)}},
      {"disk fills up", &whole, 0, 5000, 0, 0, {"Error writing to " + target + ".  Possible cause: disk full."}},
      {"user aborts", &whole, 0, -1, 3, 0, {}},
  };
  for (long allocation = 1; allocation <= 6; ++allocation) {
    cases.push_back({"memory runs out", &whole, 0, -1, 0, allocation, {"not enough memory"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.failAllocation);
    HostResetScript();
    Image image = *c.image;
    if (c.cutAt != 0) image.bytes.resize(c.cutAt);
    LoadImage(image, temp / "setup.exe");
    HostLimitWrites(c.writeLimit);
    HostAbortAtPoll(c.abortAtPoll);
    HostFailAllocation(c.failAllocation);
    HostMemory before = HostMemoryCounts();
    EXPECT_EQ(RunExtract(temp / "out", true), 2);
    HostMemory after = HostMemoryCounts();
    EXPECT_EQ(BoxTexts(), c.boxes);
    // The unwind came from inside a block: tables were live (before the one that failed).
    EXPECT_GE(after.allocations - before.allocations, c.failAllocation != 0 ? c.failAllocation - 1 : 1);
    EXPECT_EQ(after.frees - before.frees, after.allocations - before.allocations) << "blocks not released";
  }
}

}  // namespace
