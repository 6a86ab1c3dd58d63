// Small text operations over 8-bit NUL-terminated strings. The stub has no C runtime, so the
// core uses these in both builds; every writing operation is bounded by the destination size.
#pragma once
#include <stdarg.h>

unsigned TextLength(const char* text);
// Copies at most size - 1 characters and always terminates; returns the length copied.
unsigned TextCopy(char* to, const char* from, unsigned size);
// Appends within size; returns the new length.
unsigned TextAppend(char* to, const char* from, unsigned size);
bool TextEqual(const char* a, const char* b);
bool TextEqualNoCase(const char* a, const char* b);
bool IsSeparator(char c);   // '/' or '\'

// A wsprintf-style formatter that never writes past `size` (the result is cut). It knows
// %s, %d, %u, %lu, %ld, %x, %lx with an optional zero flag and width (%08lx), and %%.
unsigned FormatText(char* to, unsigned size, const char* format, ...);
unsigned FormatTextV(char* to, unsigned size, const char* format, va_list args);
