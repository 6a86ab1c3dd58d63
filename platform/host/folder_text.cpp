// Environment variables in a folder text, with the system's rules (see platform.h): a %NAME%
// that is set is replaced by its value; one that is not stays as it is, and the text with it
// is refused, as is a result that does not fit.
#include <stdlib.h>
#include <string.h>
#include <string>
#include "platform/platform.h"

bool SysExpandFolderText(const char* text, char* to, unsigned size) {
  std::string result;
  while (*text != 0) {
    const char* close = *text == '%' ? strchr(text + 1, '%') : nullptr;
    if (close == nullptr) {
      result += *text++;
      continue;
    }
    std::string name(text + 1, close);
    const char* value = name.empty() ? nullptr : getenv(name.c_str());
    result += value != nullptr ? std::string(value) : "%" + name + "%";
    text = close + 1;
  }
  if (result.size() >= size) return false;
  memcpy(to, result.c_str(), result.size() + 1);
  size_t percents = 0;
  for (char c : result) percents += c == '%';
  return percents < 2;
}
