/*
 * Turns a prepared stub and a ZIP archive into a self-extractor image. BuildImage pads the stub to
 * its file alignment, appends the header block and the ZIP written for its final offset, adds that
 * data as a new section, then rewrites the stub's configuration record. The stub CRC is computed
 * last, over the image with the record already filled in and stubCrc at zero, and stored by a
 * second StoreConfig. CheckStub must run first, since it refuses a stub that cannot be finished
 * and supplies the record's offset.
 */
#include "tools/mksfx/sfx_builder.h"

#include <algorithm>
#include <iostream>

#include "tools/mksfx/config_record.h"
#include "tools/mksfx/pe_image.h"
#include "tools/mksfx/zip_writer.h"

namespace mksfx {
namespace {

const int16_t kComplete = -1;  // 0xFFFF
const uint32_t kUnused44Value = 8;

// Starts from the requested flags and only adds to them: the caption flag when a caption text is
// given, and the password flag for Always, or for IfEncrypted when at least one entry is
// encrypted.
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

// Checks that the stub is one that mksfx can finish, and finds its record.
size_t CheckStub(const Bytes& stub, const PeLayout& layout) {
  if (HasSfxSection(stub, layout))
    throw Failure("the stub is already a self-extractor (it has a _tarnix_ section)");
  const std::optional<size_t> record = FindConfig(stub, stub.size());
  if (!record) throw Failure("the stub has no configuration record (its magic is missing)");
  const SfxConfig config = LoadConfig(stub, *record);
  // The record must already hold the image's entry point; otherwise the stub is refused.
  if (config.entryPoint != layout.entryPoint)
    throw Failure(
        "the stub's configuration record does not hold its entry point "
        "(was stamp_entry run on it?)");
  return *record;
}

}  // namespace

BuiltImage BuildImage(const Bytes& stub, const ZipArchive& archive, const SfxSettings& settings) {
  const PeLayout layout = ReadPeLayout(stub);
  const size_t record = CheckStub(stub, layout);
  const Bytes headerBlock = MakeHeaderBlock(settings.texts);

  BuiltImage built;
  Bytes& image = built.bytes;
  // The header block starts on a file-alignment boundary: a 0x5A30-byte stub with alignment 0x200
  // puts it at 0x5C00.
  const uint64_t headerStart = AlignUp(stub.size(), layout.fileAlignment);
  const uint64_t zipStart = headerStart + headerBlock.size();
  // The record stores these offsets in 32-bit fields, so the start of the ZIP must fit in 32 bits.
  if (zipStart > 0xFFFFFFFF) throw Failure("the stub is too large");
  image = stub;
  image.resize(size_t(headerStart), 0);
  PutBytes(image, headerBlock);
  // WriteZip is given zipStart, the offset the archive will have in the image.
  const WrittenZip zip = WriteZip(archive, zipStart);
  PutBytes(image, zip.bytes);
  // The section's data size covers the header block and the ZIP, but not the alignment padding
  // added next.
  const uint32_t dataSize = uint32_t(image.size() - headerStart);
  image.resize(size_t(AlignUp(image.size(), layout.fileAlignment)), 0);
  AddSfxSection(image, layout, uint32_t(headerStart), dataSize);

  SfxConfig& config = built.config;
  // The record is reloaded from the new image, so any field not set below keeps the stub's value.
  config = LoadConfig(image, record);
  std::fill(std::begin(config.unused32), std::end(config.unused32), 0);
  std::fill(std::begin(config.unused48), std::end(config.unused48), 0);
  config.unused58 = 0;
  RecordCodePage(config, settings.codePage);
  // stubCrc is stored as 0 before the CRC is computed, so the computed value does not depend on
  // itself.
  config.stubCrc = 0;
  config.zipStart = uint32_t(zipStart);
  config.headerStart = uint32_t(headerStart);
  config.endRecordStart = uint32_t(zipStart + zip.endRecordOffset);
  config.totalSize = TotalSize(archive);
  config.flags = FlagsFor(archive, settings);
  config.complete = kComplete;
  config.unused44 = kUnused44Value;
  StoreConfig(image, record, config);

  std::string problem;
  // ComputeStubCrc is given zipStart and the final flags, so the record must already hold them.
  const std::optional<uint32_t> crc = ComputeStubCrc(image, config.zipStart, config.flags, problem);
  if (!crc) throw Failure("cannot compute the stub CRC: " + problem);
  config.stubCrc = *crc;
  StoreConfig(image, record, config);
  return built;
}

}  // namespace mksfx
