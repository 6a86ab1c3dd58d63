// The resource packer: turns the message texts and the two dialog templates in their source
// form into the packed blocks that the stub unpacks at start-up.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Every failure of the packer: the message names the file and line where it can.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const int kMessageTexts = 55;      // texts 0 to 54; entry 55 is the main template
const size_t kUnpackedLimit = 5617;  // what the stub's table holds before its guard bytes
const size_t kPasswordLimit = 600;   // the buffer the password template is unpacked into

// Resolves the C-style escapes \n, \" and \\ in `text`; `where` names the place for errors.
std::string Unescape(const std::string& text, const std::string& where);

// Reads messages.txt: lines "N text", N running from 0 to 51.
std::vector<std::string> ReadMessages(const std::string& path);

// Reads a dialog source file and compiles it into a standard DLGTEMPLATE.
Bytes CompileDialog(const std::string& path);

// Raw Deflate (no zlib or gzip wrapper) by each available encoder, smallest first.
std::vector<Bytes> DeflateCandidates(const Bytes& data);
// Decodes a raw Deflate stream with zlib, to prove the packed block round-trips.
Bytes InflateRaw(const Bytes& packed);

// The offset of the first ZIP record signature in `data`, or -1 when there is none.
long FindZipSignature(const Bytes& data);
// The values as the stub holds them in memory: 32-bit little-endian.
Bytes LittleEndian(const std::vector<int32_t>& values);

// Writes the C++ source defining PackedResources, MessageOffsets and PasswordTemplate.
void WriteGeneratedSource(const std::string& path, const Bytes& packed,
                          const std::vector<int32_t>& offsets, const Bytes& password);
