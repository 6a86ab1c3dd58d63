// The Deflate decoder: hand-made streams for each rule and trap of the format, streams from
// zlib, every prefix of valid streams, input in one-byte pieces, and the memory mode's limit.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/interface.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "decode/huffman.h"
#include "extract/extract.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deflate packs header fields and extra bits from the lowest bit of each byte upwards, but
// sends a Huffman code from its first, most significant, bit.
class BitWriter {
 public:
  BitWriter& Bits(uint32_t value, int count) {
    for (int i = 0; i < count; i++) Bit((value >> i) & 1);
    return *this;
  }
  BitWriter& Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; i--) Bit((code >> i) & 1);
    return *this;
  }
  BitWriter& Align() {
    while (used_ != 0) Bit(0);
    return *this;
  }
  BitWriter& Raw(const Bytes& bytes) {
    for (unsigned char byte : bytes) Bits(byte, 8);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }
  // Bits written so far: the last one is bit (BitLength() - 1) % 8 of the last byte.
  size_t BitLength() const { return 8 * bytes_.size() - (used_ == 0 ? 0 : 8 - used_); }

 private:
  void Bit(unsigned bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<unsigned char>(bit << used_);
    used_ = (used_ + 1) & 7;
  }
  Bytes bytes_;
  int used_ = 0;
};

// Canonical codes from code lengths (RFC 1951, 3.2.2).
struct CodeSet {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  explicit CodeSet(std::vector<int> lengthsIn) : lengths(std::move(lengthsIn)), codes(lengths.size()) {
    int count[16] = {};
    for (int length : lengths) count[length]++;
    count[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (int bits = 1; bits < 16; bits++) next[bits] = code = (code + count[bits - 1]) << 1;
    for (size_t i = 0; i < lengths.size(); i++)
      if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  }
};

std::vector<int> FixedLiteralLengths() {
  std::vector<int> lengths(288);
  for (int i = 0; i < 288; i++) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  return lengths;
}

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                               33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Writes the symbols of one compressed block with the given literal/length and distance codes.
class BlockWriter {
 public:
  BlockWriter(BitWriter& out, std::vector<int> literal, std::vector<int> distance)
      : out_(out), literal_(std::move(literal)), distance_(std::move(distance)) {}
  BlockWriter& Symbol(int symbol) {
    out_.Code(literal_.codes.at(symbol), literal_.lengths.at(symbol));
    return *this;
  }
  BlockWriter& DistanceSymbol(int symbol) {
    out_.Code(distance_.codes.at(symbol), distance_.lengths.at(symbol));
    return *this;
  }
  BlockWriter& Literals(const std::string& text) {
    for (unsigned char c : text) Symbol(c);
    return *this;
  }
  BlockWriter& Match(int length, int distance) {
    int code = 28;
    while (length < kLengthBase[code]) code--;
    Symbol(257 + code);
    out_.Bits(length - kLengthBase[code], kLengthExtra[code]);
    code = 29;
    while (distance < kDistanceBase[code]) code--;
    DistanceSymbol(code);
    out_.Bits(distance - kDistanceBase[code], kDistanceExtra[code]);
    return *this;
  }
  void End() { Symbol(256); }

