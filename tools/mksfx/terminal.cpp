// A system-specific file of mksfx, like support/file_io.cpp and compress/parallel_jobs.cpp:
// turning the terminal's echo off and on again, also when the user interrupts.
#include "tools/mksfx/terminal.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "tools/mksfx/support/binary.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace mksfx {
namespace {

const char kNoTerminal[] =
    "there is no terminal to ask for the password on; use --password-file FILE";
const char kInputEnded[] = "no password given (the input ended)";

}  // namespace

#ifdef _WIN32

namespace {

// The console's input mode before echo was turned off, for the Ctrl+C handler.
HANDLE gConsoleInput = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

BOOL WINAPI RestoreEchoOnBreak(DWORD) {
  SetConsoleMode(gConsoleInput, gSavedMode);
  return FALSE;  // the default handler then ends the program
}

void WriteConsoleText(HANDLE output, const char* text) {
  DWORD written = 0;
  WriteConsoleA(output, text, DWORD(std::strlen(text)), &written, nullptr);
}

// UTF-16 to UTF-8 into `line`, as much as fits.
void StoreAsUtf8(const wchar_t* text, int length, Secret& line) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length,
                                       reinterpret_cast<char*>(line.data()),
                                       int(Secret::kCapacity), nullptr, nullptr);
  // Too long for the buffer: report it as full, and the caller refuses it by its length.
  line.Resize(size > 0 || length == 0 ? size_t(size) : Secret::kCapacity);
}

}  // namespace

void ReadLineWithoutEcho(const char* prompt, Secret& line) {
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &mode)) {
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    throw Failure(kNoTerminal);
  }
  gConsoleInput = input;
  gSavedMode = mode;
  SetConsoleCtrlHandler(RestoreEchoOnBreak, TRUE);
  SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
  WriteConsoleText(output, prompt);

  wchar_t typed[Secret::kCapacity];
  DWORD length = 0;
  bool ended = false, complete = false;
  while (!complete && !ended) {
    DWORD got = 0;
    wchar_t piece[256];
    ended = !ReadConsoleW(input, piece, DWORD(std::size(piece)), &got, nullptr) || got == 0;
    for (DWORD i = 0; i < got && !complete; ++i) {
      if (piece[i] == L'\n' || piece[i] == L'\r')
        complete = true;
      else if (length < std::size(typed))
        typed[length++] = piece[i];
    }
    WipeBytes(piece, sizeof piece);
  }
  // The line end was not echoed.
  WriteConsoleText(output, "\r\n");
  SetConsoleMode(input, mode);
  SetConsoleCtrlHandler(RestoreEchoOnBreak, FALSE);
  CloseHandle(input);
  CloseHandle(output);
  if (complete) StoreAsUtf8(typed, int(length), line);
  WipeBytes(typed, sizeof typed);
  if (!complete) throw Failure(kInputEnded);
}

bool ErrorsGoToTerminal() { return _isatty(_fileno(stderr)) != 0; }

#else

namespace {

// The terminal and its settings before echo was turned off, for the signal handler.
int gTerminal = -1;
struct termios gSavedSettings;

const int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreEchoAndRaise(int signal) {
  tcsetattr(gTerminal, TCSAFLUSH, &gSavedSettings);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void WriteTerminal(int terminal, const char* text) {
  ssize_t ignored = write(terminal, text, std::strlen(text));
  (void)ignored;
}

// Reads up to the line end; what does not fit in `line` is read and dropped.
bool ReadLine(int terminal, Secret& line) {
  size_t length = 0;
  unsigned char byte = 0;
  while (true) {
    const ssize_t got = read(terminal, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (byte == '\n') {
      line.Resize(length);
      return true;
    }
    if (length < Secret::kCapacity) line.data()[length++] = byte;
  }
  line.Wipe();
  return false;
}

}  // namespace

void ReadLineWithoutEcho(const char* prompt, Secret& line) {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios settings;
  if (terminal < 0 || tcgetattr(terminal, &settings) != 0) {
    if (terminal >= 0) close(terminal);
    throw Failure(kNoTerminal);
  }
  gTerminal = terminal;
  gSavedSettings = settings;
  struct sigaction restore {}, previous[std::size(kRestoringSignals)];
  restore.sa_handler = RestoreEchoAndRaise;
  sigemptyset(&restore.sa_mask);
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
    sigaction(kRestoringSignals[i], &restore, &previous[i]);

  settings.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
  settings.c_lflag |= ICANON;
  tcsetattr(terminal, TCSAFLUSH, &settings);
  WriteTerminal(terminal, prompt);
  const bool complete = ReadLine(terminal, line);
  // The line end was not echoed.
  WriteTerminal(terminal, "\n");
  tcsetattr(terminal, TCSAFLUSH, &gSavedSettings);
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
    sigaction(kRestoringSignals[i], &previous[i], nullptr);
  close(terminal);
  gTerminal = -1;
  if (!complete) throw Failure(kInputEnded);
}

bool ErrorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }

#endif

}  // namespace mksfx
