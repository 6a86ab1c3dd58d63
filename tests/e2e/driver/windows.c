/* Finding the program's top-level windows and waiting for them. Everything is polled: the
   driver runs in another process and cannot hook the program's message queue. */
#include <stdio.h>
#include <string.h>
#include "driver.h"

#define POLL_MS 50
#define MAX_REPORTED 256

/* Windows already reported by a window or show command: `window` waits for one not among them. */
static HWND Reported[MAX_REPORTED];
static int ReportedCount;

typedef struct {
    const char *pattern;
    BOOL onlyNew;
    HWND found;
} Search;

BOOL ProgramEnded(void)
{
    return WaitForSingleObject(Program, 0) == WAIT_OBJECT_0;
}

/* Sent messages cross into the program's process; a hung program must not hang the driver, so
   every send ends after the wait limit. Not SMTO_ABORTIFHUNG: the system calls a program hung
   when it has not read its queue for five seconds, which a slow machine or an emulated
   program reaches while busy, and the message would be dropped as if the window were empty. */
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, WaitLimit, &result))
        return 0;
    return (LRESULT)result;
}

/* WM_GETTEXT rather than GetWindowText: for another process's window the latter returns the
   text stored at creation, not what an edit control holds now. Read as UTF-16 and given back
   in UTF-8, so that a name in any script reads as the host's own text whatever the ANSI code
   page; ASCII text is the same either way. */
int ControlText(HWND control, char *buffer, int size)
{
    WCHAR wide[4096];
    DWORD_PTR units = 0;
    buffer[0] = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, sizeof wide / sizeof wide[0], (LPARAM)wide,
                             SMTO_NORMAL, WaitLimit, &units) || units >= sizeof wide / sizeof wide[0])
        return 0;
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, (int)units, buffer, size - 1, NULL, NULL);
    if (length <= 0 || length >= size) length = 0;
    buffer[length] = 0;
    return length;
}

HWND FocusedWindow(void)
{
    GUITHREADINFO info;
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(ProgramThreadId, &info)) return NULL;
    return info.hwndFocus;
}

static BOOL IsReported(HWND window)
{
    for (int i = 0; i < ReportedCount; i++)
        if (Reported[i] == window) return TRUE;
    return FALSE;
}

/* Destroyed windows leave the list, so that a handle the system hands out again counts as new. */
void MarkReported(HWND window)
{
    int kept = 0;
    for (int i = 0; i < ReportedCount; i++)
        if (IsWindow(Reported[i])) Reported[kept++] = Reported[i];
    ReportedCount = kept;
    if (!IsReported(window) && ReportedCount < MAX_REPORTED) Reported[ReportedCount++] = window;
}

/* The window the script goes back to when the one it acted on has closed: the one reported
   last that is still on screen (the main dialog, once a box over it is answered). */
HWND LatestReported(void)
{
    for (int i = ReportedCount - 1; i >= 0; i--)
        if (IsWindow(Reported[i]) && IsWindowVisible(Reported[i])) return Reported[i];
    return NULL;
}

BOOL WindowGone(void *window)
{
    return !IsWindow((HWND)window) || !IsWindowVisible((HWND)window);
}

/* A pattern matches the caption or the text of any control, as a substring. */
static BOOL WindowMatches(HWND window, const char *pattern)
{
    char text[4096];
    ControlText(window, text, sizeof text);
    if (strstr(text, pattern)) return TRUE;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ControlText(child, text, sizeof text);
        if (strstr(text, pattern)) return TRUE;
    }
    return FALSE;
}

static BOOL CALLBACK VisitTopLevel(HWND window, LPARAM context)
{
    Search *search = (Search *)context;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != ProgramId || !IsWindowVisible(window)) return TRUE;
    if (search->onlyNew && IsReported(window)) return TRUE;
    if (search->pattern && !WindowMatches(window, search->pattern)) return TRUE;
    search->found = window;
    return FALSE;
}

static BOOL FoundWindow(void *context)
{
    Search *search = (Search *)context;
    search->found = NULL;
    EnumWindows(VisitTopLevel, (LPARAM)search);
    return search->found != NULL;
}

void WaitUntil(Condition condition, void *context, const char *what, BOOL programMayEnd)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition(context)) return;
        if (!programMayEnd && ProgramEnded()) {
            DWORD code = 0;
            GetExitCodeProcess(Program, &code);
            Fail("the program ended (exit=%lu) while waiting for %s", code, what);
        }
        if (GetTickCount() - start >= WaitLimit)
            Fail("timeout after %lu ms waiting for %s", WaitLimit, what);
        Sleep(POLL_MS);
    }
}

/* Waits for a visible window (topmost first) and lets its thread finish what it was sent,
   so that the dialog's initialisation is complete before anyone reads it. */
HWND WaitForWindow(const char *pattern, BOOL onlyNew)
{
    char what[512];
    Search search = { pattern, onlyNew, NULL };
    snprintf(what, sizeof what, "%s window%s%s", onlyNew ? "a new" : "a", pattern ? " showing " : "",
             pattern ? pattern : "");
    WaitUntil(FoundWindow, &search, what, FALSE);
    SendTo(search.found, WM_NULL, 0, 0);
    return search.found;
}
