/*
 * Converts text between UTF-8 and single-byte code pages, each described by the characters of its
 * bytes from 0x80 up, and prepares names and texts for a UTF-8 terminal. Every UTF-8 reader here
 * goes through NextCodePoint, which refuses overlong forms, surrogates and values past U+10FFFF,
 * so they all agree on what UTF-8 is. PageByte maps a character back to a byte by scanning the
 * table. AppendUtf8 writes characters back out as UTF-8.
 */
#include "tools/common/code_page.h"

#include <cstdio>

namespace sfxtools {
namespace {

const uint32_t kInvalid = 0xFFFFFFFF;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at `text[at]` and advances `at`; kInvalid for bytes that are not
// UTF-8: stray continuation bytes, cut sequences, overlong forms, surrogates, beyond U+10FFFF.
uint32_t NextCodePoint(const unsigned char* text, size_t size, size_t& at) {
  const unsigned char lead = text[at++];
  if (lead < 0x80) return lead;
  size_t more;
  uint32_t least;
  uint32_t code;
  // Leads C0 and C1 can only start overlong two-byte forms, and leads from F5 up only values past
  // U+10FFFF, so all of them fall to the refusal.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, least = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, least = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, least = 0x10000, code = lead & 0x07;
  } else {
    return kInvalid;
  }
  // at is at most size here, so the subtraction cannot wrap; a sequence cut short by the end is
  // refused before any byte past the end is read.
  if (size - at < more) return kInvalid;
  for (size_t i = 0; i < more; ++i) {
    if (!IsContinuation(text[at])) return kInvalid;
    code = code << 6 | (text[at++] & 0x3F);
  }
  // least catches overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
  return code;
}

// Writes at most three bytes; the callers in this file pass only characters from the 16-bit tables
// or values below U+F800.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The byte of `page` for a character, or -1.
int PageByte(const CodePage& page, uint32_t code) {
  if (code < 0x80) return int(code);
  // A linear scan; if a character appears twice, the lower byte wins.
  for (int i = 0; i < 128; ++i)
    if (page.upper[i] != 0 && page.upper[i] == code) return 0x80 + i;
  return -1;
}

// Whether a terminal shows the character as itself: not a control character (C0, DEL or C1),
// which it would act on, and not 0, which stands for a byte a code page leaves undefined.
bool IsShown(uint32_t code) {
  return code >= 0x20 && code != 0x7F && (code < 0x80 || code >= 0xA0);
}

void AppendEscaped(std::string& out, unsigned char byte) {
  char escaped[5];
  // Four characters and the terminator fill the five bytes.
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

const unsigned char* Unsigned(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

const CodePage* FindCodePage(unsigned number, CodePageKind kind) {
  for (size_t i = 0; i < kCodePageCount; ++i)
    if (kCodePages[i].number == number && kCodePages[i].kind == kind) return &kCodePages[i];
  return nullptr;
}

std::string CodePageNumbers(CodePageKind kind) {
  std::string list;
  for (size_t i = 0; i < kCodePageCount; ++i)
    if (kCodePages[i].kind == kind)
      list += (list.empty() ? "" : ", ") + std::to_string(kCodePages[i].number);
  return list;
}

AnsiConversion CodePageFromUtf8(const CodePage& page, unsigned char* text, size_t& size) {
  size_t read = 0, written = 0;
  AnsiConversion result = AnsiConversion::kDone;
  // Each character read consumes at least one byte and writes at most one, so written never passes
  // read and no byte still to be read is overwritten.
  while (read < size) {
    const uint32_t code = NextCodePoint(text, size, read);
    if (code == kInvalid) return AnsiConversion::kNotUtf8;
    const int byte = PageByte(page, code);
    // Keep reading: text that is not UTF-8 at all says more than an unmappable character.
    if (byte < 0)
      result = AnsiConversion::kUnmappable;
    else
      text[written++] = static_cast<unsigned char>(byte);
  }
  // size changes only on success; for example, the two UTF-8 bytes of U+00E9 become one byte of a
  // page that holds it, and size goes from 2 to 1.
  if (result == AnsiConversion::kDone) size = written;
  return result;
}

std::string FirstUnmappable(const CodePage& page, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const uint32_t code = NextCodePoint(Unsigned(text), text.size(), at);
    // Malformed sequences are stepped over, not reported; only a well-formed character missing
    // from the page is returned.
    if (code != kInvalid && PageByte(page, code) < 0) return text.substr(start, at - start);
  }
  return "";
}

bool Utf8FromCodePage(const CodePage& page, const std::string& bytes, std::string& utf8) {
  utf8.clear();
  for (unsigned char byte : bytes) {
    const uint32_t code = byte < 0x80 ? byte : page.upper[byte - 0x80];
    // A 0 in the table marks an undefined byte, while byte 0 itself maps to U+0000 and passes;
    // utf8 keeps what was appended before a failure.
    if (code == 0 && byte != 0) return false;
    AppendUtf8(utf8, code);
  }
  return true;
}

std::string Utf8AsWindowsReads(const CodePage& page, const std::string& bytes) {
  std::string utf8;
  for (unsigned char byte : bytes) {
    const uint32_t code = byte < 0x80 ? byte : page.upper[byte - 0x80];
    // An undefined byte from 0x80 to 0x9F becomes the C1 control of the same value, and one above
    // becomes U+F700 plus the byte, so 0xFE gives U+F7FE.
    AppendUtf8(utf8, code != 0 || byte == 0 ? code : byte < 0xA0 ? byte : 0xF700u + byte);
  }
  return utf8;
}

std::string ReadableName(const std::string& bytes, const CodePage* page) {
  std::string readable;
  for (unsigned char byte : bytes) {
    // With no page, every byte above 0x7F gets code 0, which IsShown rejects, so it is escaped.
    const uint32_t code = byte < 0x80 ? byte : page != nullptr ? page->upper[byte - 0x80] : 0;
    if (IsShown(code))
      AppendUtf8(readable, code);
    else
      AppendEscaped(readable, byte);
  }
  return readable;
}

std::string ReadableUtf8(const std::string& text) {
  std::string readable;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const uint32_t code = NextCodePoint(Unsigned(text), text.size(), at);
    // Resumes one byte past a bad start, so only that byte is escaped and a valid character right
    // after it is kept.
    if (code == kInvalid) at = start + 1;  // the bytes after it may begin a character
    if (code != kInvalid && IsShown(code)) {
      readable.append(text, start, at - start);
    } else {
      for (size_t i = start; i < at; ++i)
        AppendEscaped(readable, static_cast<unsigned char>(text[i]));
    }
  }
  return readable;
}

bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();)
    if (NextCodePoint(Unsigned(text), text.size(), at) == kInvalid) return false;
  return true;
}

std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (size_t at = 0; at < text.size();) {
    const uint32_t code = NextCodePoint(Unsigned(text), text.size(), at);
    // A refusal is the empty string, the same as for empty input.
    if (code == kInvalid) return std::u32string();
    points += char32_t(code);
  }
  return points;
}

bool IsAscii(const std::string& text) {
  for (unsigned char byte : text)
    if (byte >= 0x80) return false;
  return true;
}

}  // namespace sfxtools
