// The Win32 user interface: the process-wide handles it shares, the control ids of the two
// dialogs, the meter's messages and the operations of the dialogs and the meter.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include "base/interface.h"
#include "base/messages.h"
#include "base/state.h"
#include "extract/extract.h"

// The folder browser lives in Shell32.dll, which older systems lack or which may lack one of
// its functions: they are looked up by name at start-up, each may be null. Windows NT gets the
// wide forms, which take BROWSEINFOW and a WCHAR path.
typedef LPITEMIDLIST(WINAPI* BrowseForFolderFunction)(void* info);
typedef HRESULT(WINAPI* GetMallocFunction)(IMalloc** allocator);
typedef BOOL(WINAPI* PathFromIdListFunction)(LPCITEMIDLIST list, void* path);

// The handles the user interface keeps for the whole process, set at start-up.
struct UiHandles {
  HINSTANCE instance;          // the program's own module: dialogs and the meter class
  // Set for the double-byte code pages (Thai, Japanese, Chinese, Korean), whose systems draw
  // the dialogs' texts better in this font; never deleted, the process owns it.
  bool useDialogFont;
  // Whether the meter has been made visible in the current run.
  bool meterShown;
  HFONT dialogFont;
  HCURSOR waitCursor;          // shared system cursors, never destroyed
  HCURSOR arrowCursor;
  BrowseForFolderFunction browseForFolder;
  GetMallocFunction getMalloc;
  PathFromIdListFunction pathFromIdList;
  UINT_PTR meterTimer;         // the id SetTimer gave the meter's delay, 0 while none runs
};
extern UiHandles Ui;
const UINT_PTR IDT_METER = 69;

// Controls of the main dialog and of the password dialog.
enum ControlId {
  CTL_INTRO = 101, CTL_OVERWRITE = 102, CTL_SPARE_TEXT = 103, CTL_HELP = 104,
  CTL_FOLDER = 106, CTL_STATUS = 109, CTL_SPARE_CHECK = 111, CTL_ABOUT = 112,
  CTL_RUN_MANAGER = 113, CTL_BROWSE = 115, CTL_METER = 201,
  CTL_PASSWORD_PROMPT = 401, CTL_PASSWORD = 402,
};

// The meter's own messages: range and position, each 16 bits.
enum MeterMessage : UINT {
  MTR_SETRANGE = WM_USER, MTR_GETRANGE = WM_USER + 1, MTR_SETPOS = WM_USER + 2,
  MTR_GETPOS = WM_USER + 3,
};

// What both dialogs do: at WM_INITDIALOG, pass the dialog font to the dialog (when in use)
// and centre it on the screen; at WM_SETFONT, pass the dialog font on to a control.
bool DialogFontInUse();
void CentreWindow(HWND window);
void SetUpDialog(HWND dialog);
void PassDialogFont(HWND dialog, int id);
// Texts shown, in the core's text (UTF-8 on Windows NT, through the wide calls). Controls by
// id; a missing control is left alone.
void SetShownText(HWND window, const char* text);
void SetItemText(HWND dialog, int id, const char* text);
void GetItemText(HWND dialog, int id, char* text, int size);   // size counts the terminator
void ShowItem(HWND dialog, int id, int command);                 // SW_SHOW or SW_HIDE

// Main dialog.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void RunUnzipCommand(HWND dialog, ExtractRun* run);
void MeterTimerTick(HWND dialog, WPARAM timer, const ExtractRun* run);
void BrowseForFolder(HWND dialog);

// Progress meter.
LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam);
void MeterLabel(char* to, unsigned size);
void LookAtNextPiece();   // a new file: its first piece looks at the queue, tick allowing

// Password dialog, shown before a run that will want a password (the Unzip command decides);
// the run gets the confirmed password. False when the user cancelled.
bool RunPasswordDialog(HWND owner, ExtractRun* run);
INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Hands the self-extractor to the installed archive manager; true when it was started.
bool RunArchiveManager();
