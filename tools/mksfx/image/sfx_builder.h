// Assembles a self-extractor: the stub, then a resource section, then a last PE section
// holding the HeaderBlock and the archive, with SfxConfig filled in and the stub CRC computed
// last.
#pragma once
#include <cstdint>
#include <optional>

#include "base/sfx_config.h"
#include "tools/mksfx/image/header_block.h"
#include "tools/mksfx/pe/resource_section.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// When the self-extractor asks for a password before it extracts.
enum class PasswordPrompt { IfEncrypted, Always, Never };

struct SfxSettings {
  HeaderTexts texts;
  uint32_t flags = 0;  // SFX_* chosen by the user; SFX_HAS_CAPTION is derived
  PasswordPrompt passwordPrompt = PasswordPrompt::IfEncrypted;
  unsigned codePage = 1252;  // the ANSI code page of the entry names, recorded in SfxConfig
  std::vector<Resource> resources;  // manifest, icon and version (program_resources.h)
  // SOURCE_DATE_EPOCH: the PE and resource time stamps; none keeps the stub's, 0 in ours.
  std::optional<uint32_t> timeStamp;
};

struct BuiltImage {
  Bytes bytes;
  SfxConfig config;
};

// `archive` must hold only extractable entries in normal form (see entry_rules.h).
BuiltImage BuildImage(const Bytes& stub, const ZipArchive& archive, const SfxSettings& settings);

}  // namespace mksfx