 private:
  BitWriter& out_;
  CodeSet literal_;
  CodeSet distance_;
};

BlockWriter Fixed(BitWriter& out, bool final) {
  out.Bits(final, 1).Bits(1, 2);
  return BlockWriter(out, FixedLiteralLengths(), std::vector<int>(32, 5));
}

void Stored(BitWriter& out, bool final, const Bytes& bytes) {
  out.Bits(final, 1).Bits(0, 2).Align().Bits(bytes.size(), 16).Bits(~bytes.size() & 0xFFFF, 16);
  out.Raw(bytes);
}

// A code-length symbol as sent in a dynamic header: 0 to 15 a length, 16 to 18 repeats.
struct LengthSymbol {
  int symbol;
  int extra;
};

// A complete code-length code over all 19 symbols: 4 bits for lengths 3 to 15, 5 for the rest.
std::vector<int> AllCodeLengthSymbols() {
  std::vector<int> lengths(19, 5);
  for (int i = 3; i <= 15; i++) lengths[i] = 4;
  return lengths;
}

const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void DynamicHeader(BitWriter& out, bool final, int literalCount, int distanceCount,
                   const std::vector<int>& codeLengthLengths,
                   const std::vector<LengthSymbol>& sequence, int sentCodeLengths = 19) {
  out.Bits(final, 1).Bits(2, 2);
  out.Bits(literalCount - 257, 5).Bits(distanceCount - 1, 5).Bits(sentCodeLengths - 4, 4);
  for (int i = 0; i < sentCodeLengths; i++) out.Bits(codeLengthLengths[kOrder[i]], 3);
  CodeSet codeLengths(codeLengthLengths);
  const int repeatBits[3] = {2, 3, 7};
  for (LengthSymbol s : sequence) {
    out.Code(codeLengths.codes.at(s.symbol), codeLengths.lengths.at(s.symbol));
    if (s.symbol >= 16) out.Bits(s.extra, repeatBits[s.symbol - 16]);
  }
}

std::vector<LengthSymbol> Plain(const std::vector<int>& lengths) {
  std::vector<LengthSymbol> sequence;
  for (int length : lengths) sequence.push_back({length, 0});
  return sequence;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Literal/length lengths, `count` of them, zero except the ones given.
std::vector<int> Lengths(int count, std::initializer_list<std::pair<int, int>> set) {
  std::vector<int> lengths(count, 0);
  for (auto [symbol, length] : set) lengths.at(symbol) = length;
  return lengths;
}

// A dynamic block whose code lengths are sent one by one, without repeats.
BlockWriter Dynamic(BitWriter& out, bool final, const std::vector<int>& literal,
                    const std::vector<int>& distance) {
  DynamicHeader(out, final, literal.size(), distance.size(), AllCodeLengthSymbols(),
                Plain(Concat(literal, distance)));
  return BlockWriter(out, literal, distance);
}

// zlib's raw inflate, for the verdict on each hand-made stream.
int ZlibInflate(const Bytes& stream, Bytes* output) {
  z_stream z = {};
  inflateInit2(&z, -15);
  z.next_in = const_cast<unsigned char*>(stream.data());
  z.avail_in = stream.size();
  int status = Z_OK;
  unsigned char piece[16384];
  while (status == Z_OK) {
    z.next_out = piece;
    z.avail_out = sizeof piece;
    status = inflate(&z, Z_FINISH);
    output->insert(output->end(), piece, piece + (sizeof piece - z.avail_out));
    if (status == Z_BUF_ERROR && z.avail_out == 0) status = Z_OK;
  }
  inflateEnd(&z);
  return status;
}

Bytes Compress(const Bytes& data, int level, int strategy) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = data.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A stream made in parts, each at its own level and ended with its own flush: stored blocks
// (long, short and empty) between compressed ones, so that a stored block may begin while the
// bit buffer holds bytes read ahead.
struct Part {
  int level;
  size_t size;
  int flush;
};

Bytes CompressInParts(const Bytes& data, const std::vector<Part>& parts) {
  z_stream z = {};
  deflateInit2(&z, parts[0].level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64 * parts.size());
  z.next_out = out.data();
  z.avail_out = out.size();
  z.next_in = const_cast<unsigned char*>(data.data());
  for (const Part& part : parts) {
    EXPECT_EQ(deflateParams(&z, part.level, Z_DEFAULT_STRATEGY), Z_OK);
    z.avail_in = part.size;
    EXPECT_EQ(deflate(&z, part.flush), part.flush == Z_FINISH ? Z_STREAM_END : Z_OK);
  }
  EXPECT_EQ(z.total_in, data.size());
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Text, binary runs and noise: every kind of code and match.
Bytes Corpus(size_t size) {
  std::mt19937 random(42);
  const std::string words[] = {"the ", "window ", "of ", "Deflate ", "decoder ", "\n", "\t",
                               "0x7FFF ", "length ", "distance "};
  Bytes data;
  while (data.size() < size) {
    switch (random() % 4) {
      case 0:
        for (int i = 0; i < 40; i++) {
          const std::string& word = words[random() % 10];
          data.insert(data.end(), word.begin(), word.end());
        }
        break;
      case 1:
        data.insert(data.end(), 1 + random() % 600, static_cast<unsigned char>(random()));
        break;
      case 2:
        for (int i = 0; i < 300; i++) data.push_back(static_cast<unsigned char>(random()));
        break;
      default:
        for (int i = 0; i < 300; i++) data.push_back(static_cast<unsigned char>(i % 7 + random() % 3));
    }
  }
  data.resize(size);
  return data;
}

struct Outcome {
  int result;
  Bytes output;
};

class InflateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareCore();
    HostResetScript();
    TestRun.spanned = false;
    TestRun.encrypted = false;
    output_ = ::testing::TempDir() + "inflate_output" + std::to_string(getpid());
  }
  void TearDown() override {
    TestRun.spanned = false;
    HostResetScript();
  }

  // Decodes with the input taken from the decoder's source as it stands and the output going
  // through the stage into a file, as an entry's does.
  Outcome DecodeToFile() {
    TestRun.outputFile = SysCreateFile(output_.c_str());
    TestRun.stage.count = 0;
    TestRun.decoder->flush = StageOutput;
    TestRun.decoder->sink = &TestRun;
    Outcome outcome;
    outcome.result = Inflate(TestRun.decoder);
    EXPECT_LE(TestRun.stage.count, kStagePiece);
    SysWrite(TestRun.outputFile, TestRun.stage.buffer, TestRun.stage.count);
    SysClose(TestRun.outputFile);
    TestRun.outputFile = 0;
    std::ifstream file(output_, std::ios::binary);
    outcome.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return outcome;
  }

  // The stream is handed out from memory, with no archive bytes behind it.
  Outcome Decode(const Bytes& stream) {
    TestRun.dataLeft = 0;
    StartEntryInput(&TestRun, &TestRun.decoder->input);
    TestRun.decoder->input.current = stream.data();
    TestRun.decoder->input.available = stream.size();
    return DecodeToFile();
  }

  std::string output_;
};

struct Case {
  const char* what;
  Bytes stream;
  int result;
  std::string output;      // checked when the result is 0
  bool zlibAgrees = true;  // zlib gives the same verdict (and output)
};

// Two one-bit distance codes: a complete distance set for blocks that need one.
const std::vector<int> kTwoDistances = {1, 1};

std::vector<Case> HandMadeCases() {
  std::vector<Case> cases;
  auto add = [&cases](const char* what, int result, const std::string& output, auto build,
                      bool zlibAgrees = true) {
    BitWriter out;
    build(out);
    cases.push_back({what, out.bytes(), result, output, zlibAgrees});
  };
  add("fixed block of literals", 0, "abc", [](BitWriter& o) { Fixed(o, true).Literals("abc").End(); });
  add("stored block", 0, "hello", [](BitWriter& o) { Stored(o, true, ToBytes("hello")); });
  add("empty stored block, then a fixed one", 0, "x", [](BitWriter& o) {
    Stored(o, false, {});
    Fixed(o, true).Literals("x").End();
  });
  add("stored block after a fixed one starts on the next byte", 0, "ab+cd", [](BitWriter& o) {
    Fixed(o, false).Literals("ab").End();
    Stored(o, false, ToBytes("+"));
    Fixed(o, true).Literals("cd").End();
  });
  add("short stored blocks whose bytes the previous code read ahead", 0,
      "abcdefgh123ijklmnopqrstuvwxyz", [](BitWriter& o) {
        Fixed(o, false).Literals("abcdefgh").End();
        Stored(o, false, {});
        Fixed(o, false).End();
        Stored(o, false, ToBytes("1"));
        Fixed(o, false).End();
        Stored(o, false, ToBytes("23"));
        Fixed(o, true).Literals("ijklmnopqrstuvwxyz").End();
      });
  add("stored block whose NLEN is not the complement", 1, "", [](BitWriter& o) {
    o.Bits(1, 1).Bits(0, 2).Align().Bits(5, 16).Bits(0xFFFB, 16).Raw(ToBytes("hello"));
  });
  add("block type 3", 2, "", [](BitWriter& o) { o.Bits(1, 1).Bits(3, 2).Bits(0, 13); });
  add("code 285 at distance 1 repeats the last byte 258 times", 0, std::string(259, 'z'),
      [](BitWriter& o) { Fixed(o, true).Literals("z").Match(258, 1).End(); });
  add("overlapping match at distance 2", 0, "ababababa",
      [](BitWriter& o) { Fixed(o, true).Literals("ab").Match(7, 2).End(); });
  add("fixed literal/length code 286", 1, "", [](BitWriter& o) { Fixed(o, true).Symbol(286); });
  add("fixed literal/length code 287", 1, "", [](BitWriter& o) { Fixed(o, true).Symbol(287); });
  add("fixed distance code 30", 1, "",
      [](BitWriter& o) { Fixed(o, true).Literals("a").Symbol(257).DistanceSymbol(30); });
  add("fixed distance code 31", 1, "",
      [](BitWriter& o) { Fixed(o, true).Literals("a").Symbol(257).DistanceSymbol(31); });
  add("dynamic block with literals and matches", 0, "ababac", [](BitWriter& o) {
    Dynamic(o, true, Lengths(258, {{'a', 2}, {'b', 2}, {257, 2}, {'c', 3}, {256, 3}}), {1, 1})
        .Literals("ab").Match(3, 2).Literals("c").End();
  });
  add("287 literal/length codes", 1, "", [](BitWriter& o) {
    o.Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(0, 4).Bits(0, 30);
  });
  add("31 distance codes", 1, "", [](BitWriter& o) {
    o.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(0, 4).Bits(0, 30);
  });
  add("repeat code 16 as the very first length repeats 0", 0, "aa", [](BitWriter& o) {
    std::vector<int> literal = Lengths(257, {{'a', 1}, {256, 1}});
    std::vector<LengthSymbol> sequence = {{16, 3}};   // lengths 0 to 5 are 0
    for (int i = 6; i < 257; i++) sequence.push_back({literal[i], 0});
    sequence.push_back({1, 0});
    sequence.push_back({1, 0});
    DynamicHeader(o, true, 257, 2, AllCodeLengthSymbols(), sequence);
    BlockWriter(o, literal, kTwoDistances).Literals("aa").End();
  }, false);
  add("repeat ending exactly at the last length", 0, "a", [](BitWriter& o) {
    std::vector<int> literal = Lengths(257, {{'a', 1}, {256, 1}});
    std::vector<LengthSymbol> sequence = Plain(literal);
    sequence.push_back({17, 0});   // the three distance lengths: no distance codes
    DynamicHeader(o, true, 257, 3, AllCodeLengthSymbols(), sequence);
    BlockWriter(o, literal, {0, 0, 0}).Literals("a").End();
  });
  add("repeat passing the last length", 1, "", [](BitWriter& o) {
    std::vector<LengthSymbol> sequence = Plain(Lengths(257, {{'a', 1}, {256, 1}}));
    sequence.push_back({17, 0});   // three zeros for two distance lengths
    DynamicHeader(o, true, 257, 2, AllCodeLengthSymbols(), sequence);
    o.Bits(0, 16);
  });
  add("repeat running from the literal/length lengths into the distance lengths", 0,
      "\xFD\xFE\xFF", [](BitWriter& o) {
        std::vector<LengthSymbol> sequence = {{18, 127}, {18, 104}, {2, 0}, {2, 0}, {16, 0},
                                              {2, 0},    {2, 0},    {2, 0}};
        DynamicHeader(o, true, 257, 4, AllCodeLengthSymbols(), sequence);
        BlockWriter(o, Lengths(257, {{253, 2}, {254, 2}, {255, 2}, {256, 2}}), {2, 2, 2, 2})
            .Literals("\xFD\xFE\xFF").End();
      });
  add("over-subscribed literal/length set", 2, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}), kTwoDistances);
    o.Bits(0, 8);
  });
  add("over-subscribed distance set", 2, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(257, {{'a', 1}, {256, 1}}), {1, 1, 1});
    o.Bits(0, 8);
  });
  add("over-subscribed code-length set", 2, "", [](BitWriter& o) {
    std::vector<int> codeLengths(19, 0);
    codeLengths[0] = codeLengths[1] = codeLengths[2] = 1;
    DynamicHeader(o, true, 257, 1, codeLengths, {});
    o.Bits(0, 16);
  });
  add("incomplete literal/length set", 1, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(257, {{'a', 2}, {256, 2}}), kTwoDistances);
    o.Bits(0, 8);
  });
  add("incomplete distance set", 1, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(257, {{'a', 1}, {256, 1}}), {2, 2});
    o.Bits(0, 8);
  });
  add("incomplete code-length set", 1, "", [](BitWriter& o) {
    std::vector<int> codeLengths(19, 0);
    codeLengths[0] = codeLengths[1] = 2;
    DynamicHeader(o, true, 257, 1, codeLengths, {});
    o.Bits(0, 16);
  });
  add("single one-bit distance code", 0, "aaaa", [](BitWriter& o) {
    Dynamic(o, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {1})
        .Literals("a").Match(3, 1).End();
  });
  add("the unused pattern of a single one-bit distance code", 1, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {1}).Literals("a").Symbol(257);
    o.Bits(1, 1);
  });
  add("no literal/length codes at all", 1, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(257, {}), kTwoDistances);
    o.Bits(0, 16);
  });
  add("no code-length codes at all", 1, "", [](BitWriter& o) {
    DynamicHeader(o, true, 257, 1, std::vector<int>(19, 0), {}, 4);
    o.Bits(0, 16);
  });
  add("length code without distance codes", 1, "", [](BitWriter& o) {
    Dynamic(o, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {0})
        .Literals("a").Match(3, 1).End();
  });
  add("literals only, without distance codes", 0, "aa", [](BitWriter& o) {
    Dynamic(o, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {0}).Literals("aa").End();
  });
  // The lookup for the one-bit end code takes 10 bits: 9 of them lie in the two bytes past the
  // input, and none is used.
  add("one-bit end code on the very last bit, behind literal codes of up to 10 bits", 0,
      "abcdefghij" + std::string(5, 'b'), [](BitWriter& o) {
        BlockWriter block = Dynamic(o, true, Lengths(257, {{256, 1}, {'a', 2}, {'b', 3}, {'c', 4},
                                                           {'d', 5}, {'e', 6}, {'f', 7}, {'g', 8},
                                                           {'h', 9}, {'i', 10}, {'j', 10}}),
                                    kTwoDistances);
        block.Literals("abcdefghij" + std::string(5, 'b')).End();
        EXPECT_EQ(o.BitLength() % 8, 0u) << "the end code must be the last bit";
      });
  return cases;
}

