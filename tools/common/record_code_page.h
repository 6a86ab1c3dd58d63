// The ANSI code page an image's names are in, as the builder records it for the Linux
// extractor and --check, in the record's codePage field, which the stub never reads. 0 stands
// for Windows-1252, so that images for Western systems stay as they were.
#pragma once
#include "base/sfx_config.h"

namespace sfxtools {

inline unsigned RecordedCodePage(const SfxConfig& config) {
  const unsigned recorded = config.codePage[0] | config.codePage[1] << 8;
  return recorded != 0 ? recorded : 1252;
}

inline void RecordCodePage(SfxConfig& config, unsigned codePage) {
  const unsigned recorded = codePage != 1252 ? codePage : 0;
  config.codePage[0] = uint8_t(recorded);
  config.codePage[1] = uint8_t(recorded >> 8);
}

}  // namespace sfxtools
