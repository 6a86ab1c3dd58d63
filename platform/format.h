// Text formatting, the one piece of text handling the system provides.
#pragma once

// wsprintf-style formatting (%s, %d, %u, %x, %08lx, %%) that never writes past `size`: a
// longer result is cut. Returns the length written.
unsigned FormatText(char* to, unsigned size, const char* format, ...);
