// The packed resources as the stub unpacks them: every text, the offset table, the guard
// bytes, and both dialog templates field by field.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/state.h"
#include "decode/decode.h"
#include "tests/unit/core_fixture.h"

namespace {

// Reads resources/messages.txt on its own terms: "N text" lines with \n, \" and \\.
std::vector<std::string> SourceTexts() {
  std::ifstream in(SOURCE_DIR "/resources/messages.txt");
  std::vector<std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string text;
    for (size_t i = line.find(' ') + 1; i < line.size(); ++i) {
      if (line[i] == '\\') text += line[++i] == 'n' ? '\n' : line[i];
      else text += line[i];
    }
    texts.push_back(text);
  }
  return texts;
}

std::vector<unsigned char> InflateWithZlib(const unsigned char* packed, unsigned size) {
  std::vector<unsigned char> out(65536);
  z_stream stream{};
  inflateInit2(&stream, -15);
  stream.next_in = const_cast<unsigned char*>(packed);
  stream.avail_in = size;
  stream.next_out = out.data();
  stream.avail_out = unsigned(out.size());
  int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  EXPECT_EQ(result, Z_STREAM_END);
  return out;
}

bool HoldsZipSignature(const unsigned char* bytes, size_t size) {
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (bytes[i] != 'P' || bytes[i + 1] != 'K') continue;
    int tail = bytes[i + 2] << 8 | bytes[i + 3];
    if (tail == 0x0304 || tail == 0x0102 || tail == 0x0506 || tail == 0x0708 || tail == 0x3030)
      return true;
  }
  return false;
}

TEST(MessageTable, EveryTextReadsBackAsWritten) {
  PrepareCore();
  std::vector<std::string> texts = SourceTexts();
  ASSERT_EQ(texts.size(), size_t(MSG_MAIN_TEMPLATE));
  for (int n = 0; n < MSG_MAIN_TEMPLATE; ++n) EXPECT_EQ(MessageText(n), texts[n]) << "message " << n;
}

