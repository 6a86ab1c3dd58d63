// The time a build records where no file gives one: the PE and resource time stamps, the
// version resource's file date, the directory entries of floppy images.
#pragma once
#include <cstdint>
#include <optional>

namespace mksfx {

// SOURCE_DATE_EPOCH, the seconds since 1970 that build systems set so that a build gives the
// same bytes whenever it runs; none when it is unset or empty. Throws Failure when it is not
// a whole number of seconds up to 4294967295, the last second a PE time stamp can hold.
std::optional<uint32_t> SourceDateEpoch();

}  // namespace mksfx
