// The password that encrypts a folder's files. It never comes from the command line, where
// other users of the machine could read it: it is the first line of a file, or typed on the
// terminal. It ends up as the bytes of ANSI code page `codePage` that the self-extractor's
// password dialog produces.
#pragma once
#include <filesystem>

#include "tools/mksfx/crypto/secret.h"

namespace mksfx {

// The longest password the self-extractor's dialog takes.
const size_t kMaxPasswordLength = 254;

// The first line of `path`, without its line end (and without a UTF-8 byte order mark).
void ReadPasswordFile(const std::filesystem::path& path, Secret& password, unsigned codePage);

// Asks twice on the terminal without echo; the two must agree.
void AskForPassword(Secret& password, unsigned codePage);

}  // namespace mksfx
