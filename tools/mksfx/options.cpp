// Reads the command line into Options. Every option has a long name that says what it does;
// values follow either as the next argument or after '='.
#include "tools/mksfx/options.h"

#include <cstring>
#include <vector>

#include "base/sfx_config.h"
#include "build_facts.h"
#include "tools/common/code_page.h"
#include "tools/mksfx/compress/parallel_jobs.h"
#include "tools/mksfx/names/name_encoding.h"
#include "tools/mksfx/support/file_io.h"

namespace mksfx {

using sfxtools::AnsiConversion;
using sfxtools::CodePage;
using sfxtools::CodePageKind;
using sfxtools::CodePageNumbers;
using sfxtools::FindCodePage;
using sfxtools::FirstUnmappable;
using sfxtools::IsAscii;
using sfxtools::IsUtf8;

// The options named in this text are the ones ParseFlagOption, ParseValueOption and ParseOptions
// accept. The length limits it quotes for texts and commands are not checked anywhere in this
// file.
const char kUsageText[] =
    "Usage: mksfx [options] INPUT -o OUTPUT.exe\n"
    "       mksfx --check [--json] FILE.exe\n"
    "\n"
    "Makes a self-extracting archive for Windows from INPUT, a ZIP file or a folder.\n"
    "A folder is compressed with Deflate; the entries of a ZIP file are kept as they are.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE         the self-extractor to write\n"
    "  --x64                     make a self-extractor for 64-bit Windows (PE32+), which\n"
    "                            also runs where 32-bit programs cannot (Windows PE, Server\n"
    "                            Core without the 32-bit subsystem); built on sfxstub64.exe\n"
    "  --stub FILE               the stub to build on, 32-bit or 64-bit (default:\n"
    "                            sfxstub.exe next to mksfx)\n"
    "  --fast                    for a folder: compress quickly, a little less tightly\n"
    "  --strong                  for a folder: compress more tightly, several times slower\n"
    "  --best                    for a folder: compress as tightly as possible (zopfli as\n"
    "                            well), many times slower\n"
    "  --threads N               compress N files at once (default: one per processor)\n"
    "\n"
    "File names (the self-extractor creates files under names in the ANSI code page; a name\n"
    "that code page cannot hold is stored as UTF-8 and created in Unicode):\n"
    "  --codepage N              the ANSI code page of the Windows systems the self-extractor is\n"
    "                            for: 1252 (Western, the default), 1250 (Central European),\n"
    "                            1251 (Cyrillic), 1253 (Greek), 1254 (Turkish), 1255 (Hebrew),\n"
    "                            1256 (Arabic), 1257 (Baltic), 1258 (Vietnamese), 874 (Thai)\n"
    "  --name-encoding ENC       for a ZIP file: the encoding of all its names, instead of\n"
    "                            deciding it per entry: utf-8, cp437, cp850 or another DOS\n"
    "                            code page, ansi (names already in the --codepage code page)\n"
    "                            or raw (bytes kept as they are)\n"
    "  --oem-codepage N          for a ZIP file: the one DOS code page that names made on DOS\n"
    "                            or Windows without a UTF-8 mark may be in (default: 437 or\n"
    "                            the one of the --codepage code page, such as 850 or 866)\n"
    "  --raw-names               keep the bytes of names as they are, converting nothing\n"
    "  --unicode-names           store every name that is not plain ASCII as UTF-8, even\n"
    "                            one the --codepage code page holds\n"
    "\n"
    "Encryption (a folder only; the password is never an argument):\n"
    "  --password                ask for the password on the terminal, without echo, and\n"
    "                            encrypt every file with it\n"
    "  --password-file FILE      the same, with the password from the first line of FILE\n"
    "                            The method is traditional ZIP encryption, which the\n"
    "                            self-extractor can decrypt. It is WEAK: it keeps casual\n"
    "                            readers out, but anyone with the tools for it can break it.\n"
    "                            Names, sizes and dates stay readable.\n"
    "\n"
    "Texts (converted to the --codepage code page, as names are):\n"
    "  --default-folder PATH     the unzip-to folder the dialog proposes (at most 260 characters)\n"
    "  --message TEXT            a message shown before the dialog (at most 513 characters)\n"
    "  --message-file FILE       the same, read from a file\n"
    "  --caption TEXT            the title of that message (at most 64 characters)\n"
    "  --info TEXT               the text shown by the -info option (at most 511 characters)\n"
    "  --info-file FILE          the same, read from a file\n"
    "\n"
    "Behaviour:\n"
    "  --overwrite               tick \"Overwrite files without prompting\" from the start\n"
    "  --auto                    unzip at once, without waiting for the Unzip button\n"
    "  --ask-password            always ask for a password before unzipping\n"
    "  --no-ask-password         never ask first; by default the self-extractor asks for the\n"
    "                            password when the archive holds an encrypted entry\n"
    "  --title-from-caption      use the caption as the dialog's title (\"Setup\" when empty)\n"
    "  --message-yes-no          make the message a question with Yes and No\n"
    "  --message-ok-cancel       make the message a question with OK and Cancel\n"
    "  --crc-after-headers       leave the PE headers out of the self-check, so that tools\n"
    "                            which edit them (checksum, signing) do not break it\n"
    "\n"
    "Installer mode (see docs/mksfx.md):\n"
    "  --run COMMAND             after a complete extraction, run COMMAND in the extracted\n"
    "                            folder and wait for it; its program is a path in that folder\n"
    "                            or on the system's search path (at most 259 characters)\n"
    "  --temp                    with --run: ask no folder; unzip into a new temporary folder,\n"
    "                            wait for the program and all it started, then delete it\n"
    "\n"
    "What Windows shows (every self-extractor gets a manifest, an icon and version texts):\n"
    "  --admin                   ask for administrator rights when started (for payloads that\n"
    "                            go under Program Files); by default it runs with the rights\n"
    "                            of whoever starts it, even when named SETUP.EXE\n"
    "  --icon FILE.ico           the icon, from a .ico file (default: a parcel of our own)\n"
    "  --version-info KEY=VALUE  a version text, one pair per option, KEY one of FileVersion,\n"
    "                            ProductVersion, ProductName, CompanyName, FileDescription,\n"
    "                            LegalCopyright, OriginalFilename; the versions are up to four\n"
    "                            numbers (1.2.0.7, default 1.0.0.0), the names default to the\n"
    "                            output's name\n"
    "\n"
    "Signing (with osslsigncode; the self-extractor is built with --crc-after-headers):\n"
    "  --sign-pkcs12 FILE.p12    sign with the certificate and key in FILE.p12\n"
    "  --sign-password-file FILE\n"
    "                            the password of FILE.p12, from FILE\n"
    "  --timestamp URL           have the signature time-stamped by the RFC 3161 server at URL\n"
    "\n"
    "Disks (a set for floppies or other removable media; see docs/mksfx.md):\n"
    "  --span SIZE               spread the self-extractor over disks of SIZE: 360k, 720k,\n"
    "                            1.2M, 1.44M (or 1440k), 2.88M, or bytes (with k or M);\n"
    "                            writes the folders NAME.disk1, NAME.disk2, ... and prints\n"
    "                            the label each disk must bear (PKBACK# 001, ...)\n"
    "  --first-disk SIZE         disk 1 holds less (it also carries the program)\n"
    "  --span-zip                disk 1 holds NAME.EXE and NAME.ZIP, later disks NAME.ZIP\n"
    "                            (default: NAME.EXE on every disk)\n"
    "  --disk-images             also write each disk as a floppy image NAME-1.img, ...\n"
    "                            (needs mtools)\n"
    "\n"
    "  --check FILE              verify a self-extractor as it does when started, and list it;\n"
    "                            for a set, give disk 1's folder\n"
    "  --json                    with --check: write the report as one JSON document\n"
    "  -h, --help                show this help\n"
    "  --version                 show the version\n";

// TARNIX_VERSION must expand to a string literal, because it is joined to the surrounding text by
// adjacent-literal concatenation.
const char kVersionText[] = "mksfx (Tarnix Self-Extractor) " TARNIX_VERSION "\n";

namespace {

// A --codepage or --oem-codepage value: the number of a code page mksfx has a table for.
unsigned ParseCodePage(const std::string& option, const std::string& value, CodePageKind kind) {
  // A non-empty, digits-only value cannot make std::stoul throw std::invalid_argument, and fewer
  // than six digits keeps it far below overflow. So "1252" passes on to the table lookup, while
  // "+1252", " 1252", "12a" and "100000" are refused here.
  const bool digits = !value.empty() && value.size() < 6 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  // FindCodePage serves as a test: a number with no table of the given kind falls through to the
  // Failure, so "850" is refused for --codepage and "1252" for --oem-codepage.
  if (digits && FindCodePage(unsigned(std::stoul(value)), kind)) return unsigned(std::stoul(value));
  // For example, --codepage 9999 gives "--codepage takes one of …, not '9999'", with the list of
  // ANSI pages mksfx has tables for.
  throw Failure(option + " takes one of " + CodePageNumbers(kind) + ", not '" + value + "'");
}

// Accepts only a count from 1 to kMaxThreads, so "0", "-1" and empty values all fail.
unsigned ParseThreads(const std::string& option, const std::string& value) {
  // At most three digits keeps std::stoul from throwing, so every refusal goes through the Failure
  // below, never through a library exception.
  const bool digits = !value.empty() && value.size() < 4 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  if (digits && std::stoul(value) >= 1 && std::stoul(value) <= kMaxThreads)
    return unsigned(std::stoul(value));
  throw Failure(option + " takes a number from 1 to " + std::to_string(kMaxThreads) + ", not '" +
                value + "'");
}

// An option that only sets bits: its name and the SFX_ bits it ORs into Options::flags.
struct FlagOption {
  const char* name;
  uint32_t flags;
};

// The bits accumulate and no option clears another. --message-ok-cancel includes SFX_MSG_ASK, so
// it makes the message a question just as --message-yes-no does; giving both leaves the union of
// their bits.
const FlagOption kFlagOptions[] = {
    {"--overwrite", SFX_OVERWRITE},
    {"--auto", SFX_AUTO_UNZIP},
    {"--title-from-caption", SFX_TITLE_FROM_CAPTION},
    {"--message-yes-no", SFX_MSG_ASK},
    {"--message-ok-cancel", SFX_MSG_ASK | SFX_MSG_OKCANCEL},
    {"--crc-after-headers", SFX_CRC_AFTER_PE_HEADERS},
    {"--temp", SFX_TEMP_FOLDER},
};

// A text file's contents without a UTF-8 byte order mark and without the line ending(s) at
// its end; `option` names the file in messages.
std::string ReadTextFile(const std::string& path, const std::string& option) {
  // ReadWholeFile gets `option` so that its own failures can name the option the path came from.
  const Bytes bytes = ReadWholeFile(path, option);
  std::string text(bytes.begin(), bytes.end());
  // compare on a string shorter than three bytes simply reports a difference, so an empty or
  // one-byte file is safe here. Only the BOM at the very start is removed.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Only trailing CR and LF are stripped. Line endings inside the text and trailing spaces stay.
  return text;
}

// Walks argv from index 1, skipping the program name. Each Next must be followed by at most one
// TakeValue, because the inline value belongs to the argument Next returned last and is cleared by
// the next Next.
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool Done() const { return next_ >= argc_; }

