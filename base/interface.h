// What the core asks of a user interface, implemented once by each front end: ui/ (the Win32
// dialog) in the stub, and the tests' script (tests/script/script_interface.cpp), which answers
// as a test tells it and records. The Linux extractor's terminal (tools/unsfx) never starts the
// dialog, so it implements the boxes and a run's hooks only.
#pragma once

struct ExtractRun;   // extract/run.h: the dialog's Unzip command extracts with it

// Any box: `owner` is a window handle or null; the style and the answer use the Win32 values.
// The text and the caption are the core's texts (platform.h): UTF-8 on Windows NT, so that a
// name or a path is shown as the characters it holds.
int ShowBox(void* owner, const char* text, const char* caption, unsigned style);

// Start-up and shutdown.
void PrepareInterface(void* instance);   // dialog font, cursors, shell functions
void RegisterMeterClass(void* instance);
// Modal, from an aligned 1024-byte copy.
void RunMainDialog(const void* dialogTemplate, ExtractRun* run);

// During a run. The front end paints from what these calls give it; the name stays valid,
// and current, until the run ends.
bool PollAbort();                       // true: the user confirmed the abort question
// The entry being extracted, by its target path, in the core's text.
void ShowCurrentFile(const char* name);
void RefreshMeter(unsigned percent);    // the run's progress, every 64 KB of output
// A question is about to wait: a meter already shown is brought up to date, a hidden one
// stays as it is.
void RefreshMeterBeforeQuestion(unsigned percent);
void ShowWaitCursor(bool wait);

// Win32 message-box values for code that does not include <windows.h> (which defines them).
#ifndef MB_OK
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
  MB_DEFBUTTON2 = 0x100, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
#endif