TEST_F(InflateTest, HandMadeStreams) {
  for (const Case& c : HandMadeCases()) {
    Outcome outcome = Decode(c.stream);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(outcome.output, ToBytes(c.output)) << c.what;
    }
    Bytes zlibOutput;
    bool zlibAccepts = ZlibInflate(c.stream, &zlibOutput) == Z_STREAM_END;
    if (c.zlibAgrees) {
      EXPECT_EQ(zlibAccepts, c.result == 0) << c.what << ": zlib's verdict differs";
      if (zlibAccepts) {
        EXPECT_EQ(zlibOutput, ToBytes(c.output)) << c.what << ": zlib's output";
      }
    }
  }
}

// A valid stream may end on any bit of its last byte, whatever the width of the lookup that
// finds its end code: the lookup may reach past the input, but a bit past it is never used.
struct EndingCase {
  std::string what;
  Bytes stream;
  std::string output;
};

// A dynamic block whose literal/length codes run up to `longest` bits, with a one-bit end
// code (whose lookup takes the most bits nobody uses) on bit `lastBit` of the last byte.
// Unused literal/length lengths (5 bits each) and two-bit literals move the end code there.
EndingCase DynamicEndingOnBit(int longest, int lastBit) {
  // Literals 'a', 'b', ... of lengths 2, 3, ... up to `longest`, which the last two share so
  // that the set is complete; or a single one-bit literal.
  std::vector<int> lengths = {1};
  if (longest > 1) {
    lengths.clear();
    for (int length = 2; length <= longest; length++) lengths.push_back(length);
    lengths.push_back(longest);
  }
  std::string literals;
  for (size_t i = 0; i < lengths.size(); i++) literals += char('a' + i);
  for (int unused = 0; unused < 8; unused++) {
    for (int repeats = 0; repeats < 8; repeats++) {
      std::vector<int> literal(257 + unused, 0);
      literal[256] = 1;
      for (size_t i = 0; i < lengths.size(); i++) literal['a' + i] = lengths[i];
      const std::string output = literals + std::string(repeats, literals[0]);
      BitWriter out;
      Dynamic(out, true, literal, kTwoDistances).Literals(output).End();
      if (int((out.BitLength() - 1) % 8) == lastBit)
        return {"dynamic block, codes of up to " + std::to_string(longest) + " bits, end code on bit " +
                    std::to_string(lastBit),
                out.bytes(), output};
    }
  }
  ADD_FAILURE() << "no stream ends on bit " << lastBit << " with codes of " << longest << " bits";
  return {};
}

