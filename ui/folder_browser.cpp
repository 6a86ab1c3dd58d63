// The Browse command: the shell's folder browser writes the chosen folder into the field.
#include "ui/ui.h"

void BrowseForFolder(HWND dialog) {
  IMalloc* allocator;
  if (Ui.getMalloc(&allocator) != S_OK) return;
  char displayName[MAX_PATH];
  BROWSEINFOA info = {};
  info.hwndOwner = dialog;
  info.pszDisplayName = displayName;
  info.lpszTitle = MessageText(MSG_BROWSE_TITLE);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  LPITEMIDLIST chosen = Ui.browseForFolder(&info);
  if (chosen != nullptr) {
    // The shell writes at most MAX_PATH bytes. The field holds the folder until Unzip takes it.
    char folder[MAX_PATH];
    if (Ui.pathFromIdList(chosen, folder)) SetItemText(dialog, CTL_FOLDER, folder);
    allocator->Free(chosen);
  }
  allocator->Release();
}
