/* A DLL that an attacker would leave beside a download under the name of a system DLL
   (shell32.dll). When a process loads it, it appends "loaded by PROGRAM" (the process's own
   path, in UTF-8) to the file named by PLANTED_DLL_MARKER (a Windows path), then fails its
   start-up: its code has run, which is all a planted DLL needs, and the process goes on as if
   the DLL could not be loaded, so that a test reads only the marker. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance; (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    static WCHAR marker[MAX_PATH], program[MAX_PATH];
    static char text[3 * MAX_PATH + 16] = "loaded by ";
    DWORD length = GetEnvironmentVariableW(L"PLANTED_DLL_MARKER", marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    if (GetModuleFileNameW(NULL, program, MAX_PATH) == 0) lstrcpyW(program, L"(unknown)");
    /* The count includes the terminating zero, which the line's end replaces. */
    int at = lstrlenA(text);
    at += WideCharToMultiByte(CP_UTF8, 0, program, -1, text + at, 3 * MAX_PATH, NULL, NULL);
    text[at - 1] = '\n';
    HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, text, (DWORD)at, &written, NULL);
        CloseHandle(file);
    }
    return FALSE;
}
