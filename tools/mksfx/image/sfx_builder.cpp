#include "tools/mksfx/image/sfx_builder.h"

#include <algorithm>
#include <iostream>

#include "tools/common/record_code_page.h"
#include "tools/mksfx/image/config_record.h"
#include "tools/mksfx/pe/pe_image.h"
#include "tools/mksfx/zip/zip_writer.h"

namespace mksfx {

using sfxtools::RecordCodePage;

namespace {

const int16_t kComplete = -1;  // 0xFFFF
const uint32_t kUnused44Value = 8;
const char kResourceSectionName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
const uint32_t kResourceCharacteristics = 0x40000040;  // initialised data, readable

uint32_t FlagsFor(const ZipArchive& archive, const SfxSettings& settings) {
  uint32_t flags = settings.flags;
  if (!settings.texts.caption.empty()) flags |= SFX_HAS_CAPTION;
  const bool encrypted = std::any_of(archive.entries.begin(), archive.entries.end(),
                                     [](const ZipEntry& entry) { return entry.IsEncrypted(); });
  if (settings.passwordPrompt == PasswordPrompt::Always ||
      (settings.passwordPrompt == PasswordPrompt::IfEncrypted && encrypted))
    flags |= SFX_ASK_PASSWORD;
  return flags;
}

// The meter's 100 % mark. The field has 32 bits; a larger sum is held at the largest value.
uint32_t TotalSize(const ZipArchive& archive) {
  uint64_t total = 0;
  for (const ZipEntry& entry : archive.entries) total += entry.uncompressedSize;
  if (total > 0xFFFFFFFF) {
    std::cerr << "mksfx: warning: the entries hold more than 4 GB in total; the progress "
                 "meter will reach its end early\n";
    return 0xFFFFFFFF;
  }
  return uint32_t(total);
}

// Checks that the stub is one that mksfx can finish.
void CheckStub(const Bytes& stub, const PeLayout& layout) {
  if (HasSfxSection(stub, layout))
    throw Failure("the stub is already a self-extractor (it has a _tarnix_ section)");
  if (GetDataDirectory(stub, layout, kResourceDirectory).address != 0)
    throw Failure("the stub has resources of its own; mksfx writes a self-extractor's "
                  "manifest, icon and version itself");
  const std::optional<size_t> record = FindConfig(stub, stub.size());
  if (!record) throw Failure("the stub has no configuration record (its magic is missing)");
  const SfxConfig config = LoadConfig(stub, *record);
  if (config.entryPoint != layout.entryPoint)
    throw Failure(
        "the stub's configuration record does not hold its entry point "
        "(was stamp_entry run on it?)");
}

// The resource section goes right after the stub's own sections, where Windows and Explorer
// find it through the resource data directory.
void AddResourceSection(Bytes& image, PeLayout& layout, const std::vector<Resource>& resources,
                        uint32_t timeStamp) {
  image.resize(size_t(AlignUp(image.size(), layout.fileAlignment)), 0);
  const uint32_t rawStart = uint32_t(image.size());
  const uint32_t address = NextSectionAddress(image, layout);
  const Bytes section = BuildResourceSection(resources, address, timeStamp);
  PutBytes(image, section);
  image.resize(size_t(AlignUp(image.size(), layout.fileAlignment)), 0);
  AddSection(image, layout, kResourceSectionName, kResourceCharacteristics, rawStart,
             uint32_t(section.size()), uint32_t(section.size()));
  SetDataDirectory(image, layout, kResourceDirectory, {address, uint32_t(section.size())});
}

}  // namespace

BuiltImage BuildImage(const Bytes& stub, const ZipArchive& archive, const SfxSettings& settings) {
  PeLayout layout = ReadPeLayout(stub);
  CheckStub(stub, layout);
  const Bytes headerBlock = MakeHeaderBlock(settings.texts);

  BuiltImage built;
  Bytes& image = built.bytes;
  image = stub;
  // Two section headers more: when the stub's headers lack the room, they grow and the
  // record moves with the stub's data.
  MakeRoomForSections(image, layout, 2);
  const size_t record = *FindConfig(image, image.size());
  if (settings.timeStamp) Set32(&image[layout.peOffset + kTimeStampInPeHeaders], *settings.timeStamp);
  AddResourceSection(image, layout, settings.resources, settings.timeStamp.value_or(0));
  const uint64_t headerStart = image.size();
  const uint64_t zipStart = headerStart + headerBlock.size();
  if (zipStart > 0xFFFFFFFF) throw Failure("the stub is too large");
  PutBytes(image, headerBlock);
  const WrittenZip zip = WriteZip(archive, zipStart);
  PutBytes(image, zip.bytes);
  const uint32_t dataSize = uint32_t(image.size() - headerStart);
  image.resize(size_t(AlignUp(image.size(), layout.fileAlignment)), 0);
  AddSfxSection(image, layout, uint32_t(headerStart), dataSize, uint32_t(headerBlock.size()));

  SfxConfig& config = built.config;
  config = LoadConfig(image, record);
  std::fill(std::begin(config.unused34), std::end(config.unused34), 0);
  std::fill(std::begin(config.unused48), std::end(config.unused48), 0);
  config.unused58 = 0;
  RecordCodePage(config, settings.codePage);
  config.zipStart = uint32_t(zipStart);
  config.headerStart = uint32_t(headerStart);
  config.endRecordStart = uint32_t(zipStart + zip.endRecordOffset);
  config.totalSize = TotalSize(archive);
  config.flags = FlagsFor(archive, settings);
  config.complete = kComplete;
  config.unused44 = kUnused44Value;
  StoreConfigWithCrc(image, record, config);
  return built;
}

}  // namespace mksfx