  // Splits "--name=value"; the value, when present, is kept for TakeValue.
  std::string Next() {
    // The precondition is !Done(); ParseOptions only calls Next inside its while (!reader.Done())
    // loop.
    std::string argument = argv_[next_++];
    // Clearing both fields here stops a value given as "--name=value" from leaking into the
    // following argument.
    inlineValue_.clear();
    hasInlineValue_ = false;
    const size_t equals = argument.find('=');
    // Only arguments starting with "--" are split. "-o=out.exe" stays whole and is reported as an
    // unknown option, and an input such as "a=b.zip" keeps its '='.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      // The split is at the first '=', so "--message=a=b" gives the name "--message" and the value
      // "a=b".
      inlineValue_ = argument.substr(equals + 1);
      hasInlineValue_ = true;
      argument.resize(equals);
    }
    return argument;
  }

  // An inline value wins over the next argument. Otherwise the next argument is taken whatever it
  // looks like: "-o --auto" makes "--auto" the output file.
  std::string TakeValue(const std::string& option) {
    if (hasInlineValue_) {
      // Clearing the flag consumes the inline value, so a second TakeValue for the same argument
      // reads argv instead of repeating it.
      hasInlineValue_ = false;
      return inlineValue_;
    }
    if (Done()) throw Failure("the option " + option + " needs a value");
    return argv_[next_++];
  }

