#include "tools/mksfx/image/signing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "tools/mksfx/support/file_io.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace mksfx {
namespace {

const char kSigner[] = "osslsigncode";

// A DOS date and time (local time, as the entries hold it) in seconds since 1970.
uint32_t SecondsOfDosStamp(uint16_t date, uint16_t time) {
  std::tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  local.tm_isdst = -1;
  const time_t seconds = std::mktime(&local);
  return seconds < 0 ? 0 : uint32_t(seconds);
}

void RefuseUnreadable(const std::string& path, const char* what) { InputFile file(path, what); }

#ifdef _WIN32
const char kLinuxOnly[] =
    "signing runs osslsigncode, which mksfx uses on Linux only; build with "
    "--crc-after-headers and sign with signtool";

[[noreturn]] void RequireSigner() { throw Failure(kLinuxOnly); }
[[noreturn]] std::string RunSigner(const std::vector<std::string>&) { throw Failure(kLinuxOnly); }
#else
// Looks along PATH, as posix_spawnp will when it runs the program.
void RequireSigner() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= folders.size();) {
    const size_t colon = std::min(folders.find(':', from), folders.size());
    const std::string folder = folders.substr(from, colon - from);
    if (access(((folder.empty() ? "." : folder) + "/" + kSigner).c_str(), X_OK) == 0) return;
    from = colon + 1;
  }
  throw Failure("signing needs osslsigncode, which is not installed (Debian: apt-get install "
                "osslsigncode)");
}

// Runs osslsigncode with `arguments`, its standard output discarded; its standard error when
// it fails, else empty.
std::string RunSigner(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(kSigner)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int errors[2];
  if (pipe(errors) != 0) throw Failure(std::string("cannot run osslsigncode: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errors[0]);
  pid_t child;
  const int spawned = posix_spawnp(&child, kSigner, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errors[1]);
  std::string said;
  char piece[4096];
  for (ssize_t got; (got = read(errors[0], piece, sizeof piece)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    said.append(piece, size_t(got));
  }
  close(errors[0]);
  if (spawned != 0) throw Failure(std::string("cannot run osslsigncode: ") + std::strerror(spawned));
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return said.empty() ? "it failed without saying why" : said;
}
#endif

}  // namespace

void CheckSigningCanRun(const SigningChoices& choices) {
  RequireSigner();
  RefuseUnreadable(choices.pkcs12, "the PKCS#12 file");
  if (!choices.passwordFile.empty()) RefuseUnreadable(choices.passwordFile, "the password file");
}

std::optional<uint32_t> SigningTime(const ZipArchive& archive, std::optional<uint32_t> sourceDate,
                                    const SigningChoices& choices) {
  if (sourceDate) return sourceDate;
  if (!choices.timestampUrl.empty()) return std::nullopt;
  uint32_t newest = 0;  // by date, then time, as DOS stamps compare
  for (const ZipEntry& entry : archive.entries)
    newest = std::max(newest, uint32_t(entry.modDate) << 16 | entry.modTime);
  return newest == 0 ? 0 : SecondsOfDosStamp(uint16_t(newest >> 16), uint16_t(newest));
}

Bytes SignImage(const Bytes& image, const fs::path& output, const SigningChoices& choices,
                std::optional<uint32_t> signingTime) {
  const fs::path unsignedFile = output.string() + ".mksfx-unsigned";
  const fs::path signedFile = output.string() + ".mksfx-signed";
  std::vector<std::string> arguments{"sign", "-pkcs12", choices.pkcs12, "-h", "sha256"};
  // The password is read by osslsigncode from its file, never passed on a command line.
  if (!choices.passwordFile.empty()) arguments.insert(arguments.end(), {"-readpass", choices.passwordFile});
  if (!choices.timestampUrl.empty()) arguments.insert(arguments.end(), {"-ts", choices.timestampUrl});
  if (signingTime) arguments.insert(arguments.end(), {"-time", std::to_string(*signingTime)});
  arguments.insert(arguments.end(), {"-in", unsignedFile.string(), "-out", signedFile.string()});
  const auto removeBoth = [&] {
    std::error_code ignored;
    fs::remove(unsignedFile, ignored);
    fs::remove(signedFile, ignored);
  };
  removeBoth();
  try {
    WriteFileAtomically(unsignedFile, image);
    const std::string failure = RunSigner(arguments);
    if (!failure.empty()) throw Failure("osslsigncode could not sign the self-extractor:\n" + failure);
    Bytes signedImage = ReadWholeFile(signedFile);
    removeBoth();
    return signedImage;
  } catch (...) {
    removeBoth();
    throw;
  }
}

}  // namespace mksfx
