// The Browse command: the shell's folder browser writes the chosen folder into the field. On
// Windows NT through the wide forms, so that a folder is taken with the name it has.
#include "platform/win32/system_text.h"
#include "ui/ui.h"

void BrowseForFolder(HWND dialog) {
  IMalloc* allocator;
  if (Ui.getMalloc(&allocator) != S_OK) return;
  // The browser writes at most MAX_PATH characters; the same info serves both forms, whose
  // fields differ only in the width of their texts.
  WCHAR displayName[MAX_PATH];
  WCHAR title[64];
  BROWSEINFOW info = {};
  info.hwndOwner = dialog;
  info.pszDisplayName = displayName;
  info.lpszTitle = reinterpret_cast<LPCWSTR>(MessageText(MSG_BROWSE_TITLE));
  const bool nt = OnWindowsNt();
  if (nt) info.lpszTitle = ToWide(MessageText(MSG_BROWSE_TITLE), title, 64);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  LPITEMIDLIST chosen = Ui.browseForFolder(&info);
  if (chosen != nullptr) {
    // The field holds the folder until Unzip takes it.
    WCHAR path[MAX_PATH];
    char folder[kFolderTextSize];
    if (Ui.pathFromIdList(chosen, path)) {
      const char* text = reinterpret_cast<const char*>(path);
      if (nt) text = TakeWideResult(lstrlenW(path), path, MAX_PATH, folder, sizeof folder) != 0 ? folder : "";
      SetItemText(dialog, CTL_FOLDER, text);
    }
    allocator->Free(chosen);
  }
  allocator->Release();
}
