// The start-up checks of a self-extractor's image, over damaged images made in code from a
// good one: each must be refused with the box the user is meant to see, and never read past
// a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "decode/decode.h"
#include "extract/extract.h"
#include "tests/host_machine/host_script.h"
#include "tests/script/script_interface.h"
#include "tests/unit/core_fixture.h"
#include "tests/unit/image_fixture.h"

namespace {

// Offset of the PE signature, stored at byte 60 (the e_lfanew field). The entry point sits 40
// bytes after it and the section table 248 after it (0x178), so the whole PE header ends below
// kRecordAt.
const uint32_t kLfanew = 0x80;
const uint32_t kEntryPoint = 0x1000;
// Where the builder places the record inside the stub; its CRC field lies 8 bytes in, at kRecordAt
// + 8.
const uint32_t kRecordAt = 0x200;
// The header block starts right after the stub, so every image built here has headerStart 0x400.
const size_t kStubSize = 0x400;

// Writes little-endian and does no bounds check: at + 3 must lie inside bytes.
void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

// CRC of [start, end) with the inverted start value and inverted result. end must not be below
// start, or end - start wraps.
uint32_t CrcOfRegion(const std::string& bytes, uint32_t start, uint32_t end) {
  return ~CrcUpdate(0xFFFFFFFF, reinterpret_cast<const unsigned char*>(bytes.data()) + start,
                    end - start);
}

// What a builder would write; each field may be spoilt before the CRC is computed.
struct Settings {
  // In order: the folder, the program's command line, the opening message, the caption and the
  // info text. BuildImage ends each with a NUL, five terminators in all.
  std::string texts[5] = {"C:\\Out", "read past", "", "My caption", "Info text"};
  // With the caption flag on, the caption's length is checked; the case with the flag cleared
  // shows a 65-character caption passing.
  uint32_t flags = SFX_HAS_CAPTION;
  // With false, the CRC field keeps the 0 written into the record, and the "no CRC at all" case
  // expects such an image to pass.
  bool withCrc = true;
  std::function<void(SfxConfig&)> spoilRecord;   // before the CRC: the record stays consistent
  std::function<void(std::string&)> spoilBytes;  // after the builder finished
};

// Lays out the stub (MZ, PE header, record), then the header block, then a one-entry zip. With the
// default texts the block is 7 + 10 + 1 + 11 + 10 = 39 bytes, so zipStart = 0x400 + 39 = 1063.
std::string BuildImage(const Settings& settings) {
  std::string bytes(kStubSize, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe32(bytes, 60, kLfanew);
  memcpy(&bytes[kLfanew], "PE\0\0", 4);
  PutLe32(bytes, kLfanew + 40, kEntryPoint);

  std::string headerBlock;
  for (const std::string& text : settings.texts) headerBlock += text + '\0';
  std::string zip = BuildZip({ZipEntry{"a.txt", "alpha"}});

  // Starting from Config keeps every field not set below, such as the magic. TearDown restores
  // Config to pristine_.
  SfxConfig record = Config;
  record.headerStart = uint32_t(bytes.size());
  record.zipStart = record.headerStart + uint32_t(headerBlock.size());
  // FindRecord gives the end record's offset inside the zip; adding zipStart makes it an offset in
  // the whole image.
  record.endRecordStart = record.zipStart + uint32_t(FindRecord(zip, kEndSignature));
  record.totalSize = 5;
  record.flags = settings.flags;
  // The "incomplete image" cases set this to 0 and expect a refusal.
  record.complete = -1;
  // Matches the entry point written into the PE header, so CheckEntryPoint succeeds on an unspoilt
  // image.
  record.entryPoint = kEntryPoint;
  // The CRC is summed while this field is still 0, and only then written into it.
  record.stubCrc = 0;
  // Runs before the record is copied in and summed, so the CRC matches the spoilt record and only
  // the spoilt field can cause a refusal.
  if (settings.spoilRecord) settings.spoilRecord(record);
  bytes += headerBlock + zip;
  memcpy(&bytes[kRecordAt], &record, sizeof record);
  if (settings.withCrc) {
    // With SFX_CRC_AFTER_PE_HEADERS the sum starts at the section table (0x178). A change at
    // kLfanew + 64 lies outside it and passes, while one at kLfanew + 248 is summed and is
    // refused.
    uint32_t start = (record.flags & SFX_CRC_AFTER_PE_HEADERS) ? kLfanew + 248 : 0;
    // Clamping lets the sum be taken when zipStart points past the file (1 << 20), leaving the
    // refusal to the start-up check.
    uint32_t end = record.zipStart <= bytes.size() ? record.zipStart : uint32_t(bytes.size());
    PutLe32(bytes, kRecordAt + 8, CrcOfRegion(bytes, start, end));
  }
  // Runs after the CRC, so any change to a summed byte leaves the stored CRC stale.
  if (settings.spoilBytes) settings.spoilBytes(bytes);
  return bytes;
}

class ImageChecks : public ::testing::Test {
 protected:
  // Config is saved after PrepareCore because Start overwrites it with each image's record.
  void SetUp() override {
    PrepareCore();
    pristine_ = Config;
    HostResetScript();
  }
  // The run's state is released before Config is restored, then the core is prepared again from
  // the restored record.
  void TearDown() override {
    ReleaseStartupState();
    Config = pristine_;
    PrepareCore();   // leave the state other tests expect
  }

  // Start-up allocates the run's memory, unpacks the table and fills the opening message itself.
  static void ReleaseStartupState() {
    ReleaseRun(&TestRun);
    MessageTable = nullptr;
    Process.openingMessage[0] = 0;
  }

  // Writes the image and runs the start-up checks over it as the stub would, reading its own
  // record from the image. The unwind code, 0 when the checks passed.
  int Start(const std::string& image) {
    // Cases call Start in a loop, so each run must release what the previous one allocated.
    ReleaseStartupState();
    std::string path = folder_ / "setup.exe";
    WriteFileBytes(path, image);
    // A negative result means no record was found; Config then keeps its current contents.
    long at = FindConfigRecord(reinterpret_cast<const unsigned char*>(image.data()), image.size());
    if (at >= 0) memcpy(&Config, image.data() + at, sizeof Config);
    strncpy(Process.selfPath, path.c_str(), sizeof Process.selfPath - 1);
    // Cleared so the values checked afterwards can only come from this image.
    TestRun.folder[0] = 0;
    Process.caption[0] = Process.infoText[0] = 0;
    // kUnwindAbort when a check refused the image, 0 when InitImage returned.
    return CatchUnwind([] { InitImage(&TestRun); });
  }

  std::string LastBoxText() const {
    // Used as the failure message, so a box text shows when a passing case unexpectedly showed
    // one.
    return HostBoxes().empty() ? std::string("(no box)") : HostBoxes().back().text;
  }

  TempFolder folder_;
  SfxConfig pristine_;
};

// kHeaderCorrupt expects kHeaderCorruptText in the box; kDamaged expects the MSG_DAMAGED message.
enum Verdict { kPasses, kHeaderCorrupt, kDamaged };

struct DamageCase {
  const char* what;
  Settings settings;
  Verdict verdict;
};

TEST_F(ImageChecks, RefusesEachKindOfDamageWithItsBox) {
  auto record = [](std::function<void(SfxConfig&)> f) { Settings s; s.spoilRecord = f; return s; };
  auto bytes = [](std::function<void(std::string&)> f) { Settings s; s.spoilBytes = f; return s; };
  // Like bytes, but also turns on SFX_CRC_AFTER_PE_HEADERS, so the spoilt byte is judged against
  // the shorter summed region.
  auto afterHeaders = [](std::function<void(std::string&)> f) {
    Settings s;
    s.flags |= SFX_CRC_AFTER_PE_HEADERS;
    s.spoilBytes = f;
    return s;
  };
  Settings noCrc;
  noCrc.withCrc = false;
  Settings longCaption;
  // One character over the 64 allowed.
  longCaption.texts[3] = std::string(65, 'c');
  Settings longCaptionIgnored = longCaption;
  longCaptionIgnored.flags = 0;
  Settings longInfo;
  // One character over the 511 allowed.
  longInfo.texts[4] = std::string(512, 'i');
  Settings longFolder;
  // One character over the 260 allowed.
  longFolder.texts[0] = std::string(261, 'f');
  Settings bigBlock;
  // The block becomes 7 + 1301 + 1 + 11 + 10 = 1330 bytes, above the 1256 limit.
  bigBlock.texts[1] = std::string(1300, 'x');

  // Byte 60 and kLfanew + 64 lie before the summed region when the flag is set, so only the
  // e_lfanew check can refuse the former. zipStart = kRecordAt ends the sum where the record
  // begins. Lowering zipStart by one drops the block's last NUL.
  const DamageCase cases[] = {
      {"a good image", Settings{}, kPasses},
      {"no CRC at all", noCrc, kPasses},
      {"a changed HeaderBlock byte", bytes([](std::string& b) { b[kStubSize + 1] ^= 1; }), kHeaderCorrupt},
      {"a changed stub byte", bytes([](std::string& b) { b[0x300] ^= 0x40; }), kHeaderCorrupt},
      {"a changed CRC", bytes([](std::string& b) { b[kRecordAt + 8] ^= 1; }), kHeaderCorrupt},
      {"zipStart 0", record([](SfxConfig& r) { r.zipStart = 0; }), kHeaderCorrupt},
      {"zipStart below 8", record([](SfxConfig& r) { r.zipStart = 7; }), kHeaderCorrupt},
      {"zipStart past the file's end", record([](SfxConfig& r) { r.zipStart = 1 << 20; }), kHeaderCorrupt},
      {"the record outside the CRC region", record([](SfxConfig& r) { r.zipStart = kRecordAt; }), kHeaderCorrupt},
      {"the optional header changed, CRC after PE headers",
       afterHeaders([](std::string& b) { b[kLfanew + 64] ^= 0x5A; }), kPasses},
      {"the section table changed, CRC after PE headers",
       afterHeaders([](std::string& b) { b[kLfanew + 248] ^= 0x5A; }), kHeaderCorrupt},
      {"e_lfanew beyond zipStart, CRC after PE headers",
       afterHeaders([](std::string& b) { PutLe32(b, 60, 0x7FFFFFF0); }), kHeaderCorrupt},
      {"headerStart after zipStart", record([](SfxConfig& r) { r.headerStart = r.zipStart + 1; }), kHeaderCorrupt},
      {"a HeaderBlock over 1256 bytes", bigBlock, kHeaderCorrupt},
      {"a HeaderBlock without its fifth terminator",
       record([](SfxConfig& r) { r.zipStart -= 1; }), kHeaderCorrupt},
      {"a caption longer than 64", longCaption, kHeaderCorrupt},
      {"a long caption while captions are off", longCaptionIgnored, kPasses},
      {"an info text longer than 511", longInfo, kHeaderCorrupt},
      {"a folder longer than 260", longFolder, kHeaderCorrupt},
      {"the end record moved", record([](SfxConfig& r) { r.endRecordStart -= 1; }), kDamaged},
      {"the end record beyond the file", record([](SfxConfig& r) { r.endRecordStart = 0x7FFFFFF0; }), kDamaged},
      {"no end record probe", record([](SfxConfig& r) { r.endRecordStart = 0; }), kPasses},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the script before each case leaves only that case's boxes in HostBoxes.
    HostResetScript();
    int code = Start(BuildImage(c.settings));
    if (c.verdict == kPasses) {
      EXPECT_EQ(code, 0) << LastBoxText();
      EXPECT_TRUE(HostBoxes().empty());
    } else {
      EXPECT_EQ(code, kUnwindAbort);
      // Exactly one box: a refusal stops at its first message.
      ASSERT_EQ(HostBoxes().size(), 1u);
      const HostBox& box = HostBoxes().back();
      EXPECT_EQ(box.text, c.verdict == kHeaderCorrupt ? kHeaderCorruptText : MessageText(MSG_DAMAGED));
      EXPECT_EQ(box.caption, "Tarnix Self-Extractor");
      EXPECT_EQ(box.style, unsigned(MB_OK | MB_ICONERROR));
      EXPECT_EQ(box.owner, nullptr);
    }
  }
}

TEST_F(ImageChecks, ReadsTheSettingsTexts) {
  Settings settings;
  settings.texts[2] = "Welcome";
  // texts[2] becomes the opening message; the other texts keep their defaults.
  ASSERT_EQ(Start(BuildImage(settings)), 0) << LastBoxText();
  EXPECT_STREQ(TestRun.folder, "C:\\Out");
  EXPECT_STREQ(Process.caption, "My caption");
  EXPECT_STREQ(Process.infoText, "Info text");
  EXPECT_STREQ(Process.openingMessage, "Welcome");
  EXPECT_TRUE(CheckEntryPoint());
}

TEST_F(ImageChecks, TheEarliestMagicIsTheOneWhoseCrcFieldIsZeroed) {
  std::string image = BuildImage(Settings{});
  SfxConfig record;
  memcpy(&record, &image[kRecordAt], sizeof record);
  // A copy of the magic earlier in the stub: the four bytes after it are left out of the sum,
  // while the record's own field now counts like any other byte.
  memcpy(&image[0x100], Config.magic, 8);
  // The copy's field is 0 while summing, and the record's field holds 0x12345678 and is summed
  // like any other byte.
  PutLe32(image, 0x108, 0);
  PutLe32(image, kRecordAt + 8, 0x12345678);
  record.stubCrc = CrcOfRegion(image, 0, record.zipStart);
  // The image passes only if these four bytes are left out of the sum, so the checker must zero
  // the field of the earliest magic.
  PutLe32(image, 0x108, 0xFFFFFFFF);
  std::string path = folder_ / "setup.exe";
  WriteFileBytes(path, image);
  ReleaseStartupState();
  // Config is set here instead of through Start, so the record checked carries the new sum.
  Config = record;
  strncpy(Process.selfPath, path.c_str(), sizeof Process.selfPath - 1);
  EXPECT_EQ(CatchUnwind([] { InitImage(&TestRun); }), 0) << LastBoxText();
}

// CheckEntryPoint fails both when the record's entry point differs from the file's and when the
// file at selfPath cannot be read.
TEST_F(ImageChecks, EntryPointMustMatchTheRecord) {
  ASSERT_EQ(Start(BuildImage(Settings{})), 0);
  EXPECT_TRUE(CheckEntryPoint());
  Config.entryPoint = kEntryPoint + 1;
  EXPECT_FALSE(CheckEntryPoint());
  strncpy(Process.selfPath, (folder_ / "missing.exe").c_str(), sizeof Process.selfPath - 1);
  Config.entryPoint = kEntryPoint;
  EXPECT_FALSE(CheckEntryPoint());
}

TEST_F(ImageChecks, AMissingFileIsHeaderCorrupt) {
  ReleaseStartupState();
  // No file is written at this path, so InitImage cannot read the image at all.
  strncpy(Process.selfPath, (folder_ / "missing.exe").c_str(), sizeof Process.selfPath - 1);
  EXPECT_EQ(CatchUnwind([] { InitImage(&TestRun); }), kUnwindAbort);
  ASSERT_EQ(HostBoxes().size(), 1u);
  EXPECT_EQ(HostBoxes()[0].text, kHeaderCorruptText);
}

// What SfxMain ends with, for a script that started it: each way the program can end, run as a
// person would (no option), unattended by the command line (-AUTO), unattended by the image's
// flag, and with the flag turned off by -NOAUTO. Only the unattended ways report; all four
// show the same boxes.
struct EndingCase {
  const char* what;
  Settings settings;
  const char* arguments;   // after the AUTO option, when there is one
  int openingAnswer;       // 0: none queued
  bool oldWindows;         // Win32s on Windows 3.1
  // Expected only for the unattended ways; a run as a person always ends with kExitDone.
  int unattendedCode;
  // Whether the main dialog runs, counted through HostMainDialogRuns.
  bool reachesDialog;
};

class ProgramEndings : public ImageChecks {
 protected:
  // Starts the image as the stub would start itself: SfxMain, from its own record and file.
  int RunProgram(const std::string& image, const std::string& arguments) {
    ReleaseStartupState();
    Process.caption[0] = Process.infoText[0] = 0;   // as in a new process
    std::string path = folder_ / "setup.exe";
    WriteFileBytes(path, image);
    long at = FindConfigRecord(reinterpret_cast<const unsigned char*>(image.data()), image.size());
    memcpy(&Config, image.data() + at, sizeof Config);
    HostSetModulePath(path.c_str());
    Process.autoUnzip = Process.programDue = false;   // as in a new process
    std::string text = arguments;
    // SfxMain takes a writable command line, so the arguments are copied into text first.
    int code = SfxMain(nullptr, nullptr, text.data(), 0);
    // The module path is cleared and the core prepared again, so later cases start from the test's
    // own state.
    HostSetModulePath(nullptr);
    PrepareCore();
    return code;
  }
};

TEST_F(ProgramEndings, OnlyAnUnattendedRunReportsHowItEnded) {
  auto record = [](std::function<void(SfxConfig&)> f) { Settings s; s.spoilRecord = f; return s; };
  Settings corrupt;
  // Flipped after the CRC, so the header block no longer matches its sum.
  corrupt.spoilBytes = [](std::string& b) { b[kStubSize + 1] ^= 1; };
  Settings question;
  question.texts[2] = "Unpack now?";
  // The opening message becomes a question, so a queued IDYES or IDNO answers it.
  question.flags |= SFX_MSG_ASK;

  const EndingCase cases[] = {
      {"the dialog closed before a run finished", Settings{}, "", 0, false, kExitAbandoned, true},
      {"a damaged image", corrupt, "", 0, false, kExitRefused, false},
      {"an entry point other than the record's", record([](SfxConfig& r) { r.entryPoint += 1; }), "", 0,
       false, kExitRefused, false},
      {"an incomplete image", record([](SfxConfig& r) { r.complete = 0; }), "", 0, false, kExitRefused, false},
      {"Windows 3.1", Settings{}, "", 0, true, kExitRefused, false},
      {"No at the opening question", question, "", IDNO, false, kExitDeclined, false},
      {"Yes at the opening question, then no run", question, "", IDYES, false, kExitAbandoned, true},
      {"-info in the folder's name", Settings{}, " C:\\x-info", 0, false, kExitDeclined, false},
  };
  struct Way {
    const char* name;
    const char* option;
    bool flag;
    bool unattended;
  };
  const Way ways[] = {
      {"as a person", "", false, false},
      {"-AUTO", "-AUTO", false, true},
      {"SFX_AUTO_UNZIP", "", true, true},
      {"SFX_AUTO_UNZIP with -NOAUTO", "-NOAUTO", true, false},
  };
  for (const EndingCase& c : cases) {
    std::vector<std::string> shownFirst;
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + way.name);
      HostResetScript();
      // Reports version 3 with the Win32s flag, which the start-up refuses.
      if (c.oldWindows) HostSetVersion(3, true);
      if (c.openingAnswer != 0) HostQueueAnswer(c.openingAnswer);
      Settings settings = c.settings;
      if (way.flag) settings.flags |= SFX_AUTO_UNZIP;
      // HostMainDialogRuns is never reset, so only the increase during this run counts.
      int dialogRuns = HostMainDialogRuns;
      int code = RunProgram(BuildImage(settings), std::string(way.option) + c.arguments);
      EXPECT_EQ(code, way.unattended ? c.unattendedCode : kExitDone);
      EXPECT_EQ(HostMainDialogRuns - dialogRuns, c.reachesDialog ? 1 : 0);
      std::vector<std::string> shown;
      for (const HostBox& box : HostBoxes()) shown.push_back(box.text);
      // "as a person" comes first and is the reference: every later way must show the same box
      // texts.
      if (&way == ways) {
        shownFirst = shown;
      } else {
        EXPECT_EQ(shown, shownFirst) << "the boxes differ from those shown to a person";
      }
    }
  }
}

