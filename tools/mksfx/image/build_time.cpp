/*
 * Reads SOURCE_DATE_EPOCH and checks that it fits a 32-bit time stamp.
 */
#include "tools/mksfx/image/build_time.h"

#include <cstdlib>
#include <string>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

std::optional<uint32_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr || *value == '\0') return std::nullopt;
  const std::string text = value;
  // Ten digits at most keeps stoull from overflowing and rejects signs and spaces. "4294967296"
  // passes this test but exceeds the limit and throws.
  const bool digits = text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoull(text) > 0xFFFFFFFFull)
    throw Failure("SOURCE_DATE_EPOCH must be a whole number of seconds since 1970, at most "
                  "4294967295, not '" + text + "'");
  return uint32_t(std::stoull(text));
}

}  // namespace mksfx
