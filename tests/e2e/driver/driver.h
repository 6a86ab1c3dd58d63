/* The end-to-end test driver: starts a program, waits for its windows, reports what they
   show as plain lines and drives them from a line-based script (see ../README.md). */
#ifndef SFXDRIVER_DRIVER_H
#define SFXDRIVER_DRIVER_H

#include <windows.h>

/* The program under test, started once by main(). */
extern HANDLE Program;
extern DWORD ProgramId;
extern DWORD ProgramThreadId;
/* Longest time, in milliseconds, that any single wait may take. */
extern DWORD WaitLimit;

/* output.c: every line goes out at once, so a killed driver still shows how far it got. */
void Out(const char *format, ...);
void OutText(const char *prefix, const char *text);
void Fail(const char *format, ...);

/* windows.c: the program's visible top-level windows. */
typedef BOOL (*Condition)(void *context);
void WaitUntil(Condition condition, void *context, const char *what, BOOL programMayEnd);
HWND WaitForWindow(const char *pattern, BOOL onlyNew);
void MarkReported(HWND window);
HWND LatestReported(void);
BOOL WindowGone(void *window);
BOOL ProgramEnded(void);
int ControlText(HWND control, char *buffer, int size);
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND FocusedWindow(void);

/* report.c */
BOOL IsMessageBox(HWND window);
void ReportWindow(HWND window);
void DumpWindows(void);
void StripAmpersands(const char *from, char *to, int size);

/* icon.c */
const char *IconName(HWND box);

/* drive.c */
void InsertDisk(const char *hostFolder);

/* process_facts.c */
HANDLE LimitedToken(void);
void DoElevation(char *arguments);
void DoVersion(char *arguments);

/* commands.c */
void RunCommand(char *line);
void FinishRun(void);

#endif