// A fixed block, whose 7-bit end code is looked up with 9 bits: 8- and 9-bit literals move it.
EndingCase FixedEndingOnBit(int lastBit) {
  for (int nines = 0; nines < 8; nines++) {
    const std::string output = "a" + std::string(nines, '\x90');
    BitWriter out;
    Fixed(out, true).Literals(output).End();
    if (int((out.BitLength() - 1) % 8) == lastBit)
      return {"fixed block, end code on bit " + std::to_string(lastBit), out.bytes(), output};
  }
  ADD_FAILURE() << "no fixed stream ends on bit " << lastBit;
  return {};
}

TEST_F(InflateTest, StreamsEndingOnEveryBitOfTheirLastByte) {
  std::vector<EndingCase> cases;
  for (int lastBit = 0; lastBit < 8; lastBit++) {
    for (int longest = 1; longest <= 15; longest++) cases.push_back(DynamicEndingOnBit(longest, lastBit));
    cases.push_back(FixedEndingOnBit(lastBit));
  }
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = Decode(c.stream);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.output, ToBytes(c.output));
    Bytes zlibOutput;
    EXPECT_EQ(ZlibInflate(c.stream, &zlibOutput), Z_STREAM_END);
    EXPECT_EQ(zlibOutput, ToBytes(c.output)) << "zlib's output";
    // Without its last byte the end code lies past the input: the stream is cut short.
    Bytes cut(c.stream.begin(), c.stream.end() - 1);
    EXPECT_NE(Decode(cut).result, 0) << "without the last byte";
    zlibOutput.clear();
    EXPECT_NE(ZlibInflate(cut, &zlibOutput), Z_STREAM_END) << "zlib, without the last byte";
  }
}

