// Code pages, as the stub and the archives it is built from use them. The stub takes a name's
// bytes as characters of the Windows ANSI code page; Linux names and most ZIP names are UTF-8;
// archives made on DOS and older Windows tools hold names in a DOS (OEM) code page. Only
// single-byte pages are known here, and each keeps ASCII as it is below 0x80.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sfxtools {

enum class CodePageKind { kAnsi, kOem };

struct CodePage {
  unsigned number;
  CodePageKind kind;
  uint16_t upper[128];  // the character of each byte from 0x80 up; 0: undefined in the page
};

// In code_page_tables.cpp, which make_code_page_tables.py writes.
extern const CodePage kCodePages[];
extern const size_t kCodePageCount;

// The ANSI code page of Western Windows systems; names are converted to it unless told.
const unsigned kWindows1252 = 1252;

// The page of that number and kind, or null.
const CodePage* FindCodePage(unsigned number, CodePageKind kind);
// The numbers of the pages of one kind, for messages: "874, 1250, 1251, …".
std::string CodePageNumbers(CodePageKind kind);

enum class AnsiConversion { kDone, kNotUtf8, kUnmappable };

// Converts `size` bytes of UTF-8 at `text` to `page` in place (the result is never longer)
// and sets `size` to the new length. On failure the text is left partly converted. In place,
// so that a password is never copied.
AnsiConversion CodePageFromUtf8(const CodePage& page, unsigned char* text, size_t& size);

// The first character of UTF-8 `text` that `page` cannot hold, as UTF-8; empty when none.
std::string FirstUnmappable(const CodePage& page, const std::string& text);

// `bytes` of `page` as UTF-8. Bytes the page leaves undefined make it answer false.
bool Utf8FromCodePage(const CodePage& page, const std::string& bytes, std::string& utf8);
// The same with a byte the page leaves undefined read as Windows reads it: a C1 control from
// 0x80 to 0x9F, a private-use character (U+F700 and the byte) above; so no two texts become
// one.
std::string Utf8AsWindowsReads(const CodePage& page, const std::string& bytes);

// `bytes` of `page` for a message on a UTF-8 terminal: bytes the page leaves undefined, and
// control characters, are shown as \xNN. With no page, bytes above 0x7F are shown so too.
std::string ReadableName(const std::string& bytes, const CodePage* page);
// UTF-8 `text` for a message on a UTF-8 terminal, in the same form: control characters (C0,
// DEL and the C1 controls U+0080 to U+009F) and bytes that are not UTF-8 are shown as \xNN,
// one for each of their bytes.
std::string ReadableUtf8(const std::string& text);

bool IsUtf8(const std::string& text);
// The characters of UTF-8 `text`, one code point each; empty when the text is not UTF-8.
std::u32string CodePoints(const std::string& text);
bool IsAscii(const std::string& text);

}  // namespace sfxtools
