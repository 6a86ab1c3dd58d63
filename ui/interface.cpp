// What start-up needs of the user interface, its boxes, and the process-wide handles it keeps.
#include "ui/ui.h"

HINSTANCE Instance;
bool UseDialogFont;
HFONT DialogFont;
HCURSOR WaitCursor;
HCURSOR ArrowCursor;
HMODULE Shell32;
BrowseForFolderFunction ShellBrowseForFolder;
GetMallocFunction ShellGetMalloc;
PathFromIdListFunction ShellGetPathFromIdList;
UINT_PTR MeterTimer;
bool MeterShown;

static bool NeedsDialogFont(UINT codePage) {
  return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
         codePage == 950;
}

static void* ShellFunction(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(Shell32, name));
}

void PrepareInterface(void* instance) {
  if (NeedsDialogFont(GetACP())) {
    UseDialogFont = true;
    // 14 pixels high, variable pitch, proof quality, stroke clipping with left-hand angles.
    DialogFont = CreateFontA(14, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0,
                             CLIP_STROKE_PRECIS | CLIP_LH_ANGLES, PROOF_QUALITY, VARIABLE_PITCH,
                             "Helv");
  }
  WaitCursor = LoadCursorA(nullptr, IDC_WAIT);
  ArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  Instance = HINSTANCE(instance);
  Shell32 = LoadLibraryA("Shell32.dll");
  if (Shell32 == nullptr) return;
  ShellBrowseForFolder = BrowseForFolderFunction(ShellFunction("SHBrowseForFolder"));
  ShellGetMalloc = GetMallocFunction(ShellFunction("SHGetMalloc"));
  ShellGetPathFromIdList = PathFromIdListFunction(ShellFunction("SHGetPathFromIDList"));
}

void RunMainDialog(const void* dialogTemplate, ExtractRun* run) {
  DialogBoxIndirectParamA(Instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr,
                          MainDialogProc, LPARAM(run));
}

void ReleaseInterface() {
  if (Shell32 != nullptr) FreeLibrary(Shell32);
  Shell32 = nullptr;
}

int ShowBox(void* owner, const char* text, const char* caption, unsigned style) {
  return MessageBoxA(HWND(owner), text, caption, style);
}

void ShowWaitCursor(bool wait) { SetCursor(wait ? WaitCursor : ArrowCursor); }
