// folderbrowser: BrowseForFolder over the shell's folder dialog.
#include "framework/windows/folderbrowser.h"

#include <objbase.h>
#include <shlobj.h>

#include "approot/logit.h"
#include "framework/windows/window.h"

// Selects the initial folder (lpData) once the dialog has initialised.
static int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

STRING BrowseForFolder(HWND owner, const char* title, const char* initialFolder) {
  HRESULT com = CoInitialize(nullptr);
  BROWSEINFOA info = {};
  info.hwndOwner = WINDOW(owner).TopLevel().hWnd;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = (LPARAM)initialFolder;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  STRING folder;
  if (chosen) {
    char path[MAX_PATH] = "";  // SHGetPathFromIDList writes up to MAX_PATH bytes
    SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    folder = STRING(path, 1252);
    if (folder.Length() > 0 && folder[folder.Length() - 1] == '\\') folder.CutRight(1);
  }
  Logit("BrowseForFolder initial=%s, chosen=%s\n", initialFolder ? initialFolder : "<NULL>",
        folder.Buffer ? folder.Buffer : "<NULL>");
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}
