/* What Windows itself says about the running program: whether it was given an elevated
   (administrator) token, which is what its manifest decides, and the texts of its version
   resource, read as Explorer's Properties read them. */
#include <stdio.h>
#include <string.h>
#include "driver.h"

/* The token a standard user's program gets: Wine, like Windows with UAC, gives the driver an
   elevated token with a limited one linked to it. */
HANDLE LimitedToken(void)
{
    HANDLE own;
    TOKEN_LINKED_TOKEN linked;
    DWORD size;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
        !GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size))
        Fail("--limited: no limited token to start the program with (error %lu)", GetLastError());
    CloseHandle(own);
    return linked.LinkedToken;
}

void DoElevation(char *arguments)
{
    HANDLE token;
    TOKEN_ELEVATION elevation;
    DWORD size;
    (void)arguments;
    if (!OpenProcessToken(Program, TOKEN_QUERY, &token))
        Fail("elevation: cannot open the program's token (error %lu)", GetLastError());
    BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    if (!read) Fail("elevation: cannot read the program's token (error %lu)", GetLastError());
    Out("elevated=%s", elevation.TokenIsElevated ? "yes" : "no");
}

/* version.dll is loaded by name, so that the driver links as it always did. */
typedef DWORD(WINAPI *SizeFunction)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI *InfoFunction)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI *QueryFunction)(LPCVOID, LPCSTR, LPVOID *, PUINT);

/* Prints "version: KEY=TEXT" for each KEY named, from the string table of the resource's
   first translation, or "version: KEY absent". */
void DoVersion(char *arguments)
{
    char path[MAX_PATH], query[128], *key;
    DWORD length = sizeof path, unused;
    if (!QueryFullProcessImageNameA(Program, 0, path, &length))
        Fail("version: cannot find the program's file (error %lu)", GetLastError());
    HMODULE library = LoadLibraryA("version.dll");
    SizeFunction getSize = (SizeFunction)(void *)GetProcAddress(library, "GetFileVersionInfoSizeA");
    InfoFunction getInfo = (InfoFunction)(void *)GetProcAddress(library, "GetFileVersionInfoA");
    QueryFunction queryValue = (QueryFunction)(void *)GetProcAddress(library, "VerQueryValueA");
    if (!getSize || !getInfo || !queryValue) Fail("version: version.dll is missing");
    DWORD size = getSize(path, &unused);
    if (size == 0) Fail("version: %s has no version resource (error %lu)", path, GetLastError());
    void *block = HeapAlloc(GetProcessHeap(), 0, size);
    if (!block || !getInfo(path, 0, size, block)) Fail("version: cannot read the version resource");
    WORD *translation;
    UINT translationSize;
    if (!queryValue(block, "\\VarFileInfo\\Translation", (void **)&translation, &translationSize) ||
        translationSize < 4)
        Fail("version: the resource names no translation");
    while ((key = strtok(arguments, " \t")) != NULL) {
        char *text;
        UINT textSize;
        arguments = NULL;
        snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                 translation[1], key);
        if (queryValue(block, query, (void **)&text, &textSize) && textSize > 0)
            Out("version: %s=%s", key, text);
        else
            Out("version: %s absent", key);
    }
    HeapFree(GetProcessHeap(), 0, block);
}
