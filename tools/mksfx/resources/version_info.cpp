// The resource is a tree of nodes, each a length, a value length, a type (0 binary, 1 text),
// a UTF-16 key, then the value and the child nodes, every part starting on a 4-byte boundary:
// VS_VERSION_INFO holds the fixed numbers, then StringFileInfo with one string table for
// English (United States) in UTF-16, then VarFileInfo naming that one translation.
#include "tools/mksfx/resources/version_info.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/common/code_page.h"

namespace mksfx {

using sfxtools::CodePoints;
using sfxtools::IsUtf8;

// The spellings here are the ones written to the resource; CanonicalKey maps a key given in any
// case back to them, and KeyList shows them in this order.
const char* const kVersionKeys[7] = {"CompanyName",    "FileDescription", "FileVersion",
                                     "LegalCopyright", "OriginalFilename", "ProductName",
                                     "ProductVersion"};

namespace {

const uint32_t kFixedSignature = 0xFEEF04BD;
const uint32_t kFixedStructVersion = 0x00010000;
// FixedPart writes a zero flags word after this mask, so the mask declares these flag bits
// meaningful and none of them is set.
const uint32_t kFileFlagsMask = 0x3F;
const uint32_t kWindows32 = 0x4;   // VOS__WINDOWS32: any 32-bit Windows, 95 to 11
const uint32_t kApplication = 0x1;  // VFT_APP
const char kStringTable[] = "040904B0";  // English (United States), UTF-16
const uint32_t kTranslation = 0x04B00409;  // the same: language low, code page 1200 high
const char kDefaultVersion[] = "1.0.0.0";

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values;
  // only the C locale's ASCII letters change.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A case-insensitive lookup: "fileversion" returns "FileVersion", and an unknown key returns
// nullptr.
const char* CanonicalKey(const std::string& key) {
  for (const char* known : kVersionKeys)
    if (Lower(known) == Lower(key)) return known;
  return nullptr;
}

std::string KeyList() {
  std::string list;
  for (const char* key : kVersionKeys) list += std::string(list.empty() ? "" : ", ") + key;
  return list;
}

// Drops any pair already under `key` before appending, so each key appears at most once and a
// later value replaces an earlier one. Because the keys are then unique, sorting the pairs orders
// them by key alone.
void Put(VersionStrings& strings, const std::string& key, const std::string& value) {
  strings.erase(std::remove_if(strings.begin(), strings.end(),
                               [&](const auto& pair) { return pair.first == key; }),
                strings.end());
  strings.emplace_back(key, value);
  std::sort(strings.begin(), strings.end());  // the keys' list is in alphabetical order
}

// The pointer refers into `strings` and is invalidated by the next Put on the same vector.
const std::string* Find(const VersionStrings& strings, const std::string& key) {
  for (const auto& [name, value] : strings)
    if (name == key) return &value;
  return nullptr;
}

// Strictly: overlong forms ("C0 AF" for '/'), surrogates and code points beyond U+10FFFF
// are refused like any other bytes that are not UTF-8.
std::u16string Utf16(const std::string& text, const std::string& key) {
  if (!IsUtf8(text)) throw Failure("the version text " + key + " is not UTF-8");
  std::u16string out;
  for (char32_t code : CodePoints(text)) {
    // Code points above the BMP become surrogate pairs: U+1F600 less 0x10000 is 0xF600, giving
    // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

// A high surrogate with a following unit is joined with that unit into one code point; every other
// unit is encoded on its own. For example, 0xD83D 0xDE00 gives 0x1F600, written as F0 9F 98 80.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size())
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6);
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | code >> 12);
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | code >> 18);
      out += char(0x80 | (code >> 12 & 0x3F));
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// "1.2.3" (and whatever follows the numbers, such as " beta") as the two words of the fixed
// part, high word first.
std::pair<uint32_t, uint32_t> VersionNumbers(const std::string& text, const std::string& key) {
  uint16_t parts[4] = {0, 0, 0, 0};
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    size_t digits = 0;
    uint32_t value = 0;
    // The cap of six digits keeps `value` from overflowing, and any six-digit number is above
    // 0xFFFF and so refused: "1234567" stops at 123456 and throws.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 6) {
      value = value * 10 + uint32_t(text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || value > 0xFFFF)
      throw Failure(key + " '" + text +
                    "' must start with one to four numbers from 0 to 65535 separated by dots, "
                    "such as 1.2.0.7");
    parts[part] = uint16_t(value);
    // The numbers continue only when a dot is followed directly by a digit, so "1.2." and "1.2
    // beta" both stop after 1.2, and the remaining parts stay 0.
    if (at + 1 >= text.size() || text[at] != '.' ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
      break;
    ++at;
  }
  // "1.2.3 beta" gives parts {1,2,3,0}, packed as 0x00010002 and 0x00030000.
  return {uint32_t(parts[0]) << 16 | parts[1], uint32_t(parts[2]) << 16 | parts[3]};
}

void Align4(Bytes& out) { out.resize(size_t(AlignUp(out.size(), 4)), 0); }

// Writes the UTF-16 units followed by one zero unit as terminator.
void PutText(Bytes& out, const std::u16string& text) {
  for (char16_t c : text) Put16(out, uint16_t(c));
  Put16(out, 0);
}

// A node: `valueLength` counts bytes for binary values and characters for text.
Bytes Node(const std::string& key, uint16_t type, uint16_t valueLength, const Bytes& value,
           const std::vector<Bytes>& children) {
  // The six header bytes (length, value length and type) are reserved now and filled in at the
  // end, once the node's total size with its children is known.
  Bytes out(6, 0);
  PutText(out, Utf16(key, key));
  // The key's terminator is followed by padding to a 4-byte boundary, and Align4 pads before each
  // child too; after the last child nothing is added, so the stored length excludes any trailing
  // padding.
  Align4(out);
  PutBytes(out, value);
  for (const Bytes& child : children) {
    Align4(out);
    PutBytes(out, child);
  }
  // The length field has 16 bits and counts every descendant, so the whole tree, including every
  // text, must fit in 65535 bytes.
  if (out.size() > 0xFFFF) throw Failure("the version texts are too long");
  Set16(&out[0], uint16_t(out.size()));
  Set16(&out[2], valueLength);
  Set16(&out[4], type);
  return out;
}

Bytes TextNode(const std::string& key, const std::string& value) {
  const std::u16string text = Utf16(value, key);
  Bytes bytes;
  PutText(bytes, text);
  // For text nodes the value length counts UTF-16 units including the terminator: "Acme" gives 5.
  return Node(key, 1, uint16_t(text.size() + 1), bytes, {});
}

// A Windows FILETIME: 100-nanosecond steps since 1601.
uint64_t FileTime(uint32_t secondsSince1970) {
  const uint64_t kSecondsFrom1601To1970 = 11644473600;
  // The sum is done in 64 bits because the constant is uint64_t; 0 seconds gives
  // 116444736000000000.
  return (secondsSince1970 + kSecondsFrom1601To1970) * 10000000;
}

Bytes FixedPart(const VersionStrings& strings, std::optional<uint32_t> fileDate) {
  // The dereferences need both versions to be present, which CompleteVersionStrings ensures;
  // VersionNumbers then throws when either one is not numeric.
  const auto file = VersionNumbers(*Find(strings, "FileVersion"), "FileVersion");
  const auto product = VersionNumbers(*Find(strings, "ProductVersion"), "ProductVersion");
  const uint64_t date = fileDate ? FileTime(*fileDate) : 0;
  Bytes fixed;
  // These 13 words make 52 bytes: signature, structure version, the file and product version
  // pairs, flags mask, flags, OS, file type, subtype and the date's high and low halves.
  for (uint32_t word : {kFixedSignature, kFixedStructVersion, file.first, file.second,
                        product.first, product.second, kFileFlagsMask, 0u, kWindows32,
                        kApplication, 0u, uint32_t(date >> 32), uint32_t(date)})
    Put32(fixed, word);
  return fixed;
}

// `value` and `valueBytes` locate the node's value as an offset and a byte count within the whole
// block, which ReadVersionStrings uses to read text without copying.
struct ParsedNode {
  std::string key;
  size_t value = 0, valueBytes = 0;
  std::vector<ParsedNode> children;
};

ParsedNode ParseNode(const Bytes& block, size_t at, size_t end) {
  const auto bad = [] { return Failure("the version resource is not sound"); };
  if (at + 6 > end) throw bad();
  const size_t length = Get16(&block[at]), valueLength = Get16(&block[at + 2]);
  const bool text = Get16(&block[at + 4]) == 1;
  if (length < 6 || at + length > end) throw bad();
  // Narrowing `end` to this node keeps its key, value and children from reading past it into a
  // sibling.
  end = at + length;
  ParsedNode node;
  std::u16string key;
  size_t p = at + 6;
  for (; p + 2 <= end && Get16(&block[p]) != 0; p += 2) key += char16_t(Get16(&block[p]));
  // A key with no zero unit before the node's end is refused.
  if (p + 2 > end) throw bad();
  node.key = Utf8(key);
  node.value = size_t(AlignUp(p + 2, 4));
  // Text value lengths count UTF-16 units, so they are doubled into bytes; binary ones are already
  // bytes.
  node.valueBytes = text ? valueLength * 2 : valueLength;
  if (node.value + node.valueBytes > end) throw bad();
  for (size_t child = size_t(AlignUp(node.value + node.valueBytes, 4)); child < end;) {
    node.children.push_back(ParseNode(block, child, end));
    // ParseNode has already refused any length below 6, so `child` always moves forward.
    child = size_t(AlignUp(child + Get16(&block[child]), 4));
  }
  return node;
}

}  // namespace