// Cut short anywhere, a valid stream must end with an error, and never hang.
TEST_F(InflateTest, EveryPrefixOfAValidStreamFails) {
  std::vector<Bytes> streams;
  for (const Case& c : HandMadeCases())
    if (c.result == 0) streams.push_back(c.stream);
  Bytes data = Corpus(3000);
  for (int level : {0, 1, 9}) streams.push_back(Compress(data, level, Z_DEFAULT_STRATEGY));
  streams.push_back(Compress(data, 6, Z_FIXED));
  for (const Bytes& stream : streams) {
    for (size_t size = 0; size < stream.size(); size++) {
      Bytes prefix(stream.begin(), stream.begin() + size);
      ASSERT_NE(Decode(prefix).result, 0) << size << " of " << stream.size() << " bytes";
    }
    ASSERT_EQ(Decode(stream).result, 0) << "the whole stream of " << stream.size() << " bytes";
  }
}

TEST_F(InflateTest, ZlibStreamsAtEveryLevelAndStrategy) {
  Bytes data = Corpus(150000);
  for (int level : {0, 1, 6, 9}) {
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
      Outcome outcome = Decode(Compress(data, level, strategy));
      EXPECT_EQ(outcome.result, 0) << "level " << level << ", strategy " << strategy;
      EXPECT_TRUE(outcome.output == data) << "level " << level << ", strategy " << strategy;
    }
  }
  Bytes mixed = CompressInParts(data, {{6, 40000, Z_NO_FLUSH}, {0, 40000, Z_BLOCK},
                                       {6, 3, Z_SYNC_FLUSH}, {0, 3, Z_BLOCK},
                                       {6, 20000, Z_FULL_FLUSH}, {0, 1, Z_BLOCK},
                                       {6, 49993, Z_FINISH}});
  Outcome outcome = Decode(mixed);
  EXPECT_EQ(outcome.result, 0) << "stored blocks between compressed ones";
  EXPECT_TRUE(outcome.output == data) << "stored blocks between compressed ones";
}

TEST_F(InflateTest, ExactlyOneWindowOfOutput) {
  Bytes data = Corpus(32768);
  BitWriter out;
  Stored(out, false, Bytes(data.begin(), data.begin() + 30000));
  Stored(out, true, Bytes(data.begin() + 30000, data.end()));
  Outcome outcome = Decode(out.bytes());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.output == data);
}

// Expands literals and matches the plain way, for the expected output.
struct Expander {
  Bytes output;
  void Literals(const std::string& text) { output.insert(output.end(), text.begin(), text.end()); }
  void Match(int length, int distance) {
    for (int i = 0; i < length; i++) output.push_back(output[output.size() - distance]);
  }
};

TEST_F(InflateTest, MatchesAcrossTheWindowsEnd) {
  Bytes data = Corpus(32760);
  BitWriter out;
  Stored(out, false, data);
  Expander expected{data};
  BlockWriter block = Fixed(out, true);
  block.Match(20, 100);   // written across the end of the window
  expected.Match(20, 100);
  block.Literals("xyz");
  expected.Literals("xyz");
  block.Match(30, 25);    // read across the end of the window
  expected.Match(30, 25);
  block.Match(258, 32768);
  expected.Match(258, 32768);
  block.End();
  Outcome outcome = Decode(out.bytes());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.output == expected.output);
}

// The longest match ending exactly at the window's end, with plenty of input after it: the
// window must be moved out before the next byte.
TEST_F(InflateTest, LongestMatchEndingAtTheWindowsEnd) {
  Bytes data = Corpus(32768 - 258);
  BitWriter out;
  Stored(out, false, data);
  Expander expected{data};
  BlockWriter block = Fixed(out, true);
  block.Match(258, 1);
  expected.Match(258, 1);
  const std::string tail = "after the window's end, a run of literals and matches";
  for (int i = 0; i < 4; i++) {
    block.Literals(tail).Match(30, tail.size());
    expected.Literals(tail);
    expected.Match(30, tail.size());
  }
  block.End();
  Outcome outcome = Decode(out.bytes());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.output == expected.output);
}

