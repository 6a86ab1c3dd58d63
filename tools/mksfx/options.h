// The command line of mksfx.
#pragma once
#include <cstdint>
#include <string>

#include "tools/mksfx/compress/deflate_encoder.h"
#include "tools/mksfx/image/header_block.h"
#include "tools/mksfx/image/sfx_builder.h"
#include "tools/mksfx/image/signing.h"
#include "tools/mksfx/resources/program_resources.h"
#include "tools/mksfx/span/span_layout.h"

namespace mksfx {

// Where a settings text came from, for converting it and for naming it in a message.
struct TextSource {
  std::string option;     // "--caption", or "--message-file 'notes.txt'"; empty: not given
  bool fromFile = false;  // a file's contents (UTF-8 on every system), not an argument
};

struct TextSources {
  TextSource folder, command, message, caption, info;
};

struct Options {
  bool help = false;
  bool version = false;
  bool check = false;     // --check: verify and list instead of building
  std::string checkPath;  // the self-extractor --check verifies
  bool json = false;      // --json: the --check report as one JSON document
  std::string input;      // a ZIP file or a folder
  std::string output;
  std::string stub;  // empty: sfxstub.exe (or with x64, sfxstub64.exe) next to mksfx
  bool x64 = false;  // build on the 64-bit stub
  HeaderTexts texts;         // as given; ConvertSettingsTexts puts them into the target page
  TextSources textSources;
  ResourceChoices resources;  // --admin, --icon, --version-info
  uint32_t flags = 0;  // SFX_* chosen on the command line
  SpanChoices span;    // --span, --first-disk, --span-zip, --disk-images
  PasswordPrompt passwordPrompt = PasswordPrompt::IfEncrypted;
  Effort effort = Effort::Default;
  unsigned threads = 0;  // --threads: files compressed at once; 0: one per processor
  bool rawNames = false;  // keep names' bytes: no conversion from UTF-8 or any other encoding
  bool unicodeNames = false;  // every name beyond ASCII stored as UTF-8, not in the code page
  unsigned codePage = 0;  // --codepage: the target systems' ANSI code page; 0: the default
  std::string nameEncoding;  // --name-encoding for a ZIP input; empty: decided per entry
  unsigned oemCodePage = 0;  // --oem-codepage: the DOS code page of DOS-made names; 0: 437
  // Encryption of a folder's files; the password itself is never an argument.
  bool passwordFromTerminal = false;
  std::string passwordFile;
  SigningChoices signing;  // --sign-pkcs12, --sign-password-file, --timestamp
  bool Encrypts() const { return passwordFromTerminal || !passwordFile.empty(); }
};

// Throws Failure with a message that names the offending argument.
Options ParseOptions(int argc, char** argv);

// Converts the settings texts to ANSI code page `codePage`, in which the self-extractor shows
// them: arguments from the system's encoding (UTF-8 on Linux), files' contents from UTF-8.
// Throws Failure naming the option of a text that does not convert. ASCII stays as it is.
void ConvertSettingsTexts(HeaderTexts& texts, const TextSources& sources, unsigned codePage);

extern const char kUsageText[];
extern const char kVersionText[];

}  // namespace mksfx
