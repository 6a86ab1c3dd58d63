// The settings texts between the stub and the archive: five NUL-terminated strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

struct HeaderTexts {
  std::string folder;   // default unzip-to folder
  std::string command;  // run after extraction when SFX_RUN_PROGRAM is set; else empty
  std::string message;  // opening message; empty: none
  std::string caption;  // captions the opening message, may title the main dialog
  std::string info;     // shown by the -info option
};

// Throws Failure naming the text that is too long or holds a NUL character.
Bytes MakeHeaderBlock(const HeaderTexts& texts);

// Reads the five strings of a block as the stub does, under the image's SFX_* `flags`: the
// command has its limit only where the stub runs it, and is read past elsewhere. Returns an
// empty string on success, or what is wrong with the block.
std::string ParseHeaderBlock(const unsigned char* block, size_t size, uint32_t flags,
                             HeaderTexts& texts);

}  // namespace mksfx
