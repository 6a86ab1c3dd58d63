// The image's names and texts are in its ANSI code page; on Linux, programs show names as
// UTF-8. unsfx has the host platform read them through that page (ansi_page.h), so that the
// core's texts are UTF-8, as on Windows NT, and every file and folder is created in place
// under its UTF-8 name.
#pragma once
#include <string>

#include "platform/host/ansi_page.h"
#include "tools/common/code_page.h"

// `ansi` of `page` as UTF-8, a byte the page leaves undefined as a character no text of the
// page spells; a page unsfx has no table for (null) keeps the text as it is and sets `kept`.
std::string Utf8Name(const std::string& ansi, const sfxtools::CodePage* page, bool& kept);

// The host platform's ANSI page: Utf8Name, with a warning on stderr, once for each text, when
// its bytes are kept.
AnsiConversion Utf8Names(const sfxtools::CodePage* page);

