// Builds and reads the HeaderBlock. The stub copies each string into a fixed buffer, so
// every text has a longest length and the whole block has a size limit.
#include "tools/mksfx/image/header_block.h"

#include "base/sfx_config.h"

namespace mksfx {
namespace {

struct TextRule {
  const char* what;
  std::string HeaderTexts::*text;
  size_t longest;  // characters, the NUL not counted
  // A flag without which the stub reads past the text, whatever its length; 0: always read.
  uint32_t readWith;
};

const TextRule kTextRules[] = {
    {"default folder", &HeaderTexts::folder, kFolderChars, 0},
    {"--run command", &HeaderTexts::command, kCommandSize - 1, SFX_RUN_PROGRAM},
    {"opening message", &HeaderTexts::message, kOpeningMessageSize - 1, 0},
    {"caption", &HeaderTexts::caption, kCaptionSize - 1, 0},
    {"info text", &HeaderTexts::info, kInfoTextSize - 1, 0},
};

}  // namespace

Bytes MakeHeaderBlock(const HeaderTexts& texts) {
  Bytes block;
  for (const TextRule& rule : kTextRules) {
    const std::string& text = texts.*rule.text;
    if (text.find('\0') != std::string::npos)
      throw Failure(std::string("the ") + rule.what + " holds a NUL character");
    if (text.size() > rule.longest)
      throw Failure(std::string("the ") + rule.what + " is " + std::to_string(text.size()) +
                    " characters long; at most " + std::to_string(rule.longest) + " fit");
    PutBytes(block, text);
    block.push_back(0);
  }
  if (block.size() > kHeaderBlockMax)
    throw Failure("the settings texts take " + std::to_string(block.size()) +
                  " bytes with their terminators; at most " +
                  std::to_string(unsigned(kHeaderBlockMax)) + " fit");
  return block;
}

std::string ParseHeaderBlock(const unsigned char* block, size_t size, uint32_t flags,
                             HeaderTexts& texts) {
  if (size > kHeaderBlockMax)
    return "the settings block is " + std::to_string(size) + " bytes long; at most " +
           std::to_string(unsigned(kHeaderBlockMax)) + " are allowed";
  size_t at = 0;
  for (const TextRule& rule : kTextRules) {
    size_t end = at;
    while (end < size && block[end] != 0) ++end;
    if (end == size) return std::string("the settings block ends inside the ") + rule.what;
    std::string& text = texts.*rule.text;
    text.assign(reinterpret_cast<const char*>(block + at), end - at);
    const bool read = rule.readWith == 0 || (flags & rule.readWith) != 0;
    if (read && text.size() > rule.longest)
      return std::string("the ") + rule.what + " is " + std::to_string(text.size()) +
             " characters long; at most " + std::to_string(rule.longest) + " fit";
    at = end + 1;
  }
  return "";
}

}  // namespace mksfx
