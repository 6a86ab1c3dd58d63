// What start-up needs of the user interface, its boxes, and the process-wide handles it keeps.
#include "platform/win32/system_text.h"
#include "ui/ui.h"

UiHandles Ui;

static bool NeedsDialogFont(UINT codePage) {
  return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
         codePage == 950;
}

static void* ShellFunction(HMODULE shell32, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(shell32, name));
}

void PrepareInterface(void* instance) {
  if (NeedsDialogFont(GetACP())) {
    Ui.useDialogFont = true;
    // 14 pixels high, variable pitch, proof quality, stroke clipping with left-hand angles.
    Ui.dialogFont = CreateFontA(14, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0,
                             CLIP_STROKE_PRECIS | CLIP_LH_ANGLES, PROOF_QUALITY, VARIABLE_PITCH,
                             "Helv");
  }
  Ui.waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  Ui.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  Ui.instance = HINSTANCE(instance);
  // Loaded for the life of the process, from the system folder alone (SysLimitLibrarySearch):
  // one planted beside the download is never taken. The system unloads it as the process ends.
  HMODULE shell32 = LoadLibraryA("Shell32.dll");
  if (shell32 == nullptr) return;
  bool nt = OnWindowsNt();
  Ui.browseForFolder = BrowseForFolderFunction(ShellFunction(shell32, nt ? "SHBrowseForFolderW" : "SHBrowseForFolder"));
  Ui.getMalloc = GetMallocFunction(ShellFunction(shell32, "SHGetMalloc"));
  Ui.pathFromIdList =
      PathFromIdListFunction(ShellFunction(shell32, nt ? "SHGetPathFromIDListW" : "SHGetPathFromIDList"));
}

// The template's texts are UTF-16 either way; made with the wide call, the dialog and its
// controls take the wide texts whole.
void RunMainDialog(const void* dialogTemplate, ExtractRun* run) {
  if (OnWindowsNt()) {
    DialogBoxIndirectParamW(Ui.instance, static_cast<LPCDLGTEMPLATEW>(dialogTemplate), nullptr,
                            MainDialogProc, LPARAM(run));
  } else {
    DialogBoxIndirectParamA(Ui.instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr,
                            MainDialogProc, LPARAM(run));
  }
}

// Room for the longest message and the longest caption. Static, as the paths' memory: there
// from the start, and off the stack.
static WCHAR wideText[kMessageBufferSize];
static WCHAR wideCaption[kUtf8Factor * kCaptionSize];

int ShowBox(void* owner, const char* text, const char* caption, unsigned style) {
  return MessageBoxW(HWND(owner), ToWide(text, wideText, kMessageBufferSize),
                     ToWide(caption, wideCaption, kUtf8Factor * kCaptionSize), style);
}

void ShowWaitCursor(bool wait) { SetCursor(wait ? Ui.waitCursor : Ui.arrowCursor); }
