/* Stands in for the archive manager: appends the command line it was started with, and a
   newline, to the file named by RECORDER_OUT (a Windows path), or to recorder.txt next to
   itself, so that a test can check what the self-extractor handed over. */
#include <windows.h>

static void OutputPath(char *path, DWORD size)
{
    DWORD length = GetEnvironmentVariableA("RECORDER_OUT", path, size);
    if (length > 0 && length < size) return;
    length = GetModuleFileNameA(NULL, path, size);
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') length--;
    if (length + sizeof "recorder.txt" > size) length = 0;
    lstrcpyA(path + length, "recorder.txt");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show)
{
    (void)instance; (void)previous; (void)arguments; (void)show;
    char path[MAX_PATH];
    OutputPath(path, sizeof path);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const char *line = GetCommandLineA();
    DWORD written;
    BOOL ok = WriteFile(file, line, (DWORD)lstrlenA(line), &written, NULL) &&
              WriteFile(file, "\n", 1, &written, NULL);
    CloseHandle(file);
    return ok ? 0 : 1;
}
