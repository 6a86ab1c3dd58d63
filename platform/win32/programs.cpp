// Starting the program an installer runs after extraction, and waiting for it.
//
// The program is looked for in a list of folders built here: the one extracted into, the
// system folder, the Windows folder and PATH. CreateProcess left to search by itself would
// look in the self-extractor's own folder and the current folder first, where a file planted
// beside a download (setup.exe, msiexec.exe) would run in place of the one meant.
#include <windows.h>
#include "platform/platform.h"

namespace {

// Job Objects came with Windows 2000, all three calls together; 95, 98 and NT 4 lack them, so
// they are looked up.
typedef HANDLE(WINAPI* CreateJobFunction)(LPSECURITY_ATTRIBUTES, LPCSTR);
typedef BOOL(WINAPI* AssignJobFunction)(HANDLE, HANDLE);
typedef BOOL(WINAPI* QueryJobFunction)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD, LPDWORD);
typedef BOOL(WINAPI* LimitJobFunction)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD);

// The longest command: the image's settings hold it.
const int kLongestCommand = 259;
const DWORD kJobPollMs = 100;
// ".bat" and ".cmd" read as little-endian numbers.
const uint32_t kBatchExtension = 0x7461622E;
const uint32_t kCommandExtension = 0x646D632E;

// The folders to search, ';'-separated: three folders and PATH at its longest.
char searchList[3 * MAX_PATH + 32768];
char programName[MAX_PATH];
char programPath[MAX_PATH];
// "interpreter" /c ""program" arguments", the outer quotes keeping the inner ones, which the
// interpreter would otherwise strip; or "program" arguments.
char commandText[2 * MAX_PATH + kLongestCommand + 16];
STARTUPINFOA startup;
PROCESS_INFORMATION process;
JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
JOBOBJECT_BASIC_LIMIT_INFORMATION limits;

void* JobFunction(HMODULE kernel, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(kernel, name));
}

char* Append(char* at, const char* from) {
  while (*from != 0) *at++ = *from++;
  *at = 0;
  return at;
}

// The first token of `command` into programName, without its quotes; what follows it, or null
// when there is no usable program name. ".\" is dropped: the name is looked for in the folder
// first anyway, while SearchPath would take it from the current folder. Any other name that
// starts with '.' is refused: SearchPath would take it from the current folder too, and
// "..\" would leave the folder.
const char* SplitProgram(const char* command) {
  while (*command == ' ') ++command;
  char end = ' ';
  if (*command == '"') end = *command++;
  if (command[0] == '.' && command[1] == '\\') command += 2;
  unsigned length = 0;
  while (*command != 0 && *command != end) programName[length++] = *command++;
  programName[length] = 0;
  if (*command == '"') ++command;
  return length == 0 || programName[0] == '.' ? nullptr : command;
}

// The command line for the program found at programPath, of `length` characters.
bool BuildCommand(DWORD length, const char* arguments) {
  // The last four characters as one number, the three letters in lower case.
  uint32_t extension;
  __builtin_memcpy(&extension, programPath + length - 4, 4);
  extension |= 0x20202000;
  bool batch = extension == kBatchExtension || extension == kCommandExtension;
  char* at = commandText;
  if (batch) {
    *at++ = '"';
    length = GetEnvironmentVariableA("COMSPEC", at, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    at = Append(at + length, "\" /c \"");
  }
  *at++ = '"';
  at = Append(Append(Append(at, programPath), "\""), arguments);
  if (batch) Append(at, "\"");
  return true;
}

}  // namespace

void SysSetEnvironment(const char* name, const char* value) {
  SetEnvironmentVariableA(name, value);
}

namespace {

bool StartAndWait(const char* commandLine, const char* folder, bool waitForAll,
                  unsigned* exitCode) {
  const char* arguments = SplitProgram(commandLine);
  if (arguments == nullptr) return false;
  // The two system calls cannot fail with room for MAX_PATH; PATH is left out when it is not
  // set or does not fit.
  char* at = Append(searchList, folder);
  *at = ';';
  at += 1 + GetSystemDirectoryA(at + 1, MAX_PATH);
  *at = ';';
  at += 1 + GetWindowsDirectoryA(at + 1, MAX_PATH);
  DWORD room = DWORD(searchList + sizeof searchList - at - 1);
  DWORD pathLength = GetEnvironmentVariableA("PATH", at + 1, room);
  *at = pathLength != 0 && pathLength < room ? ';' : 0;
  char* name;
  DWORD length = SearchPathA(searchList, programName, ".exe", MAX_PATH, programPath, &name);
  if (length == 0 || length >= MAX_PATH || !BuildCommand(length, arguments)) return false;

  HMODULE kernel = GetModuleHandleA("kernel32");
  auto createJob = CreateJobFunction(JobFunction(kernel, "CreateJobObjectA"));
  auto assignJob = AssignJobFunction(JobFunction(kernel, "AssignProcessToJobObject"));
  auto queryJob = QueryJobFunction(JobFunction(kernel, "QueryInformationJobObject"));
  auto limitJob = LimitJobFunction(JobFunction(kernel, "SetInformationJobObject"));
  HANDLE job = nullptr;
  if (waitForAll && createJob != nullptr) job = createJob(nullptr, nullptr);
  // A process that asks to leave the job may: refused, it would not start at all, and some
  // setup programs start their helpers that way. It is then not waited for, as it asked.
  if (job != nullptr) {
    limits.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    limitJob(job, JobObjectBasicLimitInformation, &limits, sizeof limits);
  }
  // The setup program gets the system's error boxes back, which this process turned off. In
  // a job, it starts suspended, so that nothing it starts escapes before it is assigned; this
  // process may itself be in a job, which may not allow breaking away.
  DWORD flags = CREATE_DEFAULT_ERROR_MODE;
  if (job != nullptr) flags |= CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB;
  startup.cb = sizeof startup;
  while (!CreateProcessA(nullptr, commandText, nullptr, nullptr, FALSE, flags, nullptr, folder,
                         &startup, &process)) {
    if (!(flags & CREATE_BREAKAWAY_FROM_JOB)) {
      if (job != nullptr) CloseHandle(job);   // keeps CreateProcess's reason
      return false;
    }
    flags &= ~CREATE_BREAKAWAY_FROM_JOB;
  }
  // Windows before 8 allows one job per process, so inside another job the assignment fails;
  // the job then counts no process, and the program is waited for alone.
  if (job != nullptr) assignJob(job, process.hProcess);
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, reinterpret_cast<DWORD*>(exitCode));
  // The program has ended; what it started may still run.
  while (job != nullptr &&
         queryJob(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                  nullptr) &&
         accounting.ActiveProcesses != 0) {
    Sleep(kJobPollMs);
  }
  CloseHandle(job);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool SysRunProgram(const char* commandLine, const char* folder, bool waitForAll,
                   unsigned* exitCode) {
  // A command refused before the system is asked (no usable name) reads as a program not
  // found.
  SetLastError(ERROR_FILE_NOT_FOUND);
  if (StartAndWait(commandLine, folder, waitForAll, exitCode)) return true;
  *exitCode = GetLastError();
  return false;
}
