// Every refusal here describes the password without showing it.
#include "tools/mksfx/password.h"

#include <cstring>
#include <string>

#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/terminal.h"

namespace fs = std::filesystem;

namespace mksfx {

using sfxtools::AnsiConversion;

namespace {

const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Keeps the first line of what was read, without "\n" or "\r\n". False when the buffer was
// full and held no line end: the line goes on beyond it.
bool KeepFirstLine(Secret& text) {
  const unsigned char* end =
      static_cast<const unsigned char*>(std::memchr(text.data(), '\n', text.size()));
  if (end == nullptr && text.size() == Secret::kCapacity) return false;
  size_t length = end != nullptr ? size_t(end - text.data()) : text.size();
  if (length > 0 && text.data()[length - 1] == '\r') --length;
  text.Resize(length);
  return true;
}

void DropByteOrderMark(Secret& text) {
  if (text.size() < sizeof kByteOrderMark ||
      std::memcmp(text.data(), kByteOrderMark, sizeof kByteOrderMark) != 0)
    return;
  const size_t length = text.size() - sizeof kByteOrderMark;
  std::memmove(text.data(), text.data() + sizeof kByteOrderMark, length);
  text.Resize(length);
}

Failure TooLong(const std::string& source) {
  return Failure("the password " + source + " is longer than " +
                 std::to_string(kMaxPasswordLength) +
                 " characters, the most the self-extractor's dialog takes");
}

// To the stub's ANSI bytes, then what its dialog could not take: nothing, more than 254
// characters, or control characters (Tab and the like move the focus instead of typing).
void MakeTypable(Secret& password, const std::string& source, unsigned codePage) {
  if (password.size() >= Secret::kCapacity) throw TooLong(source);
  size_t size = password.size();
  const AnsiConversion conversion = AnsiFromUtf8(password.data(), size, codePage);
  if (conversion == AnsiConversion::kNotUtf8)
    throw Failure("the password " + source + " is not UTF-8 text");
  if (conversion == AnsiConversion::kUnmappable)
    throw Failure("the password " + source +
                  " has a character that the Windows ANSI code page (" + std::to_string(codePage) +
                  ") cannot hold, so it could not be typed into the self-extractor");
  password.Resize(size);
  if (password.empty()) throw Failure("the password " + source + " is empty");
  if (password.size() > kMaxPasswordLength) throw TooLong(source);
  for (size_t i = 0; i < password.size(); ++i)
    if (password.data()[i] < 0x20 || password.data()[i] == 0x7F)
      throw Failure("the password " + source +
                    " has a control character (such as a tab), which cannot be typed into the "
                    "self-extractor's dialog");
}

}  // namespace

void ReadPasswordFile(const fs::path& path, Secret& password, unsigned codePage) {
  const std::string source = "in '" + path.string() + "'";
  // Read straight into the secret's buffer, so that the file's bytes land nowhere else.
  InputFile file(path, "the password file");
  password.Resize(file.Read(password.data(), Secret::kCapacity));
  if (!KeepFirstLine(password)) throw TooLong(source);
  DropByteOrderMark(password);
  MakeTypable(password, source, codePage);
}

void AskForPassword(Secret& password, unsigned codePage) {
  ReadLineWithoutEcho("Password: ", password);
  MakeTypable(password, "typed", codePage);
  Secret again;
  ReadLineWithoutEcho("Password again: ", again);
  MakeTypable(again, "typed again", codePage);
  if (again.size() != password.size() ||
      std::memcmp(again.data(), password.data(), password.size()) != 0)
    throw Failure("the two passwords typed differ");
}

}  // namespace mksfx
