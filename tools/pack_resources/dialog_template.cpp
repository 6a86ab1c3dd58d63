// Compiles the dialog source form into the standard DLGTEMPLATE layout: a header, its menu,
// class, title and font strings in UTF-16, then one DLGITEMTEMPLATE per control, each
// starting on a 4-byte boundary from the template's start.
#include <algorithm>
#include <fstream>
#include "pack_resources.h"

namespace {

struct Token {
  std::string text;
  bool quoted;
};

std::vector<Token> SplitLine(const std::string& line, const std::string& where) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') { ++i; continue; }
    if (line[i] != '"') {
      size_t end = line.find_first_of(" \t", i);
      if (end == std::string::npos) end = line.size();
      tokens.push_back({line.substr(i, end - i), false});
      i = end;
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size()) throw PackError(where + ": unterminated quoted text");
    tokens.push_back({Unescape(line.substr(i + 1, end - i - 1), where), true});
    i = end + 1;
  }
  return tokens;
}

uint32_t Number(const Token& token, uint32_t limit, const std::string& where) {
  size_t used = 0;
  unsigned long long value = 0;
  try {
    value = std::stoull(token.text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (token.quoted || used == 0 || used != token.text.size() || value > limit)
    throw PackError(where + ": '" + token.text + "' is not a number up to " + std::to_string(limit));
  return static_cast<uint32_t>(value);
}

void PutWord(Bytes& out, uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void PutLong(Bytes& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

void PutString(Bytes& out, const std::string& text) {
  for (unsigned char c : text) PutWord(out, c);  // ASCII only, so UTF-16 is one word each
  PutWord(out, 0);
}

void AlignTo4(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// "dialog style exstyle x y cx cy points "face" "title""
void PutHeader(Bytes& out, const std::vector<Token>& t, uint16_t& countAt,
               const std::string& where) {
  if (t.size() != 10 || !t[8].quoted || !t[9].quoted)
    throw PackError(where + ": expected dialog style exstyle x y cx cy points \"face\" \"title\"");
  PutLong(out, Number(t[1], 0xFFFFFFFF, where));
  PutLong(out, Number(t[2], 0xFFFFFFFF, where));
  countAt = static_cast<uint16_t>(out.size());
  PutWord(out, 0);  // control count, filled in at the end
  for (int i = 3; i <= 6; ++i) PutWord(out, static_cast<uint16_t>(Number(t[i], 0x7FFF, where)));
  PutWord(out, 0);  // no menu
  PutWord(out, 0);  // the standard dialog class
  PutString(out, t[9].text);
  PutWord(out, static_cast<uint16_t>(Number(t[7], 0x7FFF, where)));
  PutString(out, t[8].text);
}

// "control id class style x y cx cy "text""
void PutControl(Bytes& out, const std::vector<Token>& t, const std::string& where) {
  if (t.size() != 9 || !t[8].quoted)
    throw PackError(where + ": expected control id class style x y cx cy \"text\"");
  AlignTo4(out);
  PutLong(out, Number(t[3], 0xFFFFFFFF, where));
  PutLong(out, 0);  // extended style
  for (int i = 4; i <= 7; ++i) PutWord(out, static_cast<uint16_t>(Number(t[i], 0x7FFF, where)));
  PutWord(out, static_cast<uint16_t>(Number(t[1], 0xFFFF, where)));
  static const struct { const char* name; uint16_t ordinal; } kClasses[] = {
      {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}};
  if (t[2].quoted) {
    PutString(out, t[2].text);
  } else {
    const auto* known = std::find_if(std::begin(kClasses), std::end(kClasses),
                                     [&](const auto& c) { return t[2].text == c.name; });
    if (known == std::end(kClasses)) throw PackError(where + ": unknown class " + t[2].text);
    PutWord(out, 0xFFFF);
    PutWord(out, known->ordinal);
  }
  PutString(out, t[8].text);
  PutWord(out, 0);  // no creation data
}

}  // namespace

Bytes CompileDialog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path + ": cannot open");
  Bytes out;
  uint16_t countAt = 0;
  unsigned controls = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = path + ":" + std::to_string(number);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<Token> tokens = SplitLine(line, where);
    if (tokens[0].text == "dialog" && out.empty()) {
      PutHeader(out, tokens, countAt, where);
    } else if (tokens[0].text == "control" && !out.empty()) {
      PutControl(out, tokens, where);
      ++controls;
    } else {
      throw PackError(where + ": expected one dialog line, then control lines");
    }
  }
  if (out.empty()) throw PackError(path + ": no dialog line");
  out[countAt] = controls & 0xFF;
  out[countAt + 1] = controls >> 8;
  return out;
}