  // ParseOptions uses this for --password, where any inline value is refused, and ParseValueOption
  // uses it for --check, where the value is optional.
  bool HasInlineValue() const { return hasInlineValue_; }

  // Flag options take no value: "--auto=1" throws after the flag has already been set, which does
  // not matter because the Failure ends parsing.
  void RefuseValue(const std::string& option) const {
    if (hasInlineValue_) throw Failure("the option " + option + " takes no value");
  }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
  std::string inlineValue_;
  bool hasInlineValue_ = false;
};

// `text` receives the contents of the file, not its path. `source` records how the text arrived,
// which ConvertSettingsTexts later uses to choose its decoder and to name the option in messages.
void SetText(std::string& text, TextSource& source, const std::string& option,
             ArgumentReader& reader, bool fromFile) {
  const std::string value = reader.TakeValue(option);
  // For a file the label includes its path, for example "--message-file 'note.txt'", so conversion
  // errors point at the file.
  source.option = fromFile ? option + " '" + value + "'" : option;
  source.fromFile = fromFile;
  text = fromFile ? ReadTextFile(value, option) : value;
}

// One input only. A second one may be a password typed after --password: then no argument
// is repeated in the message.
void SetInput(Options& options, const std::vector<std::string>& inputs) {
  // The --password case is tested first, because there a stray second input is most likely a
  // password and must not be echoed back in the message.
  if (inputs.size() > 1 && options.passwordFromTerminal)
    throw Failure(
        "more than one input given (--password takes no value: mksfx asks for the password "
        "on the terminal)");
  // Only the first two inputs are named, however many were given.
  if (inputs.size() > 1)
    throw Failure("more than one input given: '" + inputs[0] + "' and '" + inputs[1] + "'");
  // With no input this leaves options.input empty, and ParseOptions reports that after the option
  // checks.
  if (!inputs.empty()) options.input = inputs[0];
}