// Matches in the common case, away from both edges, after the window was moved out once: with
// sources that wrap past the window's end, and each followed by a match at distance 32768,
// which reads the bytes just past it: they must still hold the history, whatever the size of
// the pieces the copy moves. Input to spare comes behind.
TEST_F(InflateTest, MatchesAwayFromTheEdges) {
  struct MatchCase {
    size_t stored;   // the window starts again at stored - 32768
    std::vector<std::pair<int, int>> matches;   // length, distance
  };
  const MatchCase cases[] = {
      {32768 + 8, {{30, 25}, {258, 100}, {10, 300}}},   // sources that wrap
      {32768 + 2, {{10, 5}, {7, 14}}},                  // wrapping at distances below 8
      {32768 + 40, {{20, 10}, {9, 3}, {5, 6}, {3, 300}, {258, 1}, {12, 12}}},   // no wrap
  };
  const std::string tail(40, '~');   // keeps every match far from the input's end
  for (const MatchCase& c : cases) {
    Bytes data = Corpus(c.stored);
    BitWriter out;
    Stored(out, false, data);
    Expander expected{data};
    BlockWriter block = Fixed(out, true);
    for (auto [length, distance] : c.matches) {
      block.Match(length, distance).Match(8, 32768);
      expected.Match(length, distance);
      expected.Match(8, 32768);
    }
    block.Literals(tail).End();
    expected.Literals(tail);
    Outcome outcome = Decode(out.bytes());
    EXPECT_EQ(outcome.result, 0) << c.stored;
    EXPECT_TRUE(outcome.output == expected.output) << c.stored;
  }
}

// Length and distance codes of every length up to 15 bits, found through sub-tables beyond
// the main tables, each with its most extra bits: the code and the extra bits that follow it
// are taken together, the extra bits read from above the code. Thousands of symbols keep the
// decoder on its fast path for all but the last few.
TEST_F(InflateTest, LongCodesWithExtraBits) {
  // Complete staircases: symbol i of each list gets a code of i + 1 bits, the last two 15.
  const int literalOrder[16] = {'a', 'b', 257, 'c', 265, 'd', 269, 'e',
                                273, 256, 277, 'f', 281, 'g', 284, 285};
  const int distanceOrder[16] = {0, 4, 7, 10, 13, 16, 19, 21, 23, 24, 25, 26, 27, 28, 29, 3};
  std::vector<int> literal(286, 0), distance(30, 0);
  for (int i = 0; i < 16; i++) {
    literal[literalOrder[i]] = i < 15 ? i + 1 : 15;
    distance[distanceOrder[i]] = i < 15 ? i + 1 : 15;
  }
  const Bytes history = Corpus(32768);
  BitWriter out;
  Stored(out, false, history);
  Expander expected{history};
  BlockWriter block = Dynamic(out, true, literal, distance);
  std::mt19937 random(7);
  const std::string literals = "abcdefg";
  for (int i = 0; i < 4000; i++) {
    if (random() % 3 == 0) {
      const std::string one(1, literals[random() % literals.size()]);
      block.Literals(one);
      expected.Literals(one);
      continue;
    }
    // A length and a distance within the ranges of the symbols that have codes, extra bits
    // at their largest as often as not.
    const int lengthSymbols[] = {257, 265, 269, 273, 277, 281, 284, 285};
    const int lengthCode = lengthSymbols[random() % 8] - 257;
    const int lengthSpan = 1 << kLengthExtra[lengthCode];
    const int length = kLengthBase[lengthCode] + (random() % 2 ? lengthSpan - 1 : random() % lengthSpan);
    const int distanceCode = distanceOrder[random() % 16];
    const int distanceSpan = 1 << kDistanceExtra[distanceCode];
    const int distance =
        kDistanceBase[distanceCode] + (random() % 2 ? distanceSpan - 1 : random() % distanceSpan);
    block.Match(length, distance);
    expected.Match(length, distance);
  }
  const std::string tail(40, 'a');
  block.Literals(tail).End();
  expected.Literals(tail);
  Outcome outcome = Decode(out.bytes());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.output == expected.output);
  Bytes zlibOutput;
  EXPECT_EQ(ZlibInflate(out.bytes(), &zlibOutput), Z_STREAM_END);
  EXPECT_TRUE(zlibOutput == expected.output) << "the stream itself is as meant";
}

// The input in pieces of every small size, each a heap block of its own: the decoder switches
// between whole-word and byte-wise reading at every position of a piece's end, and must take
// only bytes handed out (a read past a piece reaches past its block).
struct PieceFeeder {
  static const Bytes* stream;
  static size_t next, size;
  static std::vector<unsigned char> piece;
  static uint32_t Refill(ByteSource* input) {
    size_t count = std::min(size, stream->size() - next);
    piece.assign(stream->begin() + next, stream->begin() + next + count);
    piece.shrink_to_fit();
    next += count;
    input->current = piece.data();
    input->available = static_cast<uint32_t>(count);
    return input->available;
  }
};
const Bytes* PieceFeeder::stream;
size_t PieceFeeder::next, PieceFeeder::size;
std::vector<unsigned char> PieceFeeder::piece;

