/*
 * Gathers the resources a self-extractor is built with: the icons and their group, from a chosen
 * .ico file or the default icon, a version resource, and a manifest built from the administrator
 * choice. The reverse path reads a built image's resource tree and reports the manifest's
 * execution level, the icon sizes and the version strings. A summary field that has no matching
 * resource keeps its default.
 */
#include "tools/mksfx/program_resources.h"

#include "tools/mksfx/file_io.h"
#include "tools/mksfx/icon_file.h"
#include "tools/mksfx/manifest.h"

namespace mksfx {
namespace {

// The version and the manifest both use this id; their types differ, so they do not clash.
const uint16_t kFirstId = 1;  // the id Windows looks under for a program's manifest

// Only the first resource of the type is returned, so a second one of the same type never reaches
// the summary; null when there is none.
const Resource* Find(const std::vector<Resource>& resources, uint16_t type) {
  for (const Resource& resource : resources)
    if (resource.type == type) return &resource;
  return nullptr;
}

}  // namespace

std::vector<Resource> MakeProgramResources(const ResourceChoices& choices,
                                           const std::string& outputPath,
                                           std::optional<uint32_t> fileDate) {
  // The icon resources and their group come first; the version and manifest are appended after
  // them.
  std::vector<Resource> resources =
      choices.iconPath.empty() ? IconResources(DefaultIcon(), "the default icon")
                               : IconResources(ReadWholeFile(choices.iconPath), choices.iconPath);
  resources.push_back({kVersionResource, kFirstId, kResourceLanguage,
                       MakeVersionResource(CompleteVersionStrings(choices.version, outputPath), fileDate)});
  const std::string manifest = MakeManifest(choices.admin);
  resources.push_back(
      {kManifestResource, kFirstId, kResourceLanguage, Bytes(manifest.begin(), manifest.end())});
  return resources;
}

ResourceSummary SummariseResources(const Bytes& image) {
  // Throws when the image is not PE32 for i386 or PE32+ for x86-64; an image without a resource
  // directory gives an empty list and so an all-default summary.
  const std::vector<Resource> resources = ReadResources(image, ReadPeLayout(image));
  ResourceSummary summary;
  if (const Resource* manifest = Find(resources, kManifestResource))
    summary.executionLevel =
        ExecutionLevel(std::string(manifest->data.begin(), manifest->data.end()));
  if (const Resource* group = Find(resources, kIconGroupResource))
    summary.iconSizes = IconGroupSizes(group->data);
  if (const Resource* version = Find(resources, kVersionResource))
    summary.version = ReadVersionStrings(version->data);
  return summary;
}

}  // namespace mksfx