// Returns false for anything that is not a flag, so ParseOptions goes on to ParseValueOption.
bool ParseFlagOption(Options& options, const std::string& name) {
  for (const FlagOption& option : kFlagOptions) {
    if (name == option.name) {
      options.flags |= option.flags;
      return true;
    }
  }
  // For these settings the last option given wins: "--fast --best" ends with Effort::Best, and
  // "--ask-password --no-ask-password" with Never.
  if (name == "--ask-password") {
    options.passwordPrompt = PasswordPrompt::Always;
  } else if (name == "--no-ask-password") {
    options.passwordPrompt = PasswordPrompt::Never;
  } else if (name == "--fast") {
    options.effort = Effort::Fast;
  } else if (name == "--strong") {
    options.effort = Effort::Strong;
  } else if (name == "--best") {
    options.effort = Effort::Best;
  } else if (name == "--raw-names") {
    options.rawNames = true;
  } else if (name == "--unicode-names") {
    options.unicodeNames = true;
  } else if (name == "--span-zip") {
    options.span.zipNaming = true;
  } else if (name == "--disk-images") {
    options.span.diskImages = true;
  } else if (name == "--admin") {
    options.resources.admin = true;
  } else if (name == "-h" || name == "--help") {
    options.help = true;
  } else if (name == "--version") {
    options.version = true;
  } else if (name == "--json") {
    options.json = true;
  } else {
    return false;
  }
  return true;
}

