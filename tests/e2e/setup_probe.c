/* Stands in for the setup program a self-extractor runs after extraction. It appends to the
   file named by SETUP_PROBE_OUT (a Windows path), or to setup_probe.txt next to itself, what it
   was given:

     command: the command line
     folder: the current folder
     TARNIX_SFX_PATH: its value, or "(not set)"
     TARNIX_SFX_FOLDER: its value, or "(not set)"
     parent windows: how many visible top-level windows the process that started it has, or
                     "(unknown)"; a self-extractor whose dialog is still open has one

   Arguments it acts on, anywhere on its command line:
     --exit N    ends with exit code N (else 0);
     --child MS  first starts a copy of itself with --hold MS, and does not wait for it;
     --hold MS   (the copy) creates held.tmp in the current folder, keeps it open without
                 sharing for MS milliseconds, then appends "child: held.tmp closed" and ends,
                 so that a test can tell whether the folder was removed under it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <tlhelp32.h>

static void OutputPath(char *path, DWORD size)
{
    DWORD length = GetEnvironmentVariableA("SETUP_PROBE_OUT", path, size);
    if (length > 0 && length < size) return;
    length = GetModuleFileNameA(NULL, path, size);
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') length--;
    if (length + sizeof "setup_probe.txt" > size) length = 0;
    lstrcpyA(path + length, "setup_probe.txt");
}

static void Append(const char *text)
{
    char path[MAX_PATH];
    OutputPath(path, sizeof path);
    /* The copy may write at the same time as a later run's program: retry a moment. */
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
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

static void AppendVariable(char *line, size_t size, const char *name)
{
    char value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    snprintf(line, size, "%s: %s\n", name,
             length > 0 && length < sizeof value ? value : "(not set)");
    Append(line);
}

/* The id of the process that started this one, 0 when it cannot be found. */
static DWORD ParentId(void)
{
    DWORD self = GetCurrentProcessId(), parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry = {sizeof entry};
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

static void AppendParentWindows(char *line, size_t size)
{
    struct WindowCount windows = {ParentId(), 0};
    if (windows.process == 0) {
        snprintf(line, size, "parent windows: (unknown)\n");
    } else {
        EnumWindows(CountWindow, (LPARAM)&windows);
        snprintf(line, size, "parent windows: %d\n", windows.count);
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

static void StartChild(long milliseconds)
{
    char self[MAX_PATH], command[MAX_PATH + 64];
    GetModuleFileNameA(NULL, self, sizeof self);
    snprintf(command, sizeof command, "\"%s\" --hold %ld", self, milliseconds);
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessA(self, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        Append("child: not started\n");
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show)
{
    (void)instance; (void)previous; (void)arguments; (void)show;
    const char *commandLine = GetCommandLineA();
    long hold = Option(commandLine, "--hold ", -1);
    if (hold >= 0) return Hold(hold);

    char line[MAX_PATH * 3], folder[MAX_PATH];
    snprintf(line, sizeof line, "command: %s\n", commandLine);
    Append(line);
    if (GetCurrentDirectoryA(sizeof folder, folder) == 0) lstrcpyA(folder, "(unknown)");
    snprintf(line, sizeof line, "folder: %s\n", folder);
    Append(line);
    AppendVariable(line, sizeof line, "TARNIX_SFX_PATH");
    AppendVariable(line, sizeof line, "TARNIX_SFX_FOLDER");
    AppendParentWindows(line, sizeof line);

    long child = Option(commandLine, "--child ", -1);
    if (child >= 0) StartChild(child);
    return (int)Option(commandLine, "--exit ", 0);
}
