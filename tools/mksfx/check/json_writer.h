// Writes one JSON document, a value at a time, indented by two spaces a level.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mksfx {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  // Ends the document with a line end.
  ~JsonWriter() { out_ << "\n"; }

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value, inside an object.
  void Key(const std::string& key);

  // Text is taken as UTF-8; a byte that is not part of valid UTF-8 is written as U+FFFD, so
  // the document stays valid whatever a file held.
  void String(const std::string& text);
  void Number(uint64_t value);
  void Bool(bool value);
  void Null();

 private:
  void BeforeValue();
  void WriteQuoted(const std::string& text);
  void Open(char bracket);
  void Close(char bracket);
  void NewLine();

  std::ostream& out_;
  std::vector<bool> empty_;  // for each open object or array: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace mksfx
