#include "tools/mksfx/check/json_writer.h"

#include <cstdio>

namespace mksfx {
namespace {

// The length of the valid UTF-8 sequence starting at text[at], or 0 (overlong forms,
// surrogates and code points past U+10FFFF are not valid).
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length;
  uint32_t code, smallest;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void JsonWriter::Key(const std::string& key) {
  BeforeValue();
  WriteQuoted(key);
  out_ << ": ";
  afterKey_ = true;
}

void JsonWriter::String(const std::string& text) {
  BeforeValue();
  WriteQuoted(text);
}

void JsonWriter::WriteQuoted(const std::string& text) {
  out_ << '"';
  for (size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      out_ << "\xEF\xBF\xBD";  // U+FFFD, the replacement character
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out_ << '\\' << char(byte);
    } else if (byte == '\n') {
      out_ << "\\n";
    } else if (byte == '\r') {
      out_ << "\\r";
    } else if (byte == '\t') {
      out_ << "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out_ << escaped;
    } else {
      out_.write(&text[at], std::streamsize(length));
    }
    at += length;
  }
  out_ << '"';
}

void JsonWriter::Number(uint64_t value) {
  BeforeValue();
  out_ << value;
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
}

// A value after a key follows on the key's line; any other starts a line of its own, after a
// comma when its object or array already holds something.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ << ',';
  empty_.back() = false;
  NewLine();
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ << bracket;
  empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  const bool wasEmpty = empty_.back();
  empty_.pop_back();
  if (!wasEmpty) NewLine();
  out_ << bracket;
}

void JsonWriter::NewLine() { out_ << '\n' << std::string(2 * empty_.size(), ' '); }

}  // namespace mksfx
