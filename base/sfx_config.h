// The configuration record and its flags: the layout that the builder, the Linux extractor and
// the stub share. Nothing of the stub's process state belongs here.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// Lies in the stub's initialised data; the builder finds it by its magic and fills it in.
struct SfxConfig {
  uint8_t magic[8];          // "KVQ" 01 "sfx" 02
  uint32_t stubCrc;          // CRC-32 of the stub region with this field zero; 0: no check
  uint32_t zipStart;         // file offset of the first local header; end of the CRC region
  uint32_t headerStart;      // file offset of the HeaderBlock; 0: none
  uint32_t endRecordStart;   // file offset of the end record; 0: not probed
  uint32_t totalSize;        // sum of the entries' uncompressed sizes: the meter's 100 %
  uint32_t flags;            // SFX_* below
  uint8_t codePage[2];       // the ANSI code page of the names, little endian, for the tools;
                             // 0: 1252. The stub reads none of it
  uint8_t unused34[8];
  int16_t complete;          // 0: the builder has not finished the image
  uint32_t unused44;         // holds 8
  uint8_t unused48[6];
  uint32_t entryPoint;       // the stub's AddressOfEntryPoint, stored by its own build
  uint16_t unused58;
};
#pragma pack(pop)
static_assert(sizeof(SfxConfig) == 60, "the configuration record is 60 bytes");
static_assert(offsetof(SfxConfig, codePage) == 32 && offsetof(SfxConfig, complete) == 42,
              "the code page lies at offset 32, before the completion mark");

enum SfxFlags : uint32_t {
  SFX_OVERWRITE = 0x00000002,
  SFX_HAS_CAPTION = 0x00000010,
  SFX_ASK_PASSWORD = 0x00000100,
  SFX_AUTO_UNZIP = 0x00000200,
  SFX_CRC_AFTER_PE_HEADERS = 0x00000800,
  SFX_SPANNED = 0x00001000,
  SFX_SPANNED_EXE = 0x00008000,
  SFX_TITLE_FROM_CAPTION = 0x00040000,
  SFX_MSG_ASK = 0x00080000,
  SFX_MSG_OKCANCEL = 0x00100000,
  // Installer mode: after a complete extraction the stub runs the HeaderBlock's command in the
  // extracted folder and waits for it; with SFX_TEMP_FOLDER it extracts into a fresh folder of
  // its own under the user's temporary folder, asks no folder question and deletes the folder
  // afterwards. Stubs that predate these bits ignore them.
  SFX_RUN_PROGRAM = 0x01000000,
  SFX_TEMP_FOLDER = 0x02000000,
};

// The settings texts of the HeaderBlock as the stub holds them, with their NULs; the builder
// refuses longer ones.
enum HeaderBlockLimits : unsigned {
  kFolderChars = 260,            // the default folder (and any path the stub keeps), plus a NUL
  kHeaderBlockMax = 1256,
  kOpeningMessageSize = 514,
  kCaptionSize = 65,
  kCommandSize = 260,            // the command line run after extraction, plus a NUL
  kInfoTextSize = 512,
};
