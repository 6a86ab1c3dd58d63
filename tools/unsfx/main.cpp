// unsfx: unpacks a self-extractor on Linux with the very code the stub runs. It makes the
// stub's start-up checks, then one unattended run into the folder given; every box the stub
// would show goes to stderr as its caption and text.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/interface.h"
#include "base/messages.h"
#include "base/report.h"
#include "base/state.h"
#include "base/text.h"
#include "build_facts.h"
#include "extract/extract.h"
#include "platform/host/target_root.h"
#include "tools/common/code_page.h"
#include "tools/common/record_code_page.h"
#include "tools/unsfx/disk_set.h"
#include "tools/unsfx/password_input.h"
#include "tools/unsfx/run_signals.h"
#include "tools/unsfx/target_folder.h"
#include "tools/unsfx/terminal.h"
#include "tools/unsfx/utf8_names.h"

namespace {

const char kUsage[] =
    "Usage: unsfx [options] SELF-EXTRACTOR.exe FOLDER\n"
    "       unsfx [options] NAME.disk1 FOLDER            (a set of disks made by mksfx --span)\n"
    "       unsfx [options] DISK1.EXE DISK-FILE... FOLDER (a set: the later disks' files in order)\n"
    "Checks a self-extractor as it checks itself at start-up and unpacks its archive into FOLDER.\n"
    "Names are converted from the self-extractor's Windows code page to UTF-8.\n"
    "\n"
    "Options:\n"
    "  --overwrite           replace files that already exist\n"
    "  --skip                keep files that already exist (the default)\n"
    "  --password-file FILE  take the password from the first line of FILE\n"
    "  --password            ask for the password on the terminal (it is not shown)\n"
    "  -h, --help            show this help\n"
    "  --version             show the version\n"
    "\n"
    "Every file and folder is created in place; a symbolic link already in FOLDER is never\n"
    "followed, and an entry whose path goes through one is refused.\n"
    "\n"
    "Exit status: 0 when every file was unpacked, 1 when the run was abandoned (an entry that\n"
    "could not be created, a damaged archive, a full disk), 2 when the self-extractor was\n"
    "refused or the command line is wrong. SIGINT or SIGTERM stops the run at once, names\n"
    "the file left incomplete, and ends unsfx as that signal does (130 or 143 in a shell).\n";

// The self-extractor's own codes where the meaning is the same, so that a script reads both alike.
enum ExitStatus { kDone = kExitDone, kAbandoned = kExitAbandoned, kRefused = kExitRefused };

struct Options {
  std::string image;
  std::vector<std::string> laterDisks;  // of a set, when given as files
  std::string folder;
  bool overwrite = false;
  bool askPassword = false;
  std::string passwordFile;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      fputs(kUsage, stdout);
      exit(kDone);
    } else if (arg == "--version") {
      puts("unsfx (Tarnix Self-Extractor) " TARNIX_VERSION);
      exit(kDone);
    } else if (arg == "--overwrite") {
      options->overwrite = true;
    } else if (arg == "--skip") {
      options->overwrite = false;
    } else if (arg == "--password") {
      options->askPassword = true;
    } else if (arg == "--password-file") {
      if (i + 1 == argc) {
        fputs("unsfx: the option --password-file needs a value\n", stderr);
        return false;
      }
      options->passwordFile = argv[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      fprintf(stderr, "unsfx: unknown option '%s'\n", arg.c_str());
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2) {
    fputs("unsfx: give the self-extractor and the folder to unpack into (see --help)\n", stderr);
    return false;
  }
  options->image = ProgramOfSet(positional.front());
  options->laterDisks.assign(positional.begin() + 1, positional.end() - 1);
  options->folder = positional.back();
  return true;
}

// Loads the configuration record from the image, as the stub has it in its own data.
bool LoadRecord(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    fprintf(stderr, "unsfx: cannot open '%s'\n", path.c_str());
    return false;
  }
  // The record lies in the stub's code, at the front of the file: a megabyte holds it with
  // room to spare, and the archive behind it need not be read into memory.
  std::vector<unsigned char> bytes(1 << 20);
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(file.gcount()));
  long at = FindConfigRecord(bytes.data(), bytes.size());
  if (at < 0 || bytes.size() - size_t(at) < sizeof Config) {
    fprintf(stderr, "unsfx: '%s' is not a self-extractor (no configuration record)\n", path.c_str());
    return false;
  }
  memcpy(&Config, bytes.data() + at, sizeof Config);
  return true;
}