TEST_F(InflateTest, InputInPiecesOfEverySmallSize) {
  Bytes data = Corpus(40000);
  const Bytes streams[] = {Compress(data, 6, Z_DEFAULT_STRATEGY), Compress(data, 1, Z_FIXED)};
  for (const Bytes& stream : streams) {
    for (size_t size = 1; size <= 40; size++) {
      PieceFeeder::stream = &stream;
      PieceFeeder::next = 0;
      PieceFeeder::size = size;
      TestRun.decoder->input = {nullptr, 0, PieceFeeder::Refill, nullptr};
      Outcome outcome = DecodeToFile();
      ASSERT_EQ(outcome.result, 0) << "pieces of " << size;
      ASSERT_TRUE(outcome.output == data) << "pieces of " << size;
    }
  }
}

// Each stream starts from a window of zeros: a match reaching before the stream's start copies
// zeros, never an earlier stream's bytes, and is not rejected.
TEST_F(InflateTest, MatchBeforeTheStreamsStartCopiesZeros) {
  BitWriter first;
  BlockWriter fill = Fixed(first, true);
  fill.Literals("Q");
  for (int i = 0; i < 128; i++) fill.Match(258, 1);   // the whole window holds 'Q'
  fill.End();
  ASSERT_EQ(Decode(first.bytes()).result, 0);
  BitWriter second;
  Fixed(second, true).Literals("ab").Match(5, 4).End();
  Outcome outcome = Decode(second.bytes());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.output, ToBytes(std::string("ab\0\0ab\0", 7)));
  // The farthest reach, over every byte of the window.
  ASSERT_EQ(Decode(first.bytes()).result, 0);
  BitWriter third;
  BlockWriter far = Fixed(third, true);
  far.Literals("c");
  for (int i = 0; i < 128; i++) far.Match(256, 32768);
  far.End();
  outcome = Decode(third.bytes());
  EXPECT_EQ(outcome.result, 0);
  // Distance 32768 reaches the stream's own 'c' only once 32768 bytes follow it.
  EXPECT_EQ(outcome.output, ToBytes("c" + std::string(32767, '\0') + "c"));
}

// Input in one-byte pieces: each disk of a spanned set holds one byte of the entry. The label
// cannot be read, so each disk change asks, and the answer Ignore puts the next disk in place.
class OneByteDisksTest : public InflateTest {
 protected:
  void SetUp() override {
    InflateTest::SetUp();
    std::string folder = ::testing::TempDir() + "one_byte_disks" + std::to_string(getpid());
    ASSERT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    disk_ = folder + "/SETUP.EXE";
    HostMapDrive('A', folder, 2);
    HostSetVolumeLabel('A', nullptr);
    TextCopy(Process.selfPath, "A:\\SETUP.EXE", sizeof Process.selfPath);
    TestRun.spanned = TestRun.spannedExe = true;
    TestRun.currentDisk = 1;
  }
  void TearDown() override {
    if (TestRun.archiveFile != 0) SysClose(TestRun.archiveFile);
    TestRun.archiveFile = 0;
    InflateTest::TearDown();
  }
  void PutDisk(unsigned char byte) const {
    std::ofstream(disk_, std::ios::binary).put(static_cast<char>(byte));
  }
  // Decodes the stream as an entry spread over one disk per byte; -1 when the run unwound.
  Outcome DecodeFromDisks(const Bytes& stream) {
    PutDisk(stream[0]);
    for (size_t i = 1; i < stream.size(); i++)
      HostQueueAnswer(IDIGNORE, [this, byte = stream[i]] { PutDisk(byte); });
    TestRun.archiveFile = SysOpenRead(disk_.c_str(), false);
    TestRun.dataLeft = stream.size();
    StartEntryInput(&TestRun, &TestRun.decoder->input);
    Outcome outcome = {-1, {}};
    CatchUnwind([&] { outcome = DecodeToFile(); });
    return outcome;
  }
  std::string disk_;
};

// Repeats with small changes: a short stream whose output crosses the window and the stage.
Bytes Repetitive(size_t size) {
  Bytes piece = Corpus(3000), data;
  for (unsigned char change = 0; data.size() < size; change++) {
    piece[change * 37 % piece.size()] = change;
    data.insert(data.end(), piece.begin(), piece.end());
  }
  data.resize(size);
  return data;
}

TEST_F(OneByteDisksTest, CompressedBlocks) {
  Bytes data = Repetitive(36000);
  Bytes stream = Compress(data, 9, Z_DEFAULT_STRATEGY);
  Outcome outcome = DecodeFromDisks(stream);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(HostBoxes().size(), stream.size() - 1) << "one disk per byte";
  EXPECT_TRUE(outcome.output == data);
}

TEST_F(OneByteDisksTest, StoredBlocks) {
  Bytes data = Corpus(1200);
  Outcome outcome = DecodeFromDisks(Compress(data, 0, Z_DEFAULT_STRATEGY));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.output == data);
}

TEST_F(InflateTest, MemoryModeStopsAtItsLimit) {
  Bytes data = Corpus(70000);
  Bytes stream = Compress(data, 6, Z_DEFAULT_STRATEGY);
  for (size_t limit : {data.size(), data.size() - 1, size_t(40000), size_t(0)}) {
    Bytes block(data.size() + 64, 0xCC);
    long laid = InflateToMemory(TestRun.decoder, stream.data(), stream.size(), block.data(), limit);
    if (limit == data.size()) {
      EXPECT_EQ(laid, static_cast<long>(data.size()));
      EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
    } else {
      EXPECT_EQ(laid, -1) << "limit " << limit;
    }
    for (size_t i = limit; i < block.size(); i++)
      ASSERT_EQ(block[i], 0xCC) << "byte " << i << " written past the limit of " << limit;
  }
}

