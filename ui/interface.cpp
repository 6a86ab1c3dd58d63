// What start-up needs of the user interface, its boxes, and the process-wide handles it keeps.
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
  // Loaded for the life of the process: the system unloads it as the process ends.
  HMODULE shell32 = LoadLibraryA("Shell32.dll");
  if (shell32 == nullptr) return;
  Ui.browseForFolder = BrowseForFolderFunction(ShellFunction(shell32, "SHBrowseForFolder"));
  Ui.getMalloc = GetMallocFunction(ShellFunction(shell32, "SHGetMalloc"));
  Ui.pathFromIdList = PathFromIdListFunction(ShellFunction(shell32, "SHGetPathFromIDList"));
}

void RunMainDialog(const void* dialogTemplate, ExtractRun* run) {
  DialogBoxIndirectParamA(Ui.instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr,
                          MainDialogProc, LPARAM(run));
}

int ShowBox(void* owner, const char* text, const char* caption, unsigned style) {
  return MessageBoxA(HWND(owner), text, caption, style);
}

// Room for the longest message, and its caption after it. Static, as the paths' memory: there
// from the start, and off the stack.
static WCHAR wideText[kMessageBufferSize + 64];

const WCHAR* WideText(const char* text, unsigned utf8At, int* units) {
  *units = MixedToUtf16(text, utf8At, reinterpret_cast<uint16_t*>(wideText), kMessageBufferSize);
  return *units < 0 ? nullptr : wideText;
}

// A text that does not convert (a name refused because it is not UTF-8) is shown as bytes.
int ShowMixedBox(void* owner, const char* text, unsigned utf8At, const char* caption, unsigned style) {
  int units;
  if (WideText(text, utf8At, &units) == nullptr) return ShowBox(owner, text, caption, style);
  WCHAR* wideCaption = wideText + kMessageBufferSize;
  Utf8ToUtf16(caption, reinterpret_cast<uint16_t*>(wideCaption), 64);   // ASCII
  return MessageBoxW(HWND(owner), wideText, wideCaption, style);
}

void ShowWaitCursor(bool wait) { SetCursor(wait ? Ui.waitCursor : Ui.arrowCursor); }
