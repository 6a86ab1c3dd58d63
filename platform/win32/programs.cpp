// Starting the program an installer runs after extraction, and waiting for it.
//
// A program named with a path, or one found in the folder extracted into, is started from
// that folder, made current, by its path relative to it: a folder of up to 260 characters
// holds a program whose full path is longer than CreateProcess takes. A bare name not found
// there is looked for in a list of folders built here: the system folder, the Windows folder
// and PATH. CreateProcess left to search by itself would look in the self-extractor's own
// folder and the current folder first, where a file planted beside a download (setup.exe,
// msiexec.exe) would run in place of the one meant.
#include <windows.h>
#include "platform/platform.h"
#include "platform/win32/system_text.h"

namespace {

// Job Objects came with Windows 2000, all three calls together; 95, 98 and NT 4 lack them, so
// they are looked up.
typedef HANDLE(WINAPI* CreateJobFunction)(LPSECURITY_ATTRIBUTES, LPCSTR);
typedef BOOL(WINAPI* AssignJobFunction)(HANDLE, HANDLE);
typedef BOOL(WINAPI* QueryJobFunction)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD, LPDWORD);
typedef BOOL(WINAPI* LimitJobFunction)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD);

const DWORD kJobPollMs = 100;
// ".bat" and ".cmd" read as little-endian numbers.
const uint32_t kBatchExtension = 0x7461622E;
const uint32_t kCommandExtension = 0x646D632E;
// Room for a folder, a program's name and the command line around them, in the core's text.
const unsigned kPathRoom = 4096;
const unsigned kListRoom = 3 * 32768;

// The folders to search, ';'-separated: two folders and PATH at its longest.
char searchList[kListRoom];
char programName[kPathRoom];
char programPath[kPathRoom];
// What CreateProcess starts: the program's path, relative to the folder when it is there, or
// the command interpreter (COMSPEC) for a batch file.
char application[kPathRoom];
// "interpreter" /c ""program" arguments", the outer quotes keeping the inner ones, which the
// interpreter would otherwise strip; or "program" arguments.
char commandText[3 * kPathRoom];
WCHAR wideList[kListRoom];
WCHAR wideName[kPathRoom];
WCHAR wideFound[kPathRoom];
WCHAR wideApplication[kPathRoom];
WCHAR wideCommand[3 * kPathRoom];
WCHAR wideFolder[kPathRoom];
STARTUPINFOW startup;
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

// The first token of `command` into programName, without its quotes and with '\\' for '/';
// what follows it, or null when there is none. One leading ".\\" is dropped. `inFolder` tells
// a name with a path, or one that starts with '.', which is taken from the folder alone: a
// search would take it from the current folder.
const char* SplitProgram(const char* command, bool* inFolder) {
  while (*command == ' ') ++command;
  char end = ' ';
  if (*command == '"') end = *command++;
  if (command[0] == '.' && (command[1] == '\\' || command[1] == '/')) command += 2;
  *inFolder = *command == '.';
  unsigned length = 0;
  for (; *command != 0 && *command != end; ++command) {
    char c = *command == '/' ? '\\' : *command;
    *inFolder |= c == '\\';
    programName[length++] = c;
  }
  programName[length] = 0;
  if (*command == '"') ++command;
  return length == 0 ? nullptr : command;
}

// ".exe" for a name whose last component has no extension, as the system assumes.
void AssumeExe(char* name) {
  char* dot = nullptr;
  for (char* c = name; *c != 0; ++c) {
    if (*c == '.') dot = c;
    if (*c == '\\') dot = nullptr;
  }
  if (dot == nullptr) Append(name + lstrlenA(name), ".exe");
}

