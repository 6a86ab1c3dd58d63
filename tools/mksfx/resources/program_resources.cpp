/*
 * Assembles the resources mksfx writes into a self-extractor and reads them back for --check.
 * MakeProgramResources returns the icon resources first, then the version block and the manifest,
 * both under id 1 and kResourceLanguage. SummariseResources locates an image's PE layout and
 * resource list and decodes the manifest, the icon group and the version block where present,
 * leaving a summary field empty when its type is absent.
 */
#include "tools/mksfx/resources/program_resources.h"

#include "tools/mksfx/resources/icon_file.h"
#include "tools/mksfx/resources/manifest.h"
#include "tools/mksfx/support/file_io.h"

namespace mksfx {
namespace {

const uint16_t kFirstId = 1;  // the id Windows looks under for a program's manifest

// Matches on type alone, ignoring id and language, so when several resources share a type only the
// first in ReadResources' order is summarised. The pointer is valid only while `resources` lives.
const ResourceLocation* Find(const std::vector<ResourceLocation>& resources, uint16_t type) {
  for (const ResourceLocation& resource : resources)
    if (resource.type == type) return &resource;
  return nullptr;
}

}  // namespace

std::vector<Resource> MakeProgramResources(const ResourceChoices& choices,
                                           const std::string& outputPath,
                                           std::optional<uint32_t> fileDate) {
  // The icon's path doubles as the name in Failure messages, so a bad --icon file is reported by
  // its path.
  std::vector<Resource> resources =
      choices.iconPath.empty() ? IconResources(DefaultIcon(), "the default icon")
                               : IconResources(ReadWholeFile(choices.iconPath, "the icon"), choices.iconPath);
  // The strings are completed from outputPath before encoding, so even with no --version-info the
  // block carries OriginalFilename, ProductName, FileDescription and both versions.
  resources.push_back({kVersionResource, kFirstId, kResourceLanguage,
                       MakeVersionResource(CompleteVersionStrings(choices.version, outputPath), fileDate)});
  const std::string manifest = MakeManifest(choices.admin);
  // The manifest is stored as its raw UTF-8 bytes, with no terminating NUL.
  resources.push_back(
      {kManifestResource, kFirstId, kResourceLanguage, Bytes(manifest.begin(), manifest.end())});
  return resources;
}

ResourceSummary SummariseResources(const Bytes& image) {
  const PeLayout layout = ReadPeLayout(image);
  const std::vector<ResourceLocation> resources = ReadResources(image, layout);
  ResourceSummary summary;
  if (const ResourceLocation* manifest = Find(resources, kManifestResource)) {
    const Bytes text = ResourceData(image, layout, *manifest);
    // The manifest bytes are taken one for one into a string so ExecutionLevel can search them as
    // text.
    summary.executionLevel = ExecutionLevel(std::string(text.begin(), text.end()));
  }
  if (const ResourceLocation* group = Find(resources, kIconGroupResource))
    summary.iconSizes = IconGroupSizes(ResourceData(image, layout, *group));
  if (const ResourceLocation* version = Find(resources, kVersionResource))
    summary.version = ReadVersionStrings(ResourceData(image, layout, *version));
  return summary;
}

}  // namespace mksfx