// Installer mode: which endings run the image's program, and what the self-extractor reports
// then. The stand-in dialog unzips at once into the folder the image proposes.
const int kAbortAnswer = -1;

struct InstallerCase {
  const char* what;
  const char* arguments;
  uint32_t flags;            // besides SFX_HAS_CAPTION
  // Spoilt after the CRC was taken, so the image itself still passes its checks.
  bool damagedEntry;         // the entry's data changed after its CRC was taken
  bool fileExists;           // the entry's file is already in the folder
  int answer;                // queued for the first box; 0: none; kAbortAnswer: none, and
                             // the user aborts at the run's first poll
  bool unzips;               // the dialog runs an Unzip
  bool programStarts;
  // Given to HostScriptProgram; with programStarts false it is the error number in the box.
  unsigned programCode;      // its exit code, or the reason it did not start
  int expectedCode;
  // Whether a program run is recorded.
  bool runs;
};

TEST_F(ProgramEndings, TheProgramRunsAfterACompleteRunOnly) {
  const uint32_t run = SFX_RUN_PROGRAM;
  const uint32_t ask = SFX_RUN_PROGRAM | SFX_MSG_ASK;
  // The top bit is stripped before the flags reach the record and becomes complete = 0 instead.
  const uint32_t incomplete = 0x80000000u;   // no record flag: the builder did not finish
  // A run as a person ends with 0 whatever the program returns. A kept file still lets the program
  // run, but Cancel at the overwrite question does not.
  const InstallerCase cases[] = {
      {"-AUTO, the program ends with 42", "-AUTO", run, false, false, 0, true, true, 42, 42, true},
      {"-AUTO, the program ends with 0", "-AUTO", run, false, false, 0, true, true, 0, 0, true},
      {"as a person, the program ends with 42", "", run, false, false, 0, true, true, 42, 0, true},
      {"a file kept at the overwrite question", "-AUTO", run, false, true, IDNO, true, true, 7, 7, true},
      {"the program cannot be started", "-AUTO", run, false, false, 0, true, false, 2, kExitProgramNotStarted, true},
      {"as a person, the program cannot be started", "", run, false, false, 0, true, false, 2, 0, true},
      {"a damaged entry", "-AUTO", run, true, false, 0, true, true, 0, kExitAbandoned, false},
      {"Cancel at the overwrite question", "-AUTO", run, false, true, IDCANCEL, true, true, 0, kExitAbandoned, false},
      {"the user's abort", "-AUTO", run, false, false, kAbortAnswer, true, true, 0, kExitAbandoned, false},
      {"the dialog closed before a run", "-AUTO", run, false, false, 0, false, true, 0, kExitAbandoned, false},
      {"No at the opening question", "-AUTO", ask, false, false, IDNO, true, true, 0, kExitDeclined, false},
      {"-info", "-AUTO C:\\x-info", run, false, false, 0, true, true, 0, kExitDeclined, false},
      {"an incomplete image", "-AUTO", run | incomplete, false, false, 0, true, true, 0, kExitRefused, false},
      {"an image without the flag", "-AUTO", 0, false, false, 0, true, true, 9, kExitDone, false},
  };
  for (const InstallerCase& c : cases) {
    SCOPED_TRACE(c.what);
    HostResetScript();
    std::string out = folder_ / "out";
    // A fresh folder per case, so a.txt holds only what this case wrote or unzipped.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    // An existing file makes the run ask the overwrite question that answer replies to.
    if (c.fileExists) WriteFileBytes(out + "/a.txt", "old");
    Settings settings;
    settings.texts[0] = out;
    settings.texts[1] = "setup.exe /quiet";
    settings.texts[2] = (c.flags & SFX_MSG_ASK) ? "Install now?" : "";
    settings.flags |= c.flags & ~incomplete;
    if (c.flags & incomplete) settings.spoilRecord = [](SfxConfig& r) { r.complete = 0; };
    // Flips the low bit of the first "alpha" in the image, the entry's data, after the image CRC
    // was taken.
    if (c.damagedEntry) settings.spoilBytes = [](std::string& b) { b[b.find("alpha")] ^= 1; };
    if (c.answer == kAbortAnswer) HostAbortAtPoll(1);
    if (c.answer > 0) HostQueueAnswer(c.answer);
    HostDialogUnzips(c.unzips);
    HostScriptProgram(c.programStarts, c.programCode);
    // Cleared so a value left by an earlier case cannot satisfy the check of the folder variable.
    unsetenv("TARNIX_SFX_FOLDER");
    std::string self = folder_ / "setup.exe";
    EXPECT_EQ(RunProgram(BuildImage(settings), c.arguments), c.expectedCode);
    std::vector<HostProgramRun> runs = HostTakeProgramRuns();
    ASSERT_EQ(runs.size(), c.runs ? 1u : 0u);
    if (!c.runs) continue;
    // The recorded folder and the environment are compared with the resolved path of out.
    const std::string folder = std::filesystem::canonical(out).string();
    EXPECT_EQ(runs[0].commandLine, "setup.exe /quiet");
    EXPECT_EQ(runs[0].folder, folder);
    EXPECT_TRUE(runs[0].waitForAll);
    // IDNO at the overwrite question leaves "old"; otherwise the unzip wrote the entry's "alpha".
    EXPECT_EQ(ReadFileBytes(out + "/a.txt"), c.fileExists ? "old" : "alpha");
    const char* seenFolder = getenv("TARNIX_SFX_FOLDER");
    const char* seenPath = getenv("TARNIX_SFX_PATH");
    EXPECT_EQ(seenFolder != nullptr ? seenFolder : "", folder);
    EXPECT_EQ(seenPath != nullptr ? seenPath : "", std::filesystem::canonical(self).string());
    if (!c.programStarts) {
      ASSERT_FALSE(HostBoxes().empty());
      // The error number is the programCode given to HostScriptProgram, and the text names the
      // image's command line.
      EXPECT_EQ(HostBoxes().back().text, "Error 2 running command setup.exe /quiet");
    }
  }
}

}  // namespace
