#include "base/text.h"

unsigned TextLength(const char* text) {
  unsigned length = 0;
  while (text[length] != 0) ++length;
  return length;
}

unsigned TextCopy(char* to, const char* from, unsigned size) {
  if (size == 0) return 0;
  unsigned length = 0;
  while (length + 1 < size && from[length] != 0) {
    to[length] = from[length];
    ++length;
  }
  to[length] = 0;
  return length;
}

unsigned TextAppend(char* to, const char* from, unsigned size) {
  unsigned length = TextLength(to);
  if (length >= size) return length;
  return length + TextCopy(to + length, from, size - length);
}

bool TextEqual(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

static char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool TextEqualNoCase(const char* a, const char* b) {
  while (*a != 0 && UpperAscii(*a) == UpperAscii(*b)) ++a, ++b;
  return UpperAscii(*a) == UpperAscii(*b);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool EndsInSeparator(const char* text) {
  unsigned length = TextLength(text);
  return length > 0 && IsSeparator(text[length - 1]);
}
