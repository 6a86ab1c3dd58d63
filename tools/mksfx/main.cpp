// mksfx: makes a self-extractor from a folder or a ZIP file, or checks one.
#include <filesystem>
#include <iostream>
#include <new>

#include "tools/mksfx/check/image_check.h"
#include "tools/mksfx/check/report_json.h"
#include "tools/mksfx/compress/deflate_encoder.h"
#include "tools/mksfx/compress/folder_reader.h"
#include "tools/mksfx/crypto/zip_encryption.h"
#include "tools/mksfx/image/build_time.h"
#include "tools/mksfx/image/sfx_builder.h"
#include "tools/mksfx/image/signing.h"
#include "tools/mksfx/names/name_encoding.h"
#include "tools/mksfx/options.h"
#include "tools/mksfx/password.h"
#include "tools/mksfx/progress_meter.h"
#include "tools/mksfx/span/disk_images.h"
#include "tools/mksfx/span/span_check.h"
#include "tools/mksfx/stub_location.h"
#include "tools/mksfx/support/file_io.h"
#include "tools/mksfx/zip/entry_rules.h"
#include "tools/mksfx/zip/zip_reader.h"

namespace fs = std::filesystem;
using namespace mksfx;
using sfxtools::CodePageKind;
using sfxtools::FindCodePage;

namespace {

const int kFailed = 1;
const int kUsageError = 2;

int Check(const std::string& path, bool json) {
  const ImageReport report = CheckSelfExtractorAt(path);
  if (json)
    PrintReportJson(std::cout, report, path);
  else
    PrintReport(std::cout, report);
  const std::vector<std::string> failed = report.FailedChecks();
  if (failed.empty()) {
    if (!json) std::cout << path << ": OK\n";
    return 0;
  }
  std::string names;
  for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
  std::cerr << "mksfx: " << path << ": failed: " << names << "\n";
  return kFailed;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::path(path), error);
}

void RefuseMissingInput(const std::string& path) {
  std::error_code error;
  if (!fs::exists(fs::path(path), error)) throw Failure("the input '" + path + "' does not exist");
}

unsigned TargetCodePage(const Options& options) {
  return options.codePage != 0 ? options.codePage : DefaultCodePage();
}

ZipArchive ReadFolder(const Options& options) {
  if (!options.nameEncoding.empty() || options.oemCodePage != 0)
    throw Failure(
        "--name-encoding and --oem-codepage are for a ZIP input; a folder's names are taken "
        "from the system (--raw-names keeps their bytes)");
  NameRule rule;
  rule.keepBytes = options.rawNames;
  rule.codePage = TargetCodePage(options);
  rule.unicodeNames = options.unicodeNames;
  ProgressMeter meter;
  return ZipFolder(fs::path(options.input), options.effort, options.threads, rule, meter);
}

ZipArchive ReadZipFile(const Options& options) {
  RefuseMissingInput(options.input);
  ZipArchive archive = ReadZip(ReadWholeFile(fs::path(options.input), "the input"));
  const NameReading reading =
      ParseNameEncoding(options.rawNames ? "raw" : options.nameEncoding, options.oemCodePage);
  ConvertEntryNames(archive, reading, TargetCodePage(options), options.unicodeNames);
  return archive;
}

ZipArchive ReadInput(const Options& options) {
  return IsFolder(options.input) ? ReadFolder(options) : ReadZipFile(options);
}

// Asked for before the folder is compressed, which may take a while.
void ReadPassword(const Options& options, Secret& password) {
  RefuseMissingInput(options.input);
  if (!IsFolder(options.input))
    throw Failure(
        "a password can only be given for a folder; the entries of a ZIP file are kept as "
        "they are (encrypt the ZIP file itself, e.g. with zip -e)");
  if (options.passwordFromTerminal)
    AskForPassword(password, TargetCodePage(options));
  else
    ReadPasswordFile(options.passwordFile, password, TargetCodePage(options));
}

void EncryptFiles(ZipArchive& archive, const Secret& password) {
  for (ZipEntry& entry : archive.entries)
    if (!entry.IsFolder()) EncryptEntry(entry, password);
}

// A program the self-extractor could never start is refused now, not on the user's machine.
void RefuseUnreachableProgram(const SfxSettings& settings, const ZipArchive& archive) {
  if ((settings.flags & SFX_RUN_PROGRAM) == 0) return;
  std::vector<EntryName> names;
  for (const ZipEntry& entry : archive.entries) names.push_back({entry.name, entry.flags});
  const sfxtools::CodePage* page = FindCodePage(settings.codePage, CodePageKind::kAnsi);
  const std::string problem = RunCommandProblem(settings.texts.command, names, page);
  if (!problem.empty())
    throw Failure("the --run command \"" + sfxtools::ReadableName(settings.texts.command, page) +
                  "\" could never start: " + problem);
}