// Texts whose exact bytes are easy to get wrong: escapes, a trailing blank, doubled blanks.
TEST(MessageTable, TextsWithEscapesAndBlanksAreExact) {
  PrepareCore();
  const struct { int index; const char* text; } cases[] = {
      {MSG_INCOMPLETE, "This is an incomplete self-extractor;\nplease re-create the file and try again."},
      {15, "Error changing to \"Unzip To\" folder"},
      {18, "\\TEMP"},
      {25, "When &done unzipping open: "},
      {MSG_FILES_DONE, "%d file(s) unzipped successfully"},
      {MSG_BAD_CRC, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error."},
      {MSG_DAMAGED, "Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this file, try downloading again."},
      {MSG_TEMP, "TEMP"},
      {MSG_THIS_FILE, "this self-extractor file"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MessageText(c.index), c.text) << "message " << c.index;
  EXPECT_EQ(std::string(MessageText(MSG_NO_MANAGER)).rfind("Tarnix not found on your system.\n\n", 0), 0u);
}

// The help text names the self-extractor's whole file name, which may take all of SelfPath:
// the dialog forms it in a buffer of MessageBuffer's size, which must hold the longest.
TEST(MessageTable, HelpTextWithTheLongestNameFitsItsBuffer) {
  PrepareCore();
  size_t longest = strlen(MessageText(MSG_HELP)) - strlen("%s") + kFolderChars;
  EXPECT_LT(longest, size_t(kMessageBufferSize));
}

TEST(MessageTable, OffsetsRunWithoutGapsAndTheGuardsHold) {
  PrepareCore();
  EXPECT_EQ(MessageOffsets[0], 0);
  for (int n = 0; n < MSG_MAIN_TEMPLATE; ++n)
    EXPECT_EQ(MessageOffsets[n + 1], MessageOffsets[n] + int32_t(strlen(MessageText(n))) + 1) << n;
  std::vector<unsigned char> block = InflateWithZlib(PackedResources, PackedResourcesSize);
  ASSERT_LE(block.size(), kMessageTableSize - 2);
  EXPECT_EQ(0, memcmp(MessageTable, block.data(), block.size()));
  for (size_t i = block.size(); i < kMessageTableSize - 2; ++i) ASSERT_EQ(MessageTable[i], 0) << i;
  EXPECT_EQ(uint8_t(MessageTable[kMessageTableSize - 2]), 0xDE);
  EXPECT_EQ(uint8_t(MessageTable[kMessageTableSize - 1]), 0xAD);
  // Start-up copies 1024 bytes of the main template out of the table.
  EXPECT_LE(MessageOffsets[MSG_MAIN_TEMPLATE] + 1024, int32_t(kMessageTableSize));
}

TEST(MessageTable, GeneratedDataHoldsNoZipSignature) {
  EXPECT_FALSE(HoldsZipSignature(PackedResources, PackedResourcesSize));
  EXPECT_FALSE(HoldsZipSignature(PasswordTemplate, PasswordTemplateSize));
  EXPECT_FALSE(HoldsZipSignature(reinterpret_cast<const unsigned char*>(MessageOffsets),
                                 sizeof MessageOffsets));
}

// Reads a DLGTEMPLATE the way the dialog manager does.
struct TemplateReader {
  const unsigned char* base;
  size_t at = 0;
  uint16_t Word() { uint16_t w = uint16_t(base[at] | base[at + 1] << 8); at += 2; return w; }
  uint32_t Long() { uint32_t low = Word(); return low | uint32_t(Word()) << 16; }
  std::string Text() {
    std::string text;
    for (uint16_t c = Word(); c != 0; c = Word()) text += char(c);
    return text;
  }
  // A class or a title: an ordinal (0xFFFF, n) shown as "#n", or a text.
  std::string NameOrOrdinal() {
    if (base[at] == 0xFF && base[at + 1] == 0xFF) { at += 2; return "#" + std::to_string(Word()); }
    return Text();
  }
};

struct Control {
  uint16_t id;
  const char* windowClass;   // "#128" button, "#129" edit, "#130" static, or a class name
  uint32_t style;
  int16_t x, y, cx, cy;
  const char* text;
};

struct Dialog {
  uint32_t style;
  int16_t x, y, cx, cy;
  const char* title;
  std::vector<Control> controls;
};

// Checks the whole template and returns its size in bytes.
size_t CheckTemplate(const unsigned char* bytes, const Dialog& dialog) {
  TemplateReader r{bytes};
  EXPECT_EQ(r.Long(), dialog.style);
  EXPECT_EQ(r.Long(), 0u) << "extended style";
  EXPECT_EQ(r.Word(), dialog.controls.size());
  EXPECT_EQ(int16_t(r.Word()), dialog.x);
  EXPECT_EQ(int16_t(r.Word()), dialog.y);
  EXPECT_EQ(int16_t(r.Word()), dialog.cx);
  EXPECT_EQ(int16_t(r.Word()), dialog.cy);
  EXPECT_EQ(r.Word(), 0) << "menu";
  EXPECT_EQ(r.Word(), 0) << "class";
  EXPECT_EQ(r.Text(), dialog.title);
  EXPECT_EQ(r.Word(), 8) << "font size";
  EXPECT_EQ(r.Text(), "MS Sans Serif");
  for (const Control& c : dialog.controls) {
    r.at = (r.at + 3) & ~size_t(3);
    SCOPED_TRACE("control " + std::to_string(c.id));
    EXPECT_EQ(r.Long(), c.style);
    EXPECT_EQ(r.Long(), 0u) << "extended style";
    EXPECT_EQ(int16_t(r.Word()), c.x);
    EXPECT_EQ(int16_t(r.Word()), c.y);
    EXPECT_EQ(int16_t(r.Word()), c.cx);
    EXPECT_EQ(int16_t(r.Word()), c.cy);
    EXPECT_EQ(r.Word(), c.id);
    EXPECT_EQ(r.NameOrOrdinal(), c.windowClass);
    EXPECT_EQ(r.NameOrOrdinal(), c.text);
    EXPECT_EQ(r.Word(), 0) << "creation data";
  }
  return r.at;
}

TEST(DialogTemplates, MainTemplateHoldsEveryControl) {
  PrepareCore();
  const Dialog main = {0x90C800C4, 94, 23, 230, 114, "", {
      {101, "#130", 0x50020080, 6, 6, 162, 24, ""},
      {105, "#130", 0x50020000, 6, 32, 74, 8, "Unzip to &folder: "},
      {106, "#129", 0x50810080, 6, 40, 108, 12, ""},
      {115, "#128", 0x50010000, 118, 39, 50, 14, "&Browse..."},
      {102, "#128", 0x50010003, 6, 56, 161, 10, "&Overwrite files without prompting"},
      {111, "#128", 0x50010003, 6, 70, 166, 10, ""},
      {1, "#128", 0x50010001, 174, 6, 50, 14, "&Unzip"},
      {113, "#128", 0x50010000, 174, 24, 50, 14, "Run &Tarnix"},
      {2, "#128", 0x50010000, 174, 42, 50, 14, "&Close"},
      {112, "#128", 0x50010000, 174, 60, 50, 14, "&About"},
      {104, "#128", 0x50010000, 174, 78, 50, 14, "&Help"},
      {103, "#130", 0x50020080, 17, 82, 153, 8, ""},
      {109, "#130", 0x50020081, 0, 101, 230, 8, ""},
      {201, "meter", 0x50800000, 6, 98, 218, 12, ""},
  }};
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(MessageText(MSG_MAIN_TEMPLATE));
  size_t size = CheckTemplate(bytes, main);
  std::vector<unsigned char> block = InflateWithZlib(PackedResources, PackedResourcesSize);
  EXPECT_EQ(size, block.size() - size_t(MessageOffsets[MSG_MAIN_TEMPLATE])) << "bytes after the last control";
}

TEST(DialogTemplates, PasswordTemplateUnpacksIntoItsBuffer) {
  PrepareCore();
  const Dialog password = {0x90C800C4, 71, 71, 186, 76, "Tarnix Self-Extractor - Password", {
      {401, "#130", 0x50020000, 6, 6, 174, 24,
       "This self-extracting Zip file is password protected.\n\nPlease type the &password:"},
      {402, "#129", 0x508100A0, 6, 38, 174, 12, ""},
      {1, "#128", 0x50010001, 35, 56, 50, 14, "OK"},
      {2, "#128", 0x50010000, 101, 56, 50, 14, "Cancel"},
  }};
  unsigned char buffer[600] = {};
  long size =
      InflateToMemory(Decoder, PasswordTemplate, PasswordTemplateSize, buffer, sizeof buffer);
  ASSERT_GT(size, 0);
  EXPECT_EQ(size_t(size), CheckTemplate(buffer, password));
}

}  // namespace
