#include "tools/mksfx/check/report_json.h"

#include <algorithm>

#include "tools/common/record_code_page.h"
#include "tools/mksfx/check/json_writer.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

using sfxtools::CodePage;
using sfxtools::ReadableName;
using sfxtools::RecordedCodePage;
using sfxtools::Utf8FromCodePage;

namespace {

// Settings texts are bytes of the recorded code page; JSON wants UTF-8.
std::string TextAsUtf8(const std::string& bytes, const CodePage* page) {
  std::string utf8;
  if (page != nullptr && Utf8FromCodePage(*page, bytes, utf8)) return utf8;
  return ReadableName(bytes, page);
}

void WriteChecks(JsonWriter& json, const ImageReport& report) {
  json.Key("checks");
  json.BeginArray();
  for (const CheckLine& check : report.checks) {
    json.BeginObject();
    json.Key("name");
    json.String(check.name);
    json.Key("ok");
    json.Bool(check.failure.empty());
    json.Key(check.failure.empty() ? "detail" : "failure");
    json.String(check.failure.empty() ? check.detail : check.failure);
    json.EndObject();
  }
  json.EndArray();
}

void WriteSettings(JsonWriter& json, const ImageReport& report) {
  json.Key("settings");
  if (!report.hasConfig) return json.Null();
  const SfxConfig& config = report.config;
  const CodePage* page = report.NamePage();
  json.BeginObject();
  const std::pair<const char*, const std::string*> texts[] = {
      {"default_folder", &report.texts.folder},
      {"message", &report.texts.message},
      {"caption", &report.texts.caption},
      {"info", &report.texts.info},
  };
  for (const auto& [key, text] : texts) {
    json.Key(key);
    json.String(TextAsUtf8(*text, page));
  }
  // The command only where the stub runs it: null says it runs nothing.
  json.Key("run_program");
  if (config.flags & SFX_RUN_PROGRAM)
    json.String(TextAsUtf8(report.texts.command, page));
  else
    json.Null();
  json.Key("temporary_folder");
  json.Bool((config.flags & SFX_TEMP_FOLDER) != 0);
  json.Key("flags");
  json.Number(config.flags);
  json.Key("flag_names");
  json.BeginArray();
  for (const std::string& name : FlagNames(config.flags)) json.String(name);
  json.EndArray();
  json.Key("code_page");
  json.Number(RecordedCodePage(config));
  json.Key("settings_texts_offset");
  json.Number(config.headerStart);
  json.Key("archive_offset");
  json.Number(config.zipStart);
  json.Key("end_record_offset");
  json.Number(config.endRecordStart);
  json.Key("total_size");
  json.Number(config.totalSize);
  json.EndObject();
}

void WriteResources(JsonWriter& json, const ResourceSummary& resources) {
  json.Key("resources");
  json.BeginObject();
  json.Key("execution_level");
  if (resources.executionLevel.empty())
    json.Null();
  else
    json.String(resources.executionLevel);
  json.Key("icon_sizes");
  json.BeginArray();
  const std::string& sizes = resources.iconSizes;
  for (size_t from = 0; from < sizes.size();) {
    const size_t comma = std::min(sizes.find(", ", from), sizes.size());
    json.String(sizes.substr(from, comma - from));
    from = comma + 2;
  }
  json.EndArray();
  json.Key("version");
  json.BeginObject();
  for (const auto& [key, value] : resources.version) {
    json.Key(key);
    json.String(value);
  }
  json.EndObject();
  json.EndObject();
}

// The disk an entry's local header lies on, counting from 1.
uint64_t DiskOf(const WalkedEntry& entry, const std::vector<uint64_t>& diskStarts) {
  const auto after = std::upper_bound(diskStarts.begin(), diskStarts.end(), entry.offset);
  return after == diskStarts.begin() ? 1 : uint64_t(after - diskStarts.begin());
}

void WriteEntries(JsonWriter& json, const ImageReport& report) {
  json.Key("entries");
  if (!report.archiveWalked) return json.Null();
  json.BeginArray();
  for (const WalkedEntry& entry : report.walk.entries) {
    json.BeginObject();
    json.Key("name");
    json.String(ReadableName(entry.name, report.NamePage()));
    json.Key("method");
    json.String(MethodName(entry.method));
    json.Key("method_number");
    json.Number(entry.method);
    json.Key("compressed_size");
    json.Number(entry.compressedSize);
    json.Key("uncompressed_size");
    json.Number(entry.uncompressedSize);
    json.Key("encrypted");
    json.Bool((entry.flags & kFlagEncrypted) != 0);
    json.Key("disk");
    json.Number(DiskOf(entry, report.diskStarts));
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

void PrintReportJson(std::ostream& out, const ImageReport& report, const std::string& path) {
  JsonWriter json(out);
  json.BeginObject();
  json.Key("file");
  json.String(path);
  json.Key("ok");
  json.Bool(report.FailedChecks().empty());
  WriteChecks(json, report);
  WriteSettings(json, report);
  WriteResources(json, report.resources);
  WriteEntries(json, report);
  json.Key("disks");
  json.Number(std::max<size_t>(report.diskStarts.size(), 1));
  json.EndObject();
}

}  // namespace mksfx