// Returns false for unknown names. Everything except --x64 and --check takes its value through
// reader.TakeValue.
bool ParseValueOption(Options& options, const std::string& name, ArgumentReader& reader) {
  HeaderTexts& texts = options.texts;
  TextSources& sources = options.textSources;
  if (name == "-o" || name == "--output") {
    options.output = reader.TakeValue(name);
  } else if (name == "--stub") {
    options.stub = reader.TakeValue(name);
  } else if (name == "--x64") {
    options.x64 = true;
  } else if (name == "--password-file") {
    options.passwordFile = reader.TakeValue(name);
  } else if (name == "--check") {
    // The file may follow as any input does, so that --json can come before or after it.
    options.check = true;
    // A bare --check consumes no argument, so in "--check --json FILE.exe" the file reaches
    // `inputs`, and SetCheckPath picks it up there.
    if (reader.HasInlineValue()) options.checkPath = reader.TakeValue(name);
  } else if (name == "--default-folder") {
    SetText(texts.folder, sources.folder, name, reader, false);
  } else if (name == "--run") {
    SetText(texts.command, sources.command, name, reader, false);
    // CheckRunChoices tests this bit to pair --run with --temp and to require a non-blank command.
    options.flags |= SFX_RUN_PROGRAM;
  } else if (name == "--message" || name == "--message-file") {
    // Both options fill the same text and source, so whichever of the two comes later replaces the
    // other.
    SetText(texts.message, sources.message, name, reader, name == "--message-file");
  } else if (name == "--caption") {
    SetText(texts.caption, sources.caption, name, reader, false);
  } else if (name == "--info" || name == "--info-file") {
    SetText(texts.info, sources.info, name, reader, name == "--info-file");
  } else if (name == "--span") {
    options.span.disk = ParseDiskSize(name, reader.TakeValue(name));
  } else if (name == "--first-disk") {
    options.span.firstDisk = ParseDiskSize(name, reader.TakeValue(name));
  } else if (name == "--threads") {
    options.threads = ParseThreads(name, reader.TakeValue(name));
  } else if (name == "--codepage") {
    // --codepage is checked against the ANSI tables and --oem-codepage against the DOS tables, so
    // each takes only numbers of its own kind.
    options.codePage = ParseCodePage(name, reader.TakeValue(name), CodePageKind::kAnsi);
  } else if (name == "--oem-codepage") {
    options.oemCodePage = ParseCodePage(name, reader.TakeValue(name), CodePageKind::kOem);
  } else if (name == "--name-encoding") {
    options.nameEncoding = reader.TakeValue(name);
    // The NameReading returned is discarded: only the string is kept in Options. The call is made
    // so that an unknown value fails while the command line is being read.
    ParseNameEncoding(options.nameEncoding, 0);  // a usage error if unknown
  } else if (name == "--icon") {
    options.resources.iconPath = reader.TakeValue(name);
  } else if (name == "--sign-pkcs12") {
    options.signing.pkcs12 = reader.TakeValue(name);
  } else if (name == "--sign-password-file") {
    options.signing.passwordFile = reader.TakeValue(name);
  } else if (name == "--timestamp") {
    options.signing.timestampUrl = reader.TakeValue(name);
  } else if (name == "--version-info") {
    SetVersionString(options.resources.version, reader.TakeValue(name));
  } else {
    return false;
  }
  return true;
}