// The program in programPath, the name CreateProcess is to start in `application`: true when
// it was found.
bool FindProgram(const char* folder, bool inFolder) {
  // Joined by hand: the system's formatting stops at 1,024 characters.
  Append(Append(Append(programPath, folder), "\\"), programName);
  AssumeExe(programPath);
  if (SysPathExists(programPath)) {
    Append(Append(application, ".\\"), programPath + lstrlenA(folder) + 1);
    return true;
  }
  if (inFolder) return false;
  // The two system calls cannot fail with room for MAX_PATH; PATH is left out when it is not
  // set or does not fit.
  char* at = searchList;
  at += SystemFolderText(at, MAX_PATH * 3);
  *at = ';';
  at += 1 + SysWindowsFolder(at + 1, MAX_PATH * 3);
  unsigned room = unsigned(searchList + kListRoom - at - 1);
  unsigned pathLength = SysEnvironment("PATH", at + 1, room);
  *at = pathLength != 0 && pathLength < room ? ';' : 0;
  DWORD length;
  if (OnWindowsNt()) {
    WCHAR* name;
    length = SearchPathW(ToWide(searchList, wideList, kListRoom), ToWide(programName, wideName, kPathRoom),
                         L".exe", kPathRoom, wideFound, &name);
    length = TakeWideResult(length, wideFound, kPathRoom, programPath, kPathRoom);
  } else {
    char* name;
    length = SearchPathA(searchList, programName, ".exe", MAX_PATH, programPath, &name);
    if (length >= MAX_PATH) length = 0;
  }
  Append(application, programPath);
  return length != 0;
}

// The command line for the program found, with its arguments.
bool BuildCommand(const char* arguments) {
  // The last four characters as one number, the three letters in lower case.
  uint32_t extension;
  __builtin_memcpy(&extension, programPath + lstrlenA(programPath) - 4, 4);
  extension |= 0x20202000;
  bool batch = extension == kBatchExtension || extension == kCommandExtension;
  char* at = commandText;
  if (batch) {
    unsigned length = SysEnvironment("COMSPEC", application, kPathRoom);
    if (length == 0 || length >= kPathRoom) return false;
    at = Append(Append(Append(at, "\""), application), "\" /c \"");
  }
  at = Append(Append(Append(Append(at, "\""), programPath), "\""), arguments);
  if (batch) Append(at, "\"");
  return true;
}

// Starts the program from `folder`, made current, suspended when it is to join a job.
bool Start(const char* folder, DWORD flags) {
  SysSetCurrentFolder(folder);
  if (OnWindowsNt()) {
    return CreateProcessW(ToWide(application, wideApplication, kPathRoom),
                          ToWide(commandText, wideCommand, 3 * kPathRoom), nullptr, nullptr, FALSE, flags,
                          nullptr, ToWide(folder, wideFolder, kPathRoom), &startup, &process) != 0;
  }
  return CreateProcessA(application, commandText, nullptr, nullptr, FALSE, flags, nullptr, folder,
                        reinterpret_cast<STARTUPINFOA*>(&startup), &process) != 0;
}

bool StartAndWait(const char* commandLine, const char* folder, bool waitForAll,
                  unsigned* exitCode) {
  bool inFolder;
  const char* arguments = SplitProgram(commandLine, &inFolder);
  if (arguments == nullptr || !FindProgram(folder, inFolder) || !BuildCommand(arguments)) return false;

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
  while (!Start(folder, flags)) {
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

void SysSetEnvironment(const char* name, const char* value) {
  if (!OnWindowsNt()) {
    SetEnvironmentVariableA(name, value);
    return;
  }
  WCHAR wideVariable[32];
  SetEnvironmentVariableW(ToWide(name, wideVariable, 32), ToWide(value, wideFolder, kPathRoom));
}

bool SysRunProgram(const char* commandLine, const char* folder, bool waitForAll,
                   unsigned* exitCode) {
  // A command refused before the system is asked (no usable name) reads as a program not
  // found.
  SetLastError(ERROR_FILE_NOT_FOUND);
  if (StartAndWait(commandLine, folder, waitForAll, exitCode)) return true;
  *exitCode = GetLastError();
  return false;
}