// The stub's own view of the new image: entries whose data does not match its CRC (a damaged
// input ZIP) are caught here rather than on the user's machine.
void RefuseFailingImage(const ImageReport& report) {  // names shown in the recorded code page
  std::string failures;
  for (const CheckLine& check : report.checks)
    if (!check.failure.empty()) failures += "\n  " + check.name + ": " + check.failure;
  if (!failures.empty())
    throw Failure("the self-extractor would fail its own checks (is the input damaged?):" +
                  failures);
}

// A set of disks instead of one file (--span); nothing is written unless the whole set passes
// the checks of --check.
int WriteSet(const Bytes& stub, const ZipArchive& archive, SfxSettings settings,
             const Options& options) {
  settings.flags |= SFX_SPANNED | (options.span.zipNaming ? 0u : uint32_t(SFX_SPANNED_EXE));
  const fs::path output(options.output);
  const std::vector<Disk> disks =
      SplitIntoDisks(BuildImage(stub, archive, settings), options.span, output.filename().string());
  RefuseFailingImage(CheckDiskSet(disks));
  WriteDiskFolders(disks, options.span, output);
  if (options.span.diskImages)
    WriteDiskImages(disks, *options.span.disk, output, settings.timeStamp);
  return 0;
}

int Build(const Options& options, const char* argv0) {
  const char* defaultStub = options.x64 ? "sfxstub64.exe" : "sfxstub.exe";
  const fs::path stubPath =
      options.stub.empty() ? DefaultStubPath(defaultStub, argv0) : fs::path(options.stub);
  const Bytes stub = ReadWholeFile(stubPath, "the stub");
  const std::optional<uint32_t> sourceDate = SourceDateEpoch();
  if (options.signing.Wanted()) CheckSigningCanRun(options.signing);
  // Before the input is read, so that a bad icon is reported before a long compression.
  std::vector<Resource> resources =
      MakeProgramResources(options.resources, options.output, sourceDate);
  Secret password;
  if (options.Encrypts()) ReadPassword(options, password);
  ZipArchive archive = ReadInput(options);
  const unsigned codePage = TargetCodePage(options);
  RefuseUnextractable(archive, FindCodePage(codePage, CodePageKind::kAnsi));
  for (ZipEntry& entry : archive.entries) NormaliseEntry(entry);
  if (options.Encrypts()) EncryptFiles(archive, password);
  password.Wipe();

  SfxSettings settings;
  settings.texts = options.texts;
  ConvertSettingsTexts(settings.texts, options.textSources, codePage);
  settings.flags = options.flags;
  settings.passwordPrompt = options.passwordPrompt;
  settings.codePage = codePage;
  settings.resources = std::move(resources);
  settings.timeStamp = sourceDate;
  RefuseUnreachableProgram(settings, archive);
  if (options.span.disk) return WriteSet(stub, archive, settings, options);
  const BuiltImage built = BuildImage(stub, archive, settings);
  RefuseFailingImage(CheckImage(built.bytes));
  Bytes image = built.bytes;
  if (options.signing.Wanted()) {
    image = SignImage(image, options.output, options.signing,
                      SigningTime(archive, sourceDate, options.signing));
    RefuseFailingImage(CheckImage(image));
  }
  WriteFileAtomically(options.output, image);

  std::cout << options.output << ": " << archive.entries.size() << " entries, "
            << built.config.totalSize << " bytes uncompressed, " << image.size()
            << " bytes in all" << (options.signing.Wanted() ? ", signed" : "");
  if (IsFolder(options.input))
    std::cout << " (compressed with " << EncoderName(options.effort)
              << (options.Encrypts() ? "; encrypted with traditional ZIP encryption, which is weak"
                                     : "")
              << ")";
  std::cout << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const Failure& failure) {
    std::cerr << "mksfx: " << failure.what() << "\n";
    return kUsageError;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? kUsageText : kVersionText);
    return 0;
  }
  try {
    if (options.check) return Check(options.checkPath, options.json);
    return Build(options, argv[0]);
  } catch (const Failure& failure) {
    std::cerr << "mksfx: " << failure.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "mksfx: out of memory\n";
  } catch (const std::exception& failure) {
    std::cerr << "mksfx: unexpected failure: " << failure.what() << "\n";
  }
  return kFailed;
}
