#include "app/text.h"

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

namespace {

// Appends to a bounded buffer; characters beyond its end are dropped, the count still grows
// so that the caller could tell a cut result.
struct Sink {
  char* to;
  unsigned size;
  unsigned length;
  void Put(char c) {
    if (length + 1 < size) to[length] = c;
    ++length;
  }
};

void PutNumber(Sink* sink, unsigned long value, unsigned base, bool negative, unsigned width,
               char pad) {
  char digits[12];
  unsigned count = 0;
  do {
    unsigned digit = unsigned(value % base);
    digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= base;
  } while (value != 0);
  if (negative) {
    if (pad == '0') sink->Put('-');
    ++count;   // the sign takes a place of the width
  }
  for (; width > count; --width) sink->Put(pad);
  if (negative && pad != '0') sink->Put('-');
  if (negative) --count;
  while (count > 0) sink->Put(digits[--count]);
}

}  // namespace

unsigned FormatTextV(char* to, unsigned size, const char* format, va_list args) {
  Sink sink = {to, size, 0};
  for (const char* f = format; *f != 0; ++f) {
    if (*f != '%') {
      sink.Put(*f);
      continue;
    }
    ++f;
    char pad = ' ';
    if (*f == '0') pad = '0', ++f;
    unsigned width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + unsigned(*f++ - '0');
    bool isLong = *f == 'l';
    if (isLong) ++f;
    switch (*f) {
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "";
        while (*text != 0) sink.Put(*text++);
        break;
      }
      case 'd': {
        long value = isLong ? va_arg(args, long) : va_arg(args, int);
        unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
        PutNumber(&sink, magnitude, 10, value < 0, width, pad);
        break;
      }
      case 'u':
      case 'x': {
        unsigned long value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        PutNumber(&sink, value, *f == 'x' ? 16 : 10, false, width, pad);
        break;
      }
      case 0: --f; break;   // a lone '%' at the end
      default: sink.Put(*f); break;
    }
  }
  if (size != 0) to[sink.length < size ? sink.length : size - 1] = 0;
  return sink.length < size ? sink.length : (size == 0 ? 0 : size - 1);
}

unsigned FormatText(char* to, unsigned size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  unsigned length = FormatTextV(to, size, format, args);
  va_end(args);
  return length;
}
