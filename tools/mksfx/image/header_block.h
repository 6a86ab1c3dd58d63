// The settings texts between the stub and the archive: five NUL-terminated strings.
#pragma once
#include <cstddef>
#include <string>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

struct HeaderTexts {
  std::string folder;   // default unzip-to folder
  std::string skipped;  // read past by the stub; mksfx leaves it empty
  std::string message;  // opening message; empty: none
  std::string caption;  // captions the opening message, may title the main dialog
  std::string info;     // shown by the -info option
};

// Throws Failure naming the text that is too long or holds a NUL character.
Bytes MakeHeaderBlock(const HeaderTexts& texts);

// Reads the five strings of a block as the stub does. Returns an empty string on
// success, or what is wrong with the block.
std::string ParseHeaderBlock(const unsigned char* block, size_t size, HeaderTexts& texts);

}  // namespace mksfx
