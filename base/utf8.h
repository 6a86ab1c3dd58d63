// Names stored in UTF-8 (entries with the "language encoding" flag), turned into the UTF-16 the
// system's wide-character calls take.
#pragma once
#include <stdint.h>

// Converts the NUL-terminated UTF-8 text `from` into `to`, terminated, and returns the number
// of UTF-16 units before the terminator. Returns -1, with `to` unspecified, for anything that
// is not strict UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a
// value past U+10FFFF) and for a text that needs more than `capacity` units with its NUL: a
// name that does not decode exactly is never created under another name.
int Utf8ToUtf16(const char* from, uint16_t* to, unsigned capacity);
