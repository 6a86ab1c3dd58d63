// The command line of mksfx.
#pragma once
#include <cstdint>
#include <string>

#include "tools/mksfx/header_block.h"

namespace mksfx {

enum class PasswordPrompt { IfEncrypted, Always, Never };
enum class Effort { Best, Fast };

struct Options {
  bool help = false;
  std::string checkPath;  // --check FILE: verify and list instead of building
  std::string input;      // a ZIP file or a folder
  std::string output;
  std::string stub;  // empty: sfxstub.exe next to mksfx
  HeaderTexts texts;
  uint32_t flags = 0;  // SFX_* chosen on the command line
  PasswordPrompt passwordPrompt = PasswordPrompt::IfEncrypted;
  Effort effort = Effort::Best;
  bool rawNames = false;  // folder input on Linux: keep names' bytes, do not convert UTF-8
  // Encryption of a folder's files; the password itself is never an argument.
  bool passwordFromTerminal = false;
  std::string passwordFile;
  bool Encrypts() const { return passwordFromTerminal || !passwordFile.empty(); }
};

// Throws Failure with a message that names the offending argument.
Options ParseOptions(int argc, char** argv);

extern const char kUsageText[];

}  // namespace mksfx