bool SetPath(char* to, size_t size, const std::string& path, const char* what) {
  char* absolute = realpath(path.c_str(), nullptr);
  std::string full = absolute != nullptr ? absolute : path;
  free(absolute);
  if (full.size() >= size) {
    fprintf(stderr, "unsfx: the %s path is longer than %zu characters: %s\n", what, size - 1, full.c_str());
    return false;
  }
  TextCopy(to, full.c_str(), unsigned(size));
  return true;
}

const char* CaughtSignalName() { return CaughtInterruption() == SIGINT ? "SIGINT" : "SIGTERM"; }

// What a run stopped by a signal leaves: the file it was writing, and no other, is incomplete.
void ReportInterruption(const ExtractRun& run, bool stopped) {
  const char* name = CaughtSignalName();
  if (stopped) {
    fprintf(stderr, "unsfx: stopped by %s while writing '%s', which is left incomplete\n", name,
            HostShownPath(run.targetPath).c_str());
  } else {
    fprintf(stderr, "unsfx: stopped by %s after the last file\n", name);
  }
}

// Unpacks the image the options name; the exit status. Whatever this frame made outside FOLDER
// (the disk set's private folder) goes when it ends, so a signal only stops the run here and
// the caller ends the process after.
int Unpack(const Options& options, const std::string& password) {
  DiskSet disks;
  Terminal.overwrite = options.overwrite;
  Terminal.disks = &disks;
  if (!LoadRecord(options.image) || !SetPath(Process.selfPath, sizeof Process.selfPath, options.image, "self-extractor")) {
    return kRefused;
  }
  const bool spanned = (Config.flags & SFX_SPANNED) != 0;
  if (!spanned && !options.laterDisks.empty()) {
    fputs("unsfx: give the self-extractor and the folder to unpack into (see --help)\n", stderr);
    return kRefused;
  }
  CatchInterruptions();   // before the disk set's folder exists, so that no signal strands it
  if (spanned && !PrepareDiskSet(options.image, options.laterDisks, (Config.flags & SFX_SPANNED_EXE) != 0, &disks)) {
    return kRefused;
  }
  // The image's texts and names are read through its own page, into UTF-8.
  HostSetAnsiPage(Utf8Names(sfxtools::FindCodePage(sfxtools::RecordedCodePage(Config),
                                                    sfxtools::CodePageKind::kAnsi)));
  ExtractRun run = {};
  Terminal.run = &run;
  if (!StartUp(&run, "", kExitRefused)) return kRefused;
  Process.wideFiles = true;   // UTF-8 texts and names, whatever the system said

  if (!OpenTarget(&run, options.folder)) return kRefused;
  if (CaughtInterruption() != 0) {
    fprintf(stderr, "unsfx: stopped by %s before the first file\n", CaughtSignalName());
    return kAbandoned;
  }
  run.overwrite = options.overwrite;
  std::vector<char> stored(password.begin(), password.end());
  stored.push_back(0);
  run.password = password.empty() ? nullptr : stored.data();
  const int result = ExtractAll(&run);
  std::fill(stored.begin(), stored.end(), 0);   // the password does not outlive the run
  run.password = nullptr;
  const bool interrupted = CaughtInterruption() != 0;
  if (interrupted) ReportInterruption(run, result != 0);
  ReleaseRun(&run);
  HostClearRoot();
  if (interrupted) return kAbandoned;

  if (result == 0) {
    // Linux cannot run the program of an installer image: it is named instead, as the text the
    // self-extractor would hand to Windows, shown in UTF-8.
    if (Config.flags & SFX_RUN_PROGRAM) {
      printf("would run: %s\n", sfxtools::ReadableUtf8(Process.command).c_str());
    }
    char summary[300];
    FormatText(summary, sizeof summary, MessageText(MSG_FILES_DONE), run.filesDone);
    printf("%s\n", summary);
  } else {
    fprintf(stderr, "%s\n", MessageText(MSG_ABORTED));
  }
  return result == 0 ? kDone : kAbandoned;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  Options options;
  if (!ParseOptions(argc, argv, &options)) return kRefused;
  std::string password;
  if (!options.passwordFile.empty() && !ReadPasswordFile(options.passwordFile, &password)) return kRefused;
  if (options.askPassword && !PromptPassword(&password)) return kRefused;
  const int status = Unpack(options, password);
  // Only now, with nothing of ours left outside FOLDER, may a signal end unsfx as it ends others.
  if (CaughtInterruption() != 0) EndAsInterrupted(CaughtInterruption());
  return status;
}
