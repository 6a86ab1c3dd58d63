/* Stands in for the setup program a self-extractor runs after extraction. It appends to the
   file named by SETUP_PROBE_OUT (a Windows path), or to setup_probe.txt next to itself, what it
   was given:

     command: the command line
     folder: the current folder
     TARNIX_SFX_PATH: its value, or "(not set)"
     TARNIX_SFX_FOLDER: its value, or "(not set)"
     parent windows: how many visible top-level windows the process that started it has, or
                     "(unknown)"; a self-extractor whose dialog is still open has one

   Texts are read through the wide calls and written in UTF-8: a folder that the ANSI code page
   cannot spell (C:\Łukasz) is recorded as it is, not as the look-alike that page would give.

   Arguments it acts on, anywhere on its command line:
     --exit N    ends with exit code N (else 0);
     --child MS  first starts a copy of itself with --hold MS, and does not wait for it;
     --grab MS   (alone, started by a test) holds a.txt of a self-extractor's temporary
                 folder under %SETUP_PROBE_GRAB% for MS milliseconds (see Grab);
     --hold MS   (the copy) creates held.tmp in the current folder, keeps it open without
                 sharing for MS milliseconds, then appends "child: held.tmp closed" and ends,
                 so that a test can tell whether the folder was removed under it;
     --load DLL  (last on the line) loads DLL by its bare name, searched for the way
                 LoadLibrary searches by default, and appends "load: DLL loaded" or
                 "load: DLL failed, error N". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <tlhelp32.h>

/* The longest path the wide calls take, in UTF-16 units, and its UTF-8 form at most. */
#define LONGEST_PATH 32768
#define LONGEST_UTF8 (3 * LONGEST_PATH)

static WCHAR wideText[LONGEST_PATH];
static char line[LONGEST_UTF8 + 64];

static void OutputPath(WCHAR *path, DWORD size)
{
    DWORD length = GetEnvironmentVariableW(L"SETUP_PROBE_OUT", path, size);
    if (length > 0 && length < size) return;
    length = GetModuleFileNameW(NULL, path, size);
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') length--;
    if (length + sizeof "setup_probe.txt" > size) length = 0;
    lstrcpyW(path + length, L"setup_probe.txt");
}

static void Append(const char *text)
{
    static WCHAR path[LONGEST_PATH];
    OutputPath(path, LONGEST_PATH);
    /* The copy may write at the same time as a later run's program: retry a moment. */
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written;
            WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
            CloseHandle(file);
            return;
        }
        Sleep(20);
    }
}

/* Appends "label: text" with the text in UTF-8. */
static void AppendField(const char *label, const WCHAR *text)
{
    int at = snprintf(line, sizeof line, "%s: ", label);
    int units = WideCharToMultiByte(CP_UTF8, 0, text, -1, line + at, LONGEST_UTF8, NULL, NULL);
    if (units == 0) lstrcpyA(line + at, "(not convertible)");
    lstrcatA(line, "\n");
    Append(line);
}

static void AppendVariable(const char *name)
{
    WCHAR wideName[64];
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, 64);
    DWORD length = GetEnvironmentVariableW(wideName, wideText, LONGEST_PATH);
    AppendField(name, length > 0 && length < LONGEST_PATH ? wideText : L"(not set)");
}

/* The id of the process that started this one, 0 when it cannot be found. */
static DWORD ParentId(void)
{
    DWORD self = GetCurrentProcessId(), parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

struct WindowCount { DWORD process; int count; };

static BOOL CALLBACK CountWindow(HWND window, LPARAM state)
{
    struct WindowCount *windows = (struct WindowCount *)state;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == windows->process && IsWindowVisible(window)) windows->count++;
    return TRUE;
}

static void AppendParentWindows(void)
{
    struct WindowCount windows = {ParentId(), 0};
    if (windows.process == 0) {
        snprintf(line, sizeof line, "parent windows: (unknown)\n");
    } else {
        EnumWindows(CountWindow, (LPARAM)&windows);
        snprintf(line, sizeof line, "parent windows: %d\n", windows.count);
    }
    Append(line);
}

/* The number after `option` on the command line, or `otherwise` when the option is absent. */
static long Option(const char *commandLine, const char *option, long otherwise)
{
    const char *at = strstr(commandLine, option);
    return at != NULL ? strtol(at + strlen(option), NULL, 10) : otherwise;
}

static int Hold(long milliseconds)
{
    HANDLE held = CreateFileA("held.tmp", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        Append("child: cannot create held.tmp\n");
        return 1;
    }
    Sleep((DWORD)milliseconds);
    CloseHandle(held);
    Append("child: held.tmp closed\n");
    return 0;
}

/* Started by a test beside a self-extractor, not by it: waits up to 30 s for a.txt in a
   folder tnx* of the folder SETUP_PROBE_GRAB names (Wine sets TEMP itself), opens it without
   sharing as soon as it is there, and holds it for `milliseconds`, so that the folder is still
   in use when the self-extractor removes it. */
static int Grab(long milliseconds)
{
    static WCHAR pattern[LONGEST_PATH], path[LONGEST_PATH];
    DWORD length = GetEnvironmentVariableW(L"SETUP_PROBE_GRAB", pattern, LONGEST_PATH - 16);
    if (length == 0 || length >= LONGEST_PATH - 16) return 1;
    lstrcpyW(pattern + length, L"\\tnx*");
    for (int attempt = 0; attempt < 600; ++attempt, Sleep(50)) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        FindClose(search);
        _snwprintf(path, LONGEST_PATH, L"%.*ls\\%ls\\a.txt", (int)length, pattern, found.cFileName);
        HANDLE held = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (held == INVALID_HANDLE_VALUE) continue;
        Append("grab: a.txt held\n");
        Sleep((DWORD)milliseconds);
        CloseHandle(held);
        return 0;
    }
    Append("grab: nothing to hold\n");
    return 1;
}

static void StartChild(long milliseconds)
{
    static WCHAR self[LONGEST_PATH], command[LONGEST_PATH + 64];
    DWORD length = GetModuleFileNameW(NULL, self, LONGEST_PATH);
    if (length == 0 || length >= LONGEST_PATH) {
        Append("child: not started\n");
        return;
    }
    _snwprintf(command, LONGEST_PATH + 64, L"\"%ls\" --hold %ld", self, milliseconds);
    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(self, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        Append("child: not started\n");
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static void Load(const char *name)
{
    if (LoadLibraryA(name) != NULL) {
        snprintf(line, sizeof line, "load: %s loaded\n", name);
    } else {
        snprintf(line, sizeof line, "load: %s failed, error %lu\n", name, GetLastError());
    }
    Append(line);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show)
{
    (void)instance; (void)previous; (void)arguments; (void)show;
    const char *commandLine = GetCommandLineA();
    long hold = Option(commandLine, "--hold ", -1);
    if (hold >= 0) return Hold(hold);
    long grab = Option(commandLine, "--grab ", -1);
    if (grab >= 0) return Grab(grab);

    AppendField("command", GetCommandLineW());
    DWORD length = GetCurrentDirectoryW(LONGEST_PATH, wideText);
    AppendField("folder", length > 0 && length < LONGEST_PATH ? wideText : L"(unknown)");
    AppendVariable("TARNIX_SFX_PATH");
    AppendVariable("TARNIX_SFX_FOLDER");
    AppendParentWindows();

    const char *load = strstr(commandLine, "--load ");
    if (load != NULL) Load(load + strlen("--load "));
    long child = Option(commandLine, "--child ", -1);
    if (child >= 0) StartChild(child);
    return (int)Option(commandLine, "--exit ", 0);
}