void SetVersionString(VersionStrings& strings, const std::string& pair) {
  const size_t equals = pair.find('=');
  // The pair is split at the first '=', so a value may itself contain '='; "productversion=2.1"
  // stores ("ProductVersion", "2.1").
  const char* key = equals == std::string::npos ? nullptr : CanonicalKey(pair.substr(0, equals));
  if (key == nullptr)
    throw Failure("--version-info takes KEY=VALUE, with KEY one of " + KeyList() + ", not '" +
                  pair + "'");
  const std::string value = pair.substr(equals + 1);
  // Only FileVersion and ProductVersion contain "Version"; they refuse an empty value because
  // FixedPart needs numbers from both.
  if (value.empty() && std::string(key).find("Version") != std::string::npos)
    throw Failure(std::string("--version-info ") + key + " cannot be left out: give a version "
                  "such as 1.2.0.7");
  Put(strings, key, value);
}

// `fill` adds only missing keys, and a key given with an empty value counts as present, so a text
// emptied on request stays left out. For the output "dist/Setup.exe" the filled values are
// "Setup.exe", "Setup" and "Setup (self-extracting archive)".
VersionStrings CompleteVersionStrings(const VersionStrings& given, const std::string& outputPath) {
  const std::filesystem::path path(outputPath);
  const std::string name = path.filename().string(), stem = path.stem().string();
  VersionStrings strings = given;
  const auto fill = [&](const std::string& key, const std::string& value) {
    if (Find(strings, key) == nullptr) Put(strings, key, value);
  };
  fill("OriginalFilename", name);
  fill("ProductName", stem);
  fill("FileDescription", stem + " (self-extracting archive)");
  const std::string* file = Find(given, "FileVersion");
  const std::string* product = Find(given, "ProductVersion");
  fill("FileVersion", product != nullptr ? *product : kDefaultVersion);
  fill("ProductVersion", file != nullptr ? *file : kDefaultVersion);
  return strings;
}

