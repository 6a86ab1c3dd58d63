#include <fstream>
#include "pack_resources.h"

std::vector<std::string> ReadMessages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path + ": cannot open");
  std::vector<std::string> texts;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') throw PackError(where + ": CR line ending");
    if (line.empty() || line[0] == '#') continue;
    // The text runs to the end of the line: trailing blanks belong to it.
    size_t blank = line.find(' ');
    std::string index = line.substr(0, blank);
    if (blank == std::string::npos || index != std::to_string(texts.size()))
      throw PackError(where + ": expected text " + std::to_string(texts.size()));
    texts.push_back(Unescape(line.substr(blank + 1), where));
  }
  if (texts.size() != kMessageTexts)
    throw PackError(path + ": holds " + std::to_string(texts.size()) + " texts, not " +
                    std::to_string(kMessageTexts));
  return texts;
}