// Signing writes into the PE headers, so the self-check must leave them out.
void CheckSigningChoices(Options& options) {
  const SigningChoices& signing = options.signing;
  // A password file or timestamp URL without a certificate is refused rather than ignored.
  if (!signing.Wanted() && (!signing.passwordFile.empty() || !signing.timestampUrl.empty()))
    throw Failure("--sign-password-file and --timestamp go with --sign-pkcs12 FILE.p12");
  if (signing.Wanted() && options.span.disk)
    throw Failure("--sign-pkcs12 signs one file; a set of disks (--span) cannot be signed");
  // Signing turns on the flag even when --crc-after-headers was not given.
  if (signing.Wanted()) options.flags |= SFX_CRC_AFTER_PE_HEADERS;
}

// The program's command: something to run, and a temporary folder only around it. The default
// folder is refused with --temp rather than ignored: the self-extractor would never offer it.
void CheckRunChoices(const Options& options) {
  const bool run = (options.flags & SFX_RUN_PROGRAM) != 0;
  // find_first_not_of returns npos for an empty command as well as for one made only of spaces and
  // tabs, so both are refused.
  if (run && options.texts.command.find_first_not_of(" \t") == std::string::npos)
    throw Failure("--run needs a command line, such as --run \"setup.exe /quiet\"");
  if ((options.flags & SFX_TEMP_FOLDER) == 0) return;
  if (!run)
    throw Failure("--temp goes with --run \"COMMAND LINE\": the temporary folder is deleted "
                  "after the program has ended");
  // SetText sets `option` whenever --default-folder appears, so even --default-folder "" is
  // refused with --temp.
  if (!options.textSources.folder.option.empty())
    throw Failure("--default-folder has no use with --temp: the self-extractor asks no folder "
                  "and unzips into a new temporary folder of its own");
}

// --check takes one self-extractor, given as its value or as the one input, and nothing that
// only a build uses.
void SetCheckPath(Options& options, const std::vector<std::string>& inputs) {
  // A path given as --check's value counts as one more input, so "--check=a.exe b.exe" is refused,
  // and so are build-only choices such as -o, a password or signing.
  if (inputs.size() + (options.checkPath.empty() ? 0 : 1) > 1 || !options.output.empty() ||
      options.Encrypts() || options.signing.Wanted())
    throw Failure("--check takes only the self-extractor to check");
  // Reached with at most one path in all, so taking inputs[0] never overwrites a path given as
  // --check's value.
  if (!inputs.empty()) options.checkPath = inputs[0];
  if (options.checkPath.empty())
    throw Failure("--check needs the self-extractor to check: mksfx --check FILE.exe");
}

}  // namespace

