// The packed resources as the stub unpacks them: every text, the offset table, the guard
// bytes, and both dialog templates with the controls and styles the dialogs rely on.
#include <gtest/gtest.h>
#include <strings.h>
#include <zlib.h>

#include <cctype>
#include <fstream>
#include <set>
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

// Texts whose exact bytes are easy to get wrong: escapes, doubled blanks; a number nothing
// shows is empty.
TEST(MessageTable, TextsWithEscapesAndBlanksAreExact) {
  PrepareCore();
  const struct { int index; const char* text; } cases[] = {
      {MSG_INCOMPLETE, "This is an incomplete self-extractor;\nplease re-create the file and try again."},
      {MSG_FILES_DONE, "%d file(s) unzipped successfully"},
      {MSG_BAD_CRC, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error."},
      {MSG_DAMAGED, "Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this file, try downloading again."},
      {MSG_TEMP, "TEMP"},
      {MSG_THIS_FILE, "this self-extractor file"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MessageText(c.index), c.text) << "message " << c.index;
  EXPECT_STREQ(MessageText(19), "");
  EXPECT_EQ(std::string(MessageText(MSG_NO_MANAGER)).rfind("Tarnix not found on your system.\n\n", 0), 0u);
}

// The help text names the self-extractor's whole file name, which may fill its path buffer:
// the dialog forms it in a buffer of the message buffer's size, which must hold the longest.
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

// A control as its template record gives it.
struct Control {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::string windowClass;   // "#128" button, "#129" edit, "#130" static, or a class name
  std::string text;
};

struct Dialog {
  uint32_t style;
  int16_t cx, cy;
  uint16_t fontSize;
  std::string font;
  std::vector<Control> controls;
  size_t size;   // bytes, to the end of the last control
};

// Reads a whole template, checking on the way the fields of the standard form that this
// system never uses: extended styles, a menu, a dialog class, creation data.
Dialog ReadTemplate(const unsigned char* bytes) {
  TemplateReader r{bytes};
  Dialog dialog = {};
  dialog.style = r.Long();
  EXPECT_EQ(r.Long(), 0u) << "extended style";
  unsigned count = r.Word();
  r.Word();   // x and y: where the dialog opens
  r.Word();
  dialog.cx = int16_t(r.Word());
  dialog.cy = int16_t(r.Word());
  EXPECT_EQ(r.Word(), 0) << "menu";
  EXPECT_EQ(r.Word(), 0) << "class";
  r.Text();   // the title: checked where a user sees it, end to end
  dialog.fontSize = r.Word();
  dialog.font = r.Text();
  for (unsigned n = 0; n < count; n++) {
    r.at = (r.at + 3) & ~size_t(3);
    Control c = {};
    c.style = r.Long();
    EXPECT_EQ(r.Long(), 0u) << "extended style of control " << n;
    c.x = int16_t(r.Word());
    c.y = int16_t(r.Word());
    c.cx = int16_t(r.Word());
    c.cy = int16_t(r.Word());
    c.id = r.Word();
    c.windowClass = r.NameOrOrdinal();
    c.text = r.NameOrOrdinal();
    EXPECT_EQ(r.Word(), 0) << "creation data of control " << c.id;
    dialog.controls.push_back(c);
  }
  dialog.size = r.at;
  return dialog;
}

// The styles (winuser.h) that the dialogs' behaviour rests on.
enum Style : uint32_t {
  kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000, kCaption = 0x00C00000,
  kBorder = 0x00800000, kSysMenu = 0x00080000, kTabStop = 0x00010000,
  kModalFrame = 0x80, kSetFont = 0x40,
  kButtonType = 0x0F, kPushButton = 0, kDefaultPushButton = 1, kAutoCheckBox = 3,
  kEditPassword = 0x20, kEditAutoScroll = 0x80,
  kStaticType = 0x1F, kStaticLeft = 0, kStaticCentre = 1, kStaticNoPrefix = 0x80,
};
const char kButton[] = "#128", kEdit[] = "#129", kStatic[] = "#130";

// A control the code needs: its id, its class, and the style bits under `mask`.
struct Need {
  uint16_t id;
  const char* windowClass;
  uint32_t mask, style;
  const char* why;
};

const Control* Find(const Dialog& dialog, uint16_t id) {
  for (const Control& c : dialog.controls)
    if (c.id == id) return &c;
  return nullptr;
}

char AccessKey(const std::string& text) {
  size_t at = text.find('&');
  return at == std::string::npos || at + 1 == text.size() ? 0 : char(toupper(text[at + 1]));
}

// What every dialog of this system must be, and the controls the code addresses.
void CheckDialog(const Dialog& dialog, const std::vector<Need>& needs) {
  const uint32_t frame = kPopup | kCaption | kSysMenu | kModalFrame | kSetFont;
  EXPECT_EQ(dialog.style & frame, frame) << "a modal dialog with a caption and its own font";
  EXPECT_EQ(dialog.font, "MS Sans Serif");
  EXPECT_EQ(dialog.fontSize, 8);
  for (const Need& need : needs) {
    const Control* c = Find(dialog, need.id);
    ASSERT_NE(c, nullptr) << "control " << need.id << ": " << need.why;
    EXPECT_TRUE(strcasecmp(c->windowClass.c_str(), need.windowClass) == 0)
        << "control " << need.id << " is a " << c->windowClass << ": " << need.why;
    EXPECT_EQ(c->style & need.mask, need.style) << "control " << need.id << ": " << need.why;
  }
  std::set<uint16_t> ids;
  std::set<char> keys;
  int defaults = 0;
  for (size_t n = 0; n < dialog.controls.size(); n++) {
    const Control& c = dialog.controls[n];
    SCOPED_TRACE("control " + std::to_string(c.id));
    EXPECT_TRUE(ids.insert(c.id).second) << "ids are unique";
    EXPECT_EQ(c.style & (kChild | kVisible), kChild | kVisible);
    EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.cx <= dialog.cx && c.y + c.cy <= dialog.cy)
        << "inside the dialog";
    bool button = c.windowClass == kButton;
    if (button || c.windowClass == kEdit) {
      EXPECT_TRUE(c.style & kTabStop) << "reached by Tab";
    }
    if (button && (c.style & kButtonType) == kDefaultPushButton) defaults++;
    char key = AccessKey(c.text);
    if (key == 0 || (c.windowClass == kStatic && (c.style & kStaticNoPrefix))) continue;
    EXPECT_TRUE(keys.insert(key).second) << "access key " << key << " is taken twice";
    // A label's access key moves to the control that follows it.
    if (c.windowClass == kStatic) {
      ASSERT_LT(n + 1, dialog.controls.size()) << "a label ends the dialog";
      EXPECT_TRUE(dialog.controls[n + 1].style & kTabStop) << "a label before no field";
    }
  }
  EXPECT_EQ(defaults, 1) << "Enter has one button to press";
}

TEST(DialogTemplates, MainTemplateHoldsTheControlsTheDialogUses) {
  PrepareCore();
  Dialog main =
      ReadTemplate(reinterpret_cast<const unsigned char*>(MessageText(MSG_MAIN_TEMPLATE)));
  CheckDialog(main, {
      {101, kStatic, kStaticNoPrefix, kStaticNoPrefix, "the introduction quotes a file name"},
      {106, kEdit, kBorder | kTabStop | kEditAutoScroll | kEditPassword,
       kBorder | kTabStop | kEditAutoScroll, "the folder field: a long path scrolls"},
      {115, kButton, kButtonType, kPushButton, "Browse"},
      {102, kButton, kButtonType, kAutoCheckBox, "the overwrite box checks itself"},
      {111, kButton, kButtonType, kAutoCheckBox, "the spare check box"},
      {1, kButton, kButtonType, kDefaultPushButton, "Unzip, pressed by Enter"},
      {113, kButton, kButtonType, kPushButton, "Run Tarnix"},
      {2, kButton, kButtonType, kPushButton, "Close, pressed by Escape"},
      {112, kButton, kButtonType, kPushButton, "About"},
      {104, kButton, kButtonType, kPushButton, "Help"},
      {103, kStatic, kStaticNoPrefix, kStaticNoPrefix, "the spare text"},
      {109, kStatic, kStaticType | kStaticNoPrefix, kStaticCentre | kStaticNoPrefix,
       "the status line, centred, names files"},
      {201, "Meter", kBorder, kBorder, "the meter, of the class start-up registers"},
  });
  // Start-up copies 1024 bytes from the template's start, which must hold it; it ends the block.
  EXPECT_LE(main.size, 1024u);
  std::vector<unsigned char> block = InflateWithZlib(PackedResources, PackedResourcesSize);
  EXPECT_EQ(main.size, block.size() - size_t(MessageOffsets[MSG_MAIN_TEMPLATE]))
      << "bytes after the last control";
}

TEST(DialogTemplates, PasswordTemplateUnpacksIntoItsBuffer) {
  PrepareCore();
  unsigned char buffer[600] = {};   // the password dialog's room for it
  long size =
      InflateToMemory(TestRun.decoder, PasswordTemplate, PasswordTemplateSize, buffer, sizeof buffer);
  ASSERT_GT(size, 0);
  Dialog password = ReadTemplate(buffer);
  EXPECT_EQ(password.size, size_t(size)) << "bytes after the last control";
  CheckDialog(password, {
      {401, kStatic, kStaticNoPrefix, 0, "the prompt, whose access key reaches the field"},
      {402, kEdit, kBorder | kTabStop | kEditPassword | kEditAutoScroll,
       kBorder | kTabStop | kEditPassword | kEditAutoScroll, "the password, never shown"},
      {1, kButton, kButtonType, kDefaultPushButton, "OK, pressed by Enter"},
      {2, kButton, kButtonType, kPushButton, "Cancel, pressed by Escape"},
  });
}

}  // namespace
