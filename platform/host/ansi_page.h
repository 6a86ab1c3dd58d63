// The host's ANSI code page: what an image's texts and names are read as on their way to the
// core's text, which on the host is UTF-8, as Linux shows names. Latin-1, each byte the
// character of its number, unless the front end names the image's own page.
#pragma once
#include <functional>
#include <string>

// An image's text to UTF-8.
typedef std::function<std::string(const std::string& text)> AnsiConversion;

// From now on SysAnsiToUtf8 reads texts through `toUtf8`; null returns to Latin-1.
void HostSetAnsiPage(AnsiConversion toUtf8);