// Unknown options and bad values throw while the arguments are read. The combination checks come
// afterwards, so --help or --version returns before any of them can fail.
Options ParseOptions(int argc, char** argv) {
  Options options;
  ArgumentReader reader(argc, argv);
  std::vector<std::string> inputs;
  // After "--" every argument is an input, so a file named "-x.zip" can be given as "-- -x.zip".
  bool optionsEnded = false;
  while (!reader.Done()) {
    const std::string argument = reader.Next();
    // A lone "-" and anything not starting with '-' count as inputs.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--password") {
      // Whatever follows "=" would be a password on the command line: refused unseen.
      if (reader.HasInlineValue())
        throw Failure(
            "--password takes no value: mksfx asks for the password on the terminal, or use "
            "--password-file FILE");
      options.passwordFromTerminal = true;
    } else if (ParseFlagOption(options, argument)) {
      reader.RefuseValue(argument);
    } else if (!ParseValueOption(options, argument, reader)) {
      throw Failure("unknown option " + argument + " (mksfx --help lists the options)");
    }
  }
  // Help and version skip every later check, so "--help --temp" shows the help instead of an
  // error.
  if (options.help || options.version) return options;
  // --json is tested before --check's own checks, so its error shows even when other choices are
  // also wrong.
  if (options.json && !options.check) throw Failure("--json goes with --check FILE");
  if (options.check) {
    SetCheckPath(options, inputs);
    return options;
  }
  // SetInput comes first, so a second input is reported before any conflict between options.
  SetInput(options, inputs);
  if (options.rawNames && !options.nameEncoding.empty())
    throw Failure("give either --raw-names or --name-encoding, not both");
  // --name-encoding raw is refused with --unicode-names just as --raw-names is, because raw names
  // are never converted and could not be stored as UTF-8.
  if (options.unicodeNames && (options.rawNames || options.nameEncoding == "raw"))
    throw Failure("--unicode-names converts names, and raw names are kept as they are: give "
                  "one or the other");
  if (options.passwordFromTerminal && !options.passwordFile.empty())
    throw Failure("give either --password or --password-file, not both");
  if (options.x64 && !options.stub.empty())
    throw Failure("give either --x64 or --stub, not both (--stub names the stub itself, "
                  "32-bit or 64-bit)");
  // The span, signing and run checks run in this order, and signing depends on the span: --span
  // with --sign-pkcs12 is refused in CheckSigningChoices.
  CheckSpanChoices(options.span);
  CheckSigningChoices(options);
  CheckRunChoices(options);
  // Input and output are required only after all option conflicts have been reported.
  if (options.input.empty()) throw Failure("no input given: name a ZIP file or a folder");
  if (options.output.empty()) throw Failure("no output given: use -o OUTPUT.exe");
  return options;
}

// Converts each of the five texts in place to `codePage`. A text from a file is decoded as UTF-8,
// and one from the command line in the argument encoding. Conversion stops at the first failure,
// and texts converted before it stay converted.
void ConvertSettingsTexts(HeaderTexts& texts, const TextSources& sources, unsigned codePage) {
  const std::pair<std::string*, const TextSource*> all[] = {{&texts.folder, &sources.folder},
                                                            {&texts.command, &sources.command},
                                                            {&texts.message, &sources.message},
                                                            {&texts.caption, &sources.caption},
                                                            {&texts.info, &sources.info}};
  for (const auto& [text, source] : all) {
    // ASCII text is the same in every supported code page, so it is left as it is.
    if (IsAscii(*text)) continue;
    std::string converted = *text;  // a failed conversion leaves it partly converted
    // `size` goes in as the byte count of the UTF-8 text and comes back as the byte count of the
    // converted text.
    size_t size = converted.size();
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&converted[0]);
    const AnsiConversion conversion = source->fromFile ? AnsiFromUtf8(bytes, size, codePage)
                                                       : AnsiFromArgument(bytes, size, codePage);
    if (conversion == AnsiConversion::kDone) {
      // The converted text can be shorter than the UTF-8 it came from, for example two bytes for
      // "é" becoming one, so the string is cut to the size reported.
      converted.resize(size);
      *text = converted;
      continue;
    }
    const std::string what = "the text of " + source->option;
    // Text that cannot be decoded at all is reported as not being in the expected encoding, rather
    // than as a character the code page lacks.
    if (conversion == AnsiConversion::kNotUtf8)
      throw Failure(what + " is not " + (source->fromFile ? "UTF-8" : ArgumentEncoding()));
    const CodePage* page = FindCodePage(codePage, CodePageKind::kAnsi);
    // The offending character is named only when mksfx has a table for the page and the original
    // text is UTF-8, because FirstUnmappable works from UTF-8 text and a table.
    const std::string character =
        page != nullptr && IsUtf8(*text) ? " ('" + FirstUnmappable(*page, *text) + "')" : "";
    throw Failure(what + " has a character" + character + " that code page " +
                  std::to_string(codePage) +
                  " cannot hold, so the self-extractor could not show it (--codepage names the "
                  "code page of the systems the self-extractor is for)");
  }
}

}  // namespace mksfx