// Memory mode's input is the block alone: the archive is never read, even for the byte past the
// block's end that a valid stream may ask for, and the entry's count is left as it was.
TEST_F(InflateTest, MemoryModeNeverReadsTheArchive) {
  std::string path = ::testing::TempDir() + "memory_mode_archive" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
  TestRun.archiveFile = SysOpenRead(path.c_str(), false);
  TestRun.dataLeft = 5000;
  BitWriter out;
  Fixed(out, true).Literals("a").End();   // the end code's lookahead passes the last byte
  unsigned char block[16];
  EXPECT_EQ(InflateToMemory(TestRun.decoder, out.bytes().data(), out.bytes().size(), block, sizeof block),
            1);
  EXPECT_EQ(block[0], 'a');
  EXPECT_EQ(SysSeek(TestRun.archiveFile, 0, kSeekCur), 0);
  EXPECT_EQ(TestRun.dataLeft, 5000u);
  SysClose(TestRun.archiveFile);
  TestRun.archiveFile = 0;
}

TEST_F(InflateTest, DamagedMemoryBlockIsRefused) {
  BitWriter out;
  out.Bits(1, 1).Bits(3, 2);
  unsigned char block[16];
  EXPECT_EQ(InflateToMemory(TestRun.decoder, out.bytes().data(), out.bytes().size(), block, sizeof block),
            -1);
}

// Table building on its own: result codes, the filler of a lone one-bit code, and codes of up
// to 15 bits found through their sub-tables.
unsigned Walk(const HuffmanEntry* table, unsigned width, uint32_t reversed, unsigned* used) {
  HuffmanEntry slot = table[reversed & ((1u << width) - 1)];
  *used = 0;
  while (slot & kSlotLink) {
    *used += SlotBits(slot);
    reversed >>= SlotBits(slot);
    width = SlotCodeBits(slot);
    slot = table[SlotValue(slot) + (reversed & ((1u << width) - 1))];
  }
  *used += SlotBits(slot);
  return slot & kSlotInvalid ? ~0u : SlotValue(slot);
}

TEST(HuffmanTable, ResultCodes) {
  struct TableCase {
    const char* what;
    std::vector<unsigned char> lengths;
    int result;
    bool hasTable;
  };
  const TableCase cases[] = {
      {"no codes", {0, 0, 0}, 0, false},
      {"complete", {1, 2, 3, 3}, 0, true},
      {"incomplete", {2, 2, 2}, 1, false},
      {"over-subscribed", {1, 1, 1}, 2, false},
      {"single one-bit code", {0, 1}, 0, true},
      {"single two-bit code", {0, 2}, 1, false},
  };
  for (const TableCase& c : cases) {
    HuffmanEntry table[128];
    unsigned width = 7;
    EXPECT_EQ(BuildHuffmanTable(c.lengths.data(), c.lengths.size(), 19, nullptr, nullptr, table,
                                &width),
              c.result)
        << c.what;
    if (c.result == 0) {
      EXPECT_EQ(width != 0, c.hasTable) << c.what;
    }
  }
}

TEST(HuffmanTable, LoneOneBitCodeGetsAnInvalidFillerWithItsValue) {
  const unsigned char lengths[] = {0, 0, 1};
  HuffmanEntry table[128];
  unsigned width = 7;
  ASSERT_EQ(BuildHuffmanTable(lengths, 3, 19, nullptr, nullptr, table, &width), 0);
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(table[0] & kSlotKinds, kSlotLiteral);
  EXPECT_EQ(SlotValue(table[0]), 2u);
  EXPECT_EQ(table[1] & kSlotKinds, kSlotStop | kSlotInvalid);
  EXPECT_EQ(SlotValue(table[1]), 2u) << "read as the one symbol where the kind is not consulted";
  EXPECT_EQ(SlotBits(table[1]), 1u);
}

TEST(HuffmanTable, LongCodesDecodeThroughSubTables) {
  std::mt19937 random(5);
  for (int round = 0; round < 50; round++) {
    // Grow a complete code by splitting random leaves, never deeper than 15 bits.
    std::vector<int> depths = {1, 1};
    unsigned symbols = 2 + random() % 285;
    while (depths.size() < symbols) {
      size_t leaf = random() % depths.size();
      if (depths[leaf] == 15) continue;
      depths[leaf]++;
      depths.push_back(depths[leaf]);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    CodeSet set(depths);
    std::vector<unsigned char> lengths(depths.begin(), depths.end());
    // Room for a main table and every sub-table the shape could need: one per prefix.
    std::vector<HuffmanEntry> table((1u << 9) * (1 + (1u << 6)));
    unsigned width = 9;
    ASSERT_EQ(BuildHuffmanTable(lengths.data(), lengths.size(), kMaxSymbols, nullptr, nullptr,
                                table.data(), &width),
              0);
    for (unsigned symbol = 0; symbol < lengths.size(); symbol++) {
      uint32_t reversed = 0;
      for (int bit = 0; bit < depths[symbol]; bit++)
        reversed |= ((set.codes[symbol] >> (depths[symbol] - 1 - bit)) & 1) << bit;
      for (uint32_t high = 0; high < 4; high++) {   // bits after the code do not matter
        unsigned used;
        ASSERT_EQ(Walk(table.data(), width, reversed | (high << depths[symbol]), &used), symbol)
            << "round " << round << ", symbol " << symbol;
        ASSERT_EQ(used, static_cast<unsigned>(depths[symbol])) << "symbol " << symbol;
      }
    }
  }
}

}  // namespace