Bytes MakeVersionResource(const VersionStrings& strings, std::optional<uint32_t> fileDate) {
  std::vector<Bytes> texts;
  for (const auto& [key, value] : strings)
    if (!value.empty()) texts.push_back(TextNode(key, value));  // left out on request
  // The string table is a text-typed node with no value of its own, holding one child per
  // non-empty text.
  const Bytes table = Node(kStringTable, 1, 0, {}, texts);
  Bytes translation;
  Put32(translation, kTranslation);
  const Bytes var = Node("Translation", 0, 4, translation, {});
  const Bytes fixed = FixedPart(strings, fileDate);
  // The root's value is the 52-byte fixed part, followed by StringFileInfo and then VarFileInfo.
  return Node("VS_VERSION_INFO", 0, uint16_t(fixed.size()), fixed,
              {Node("StringFileInfo", 1, 0, {}, {table}), Node("VarFileInfo", 1, 0, {}, {var})});
}

// Reads only the first string table of each StringFileInfo node and returns its pairs in block
// order, unsorted, with keys as they are stored.
VersionStrings ReadVersionStrings(const Bytes& resource) {
  const ParsedNode root = ParseNode(resource, 0, resource.size());
  VersionStrings strings;
  for (const ParsedNode& info : root.children) {
    if (info.key != "StringFileInfo" || info.children.empty()) continue;
    for (const ParsedNode& text : info.children.front().children) {
      std::u16string value;
      for (size_t p = text.value; p + 2 <= text.value + text.valueBytes; p += 2)
        if (char16_t c = char16_t(Get16(&resource[p]))) value += c;
      strings.emplace_back(text.key, Utf8(value));
    }
  }
  return strings;
}

}  // namespace mksfx
