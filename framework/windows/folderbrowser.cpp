// folderbrowser: BrowseForFolder over the shell's folder dialog.
#include "framework/windows/folderbrowser.h"

#include <objbase.h>
#include <shlobj.h>

#include "approot/logit.h"
#include "framework/windows/window.h"

// The initial folder and whether the dialog has shown it selected yet.
struct BROWSESTART {
  const char* folder;
  bool selected;
  bool retried;
};

// True when the item list names folder (a trailing "\" on either side aside).
static bool IsFolder(LPCITEMIDLIST item, const char* folder) {
  char path[MAX_PATH] = "";
  if (!item || !SHGetPathFromIDListA(item, path)) return false;
  int a = lstrlenA(path), b = lstrlenA(folder);
  if (a > 3 && path[a - 1] == '\\') a--;
  if (b > 3 && folder[b - 1] == '\\') b--;
  return a == b && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, a, folder, b) ==
                       CSTR_EQUAL;
}

// Selects the initial folder once the dialog has initialised. The shell may not have the
// folder's branch in the dialog's tree yet at that point, and a selection it cannot find there
// is dropped without a word: when the selection has not arrived, it is asked for once more,
// posted behind the work the dialog has queued.
static int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM item, LPARAM data) {
  BROWSESTART* start = (BROWSESTART*)data;
  if (!start || !start->folder) return 0;
  if (message == BFFM_SELCHANGED && IsFolder((LPCITEMIDLIST)item, start->folder))
    start->selected = true;
  if (message == BFFM_INITIALIZED) {
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, (LPARAM)start->folder);
    if (!start->selected && !start->retried) {
      start->retried = true;
      Logit("BrowseForFolder: %s not selected yet, selecting it again\n", start->folder);
      PostMessageA(dialog, BFFM_SETSELECTIONA, TRUE, (LPARAM)start->folder);
    }
  }
  return 0;
}

STRING BrowseForFolder(HWND owner, const char* title, const char* initialFolder) {
  HRESULT com = CoInitialize(nullptr);
  BROWSEINFOA info = {};
  info.hwndOwner = WINDOW(owner).TopLevel().hWnd;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  BROWSESTART start = {initialFolder, false, false};
  info.lParam = (LPARAM)&start;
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
