// folderbrowser: BrowseForFolder over the shell's folder dialog.
#include "framework/windows/folderbrowser.h"

#include <objbase.h>
#include <shlobj.h>

#include "approot/logit.h"
#include "framework/osys/widepath.h"
#include "framework/strings/unicode.h"
#include "framework/windows/window.h"

// The initial folder and whether the dialog has shown it selected yet.
struct BROWSESTART {
  const char* folder;
  const wchar_t* wide;  // the folder for the dialog, alive while it runs
  bool selected;
  bool retried;
};

// True when the item list names folder (a trailing "\" on either side aside).
static bool IsFolder(LPCITEMIDLIST item, const char* folder) {
  wchar_t path[MAX_PATH] = L"";
  if (!item || !SHGetPathFromIDListW(item, path)) return false;
  const WIDEPATH wide(folder);
  const wchar_t* other = wide.Text() ? wide.Text() : L"";
  int a = lstrlenW(path), b = lstrlenW(other);
  if (a > 3 && path[a - 1] == L'\\') a--;
  if (b > 3 && other[b - 1] == L'\\') b--;
  return a == b && CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, a, other, b) ==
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
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, (LPARAM)start->wide);
    if (!start->selected && !start->retried) {
      start->retried = true;
      Logit("BrowseForFolder: %s not selected yet, selecting it again\n", start->folder);
      PostMessageW(dialog, BFFM_SETSELECTIONW, TRUE, (LPARAM)start->wide);
    }
  }
  return 0;
}

STRING BrowseForFolder(HWND owner, const char* title, const char* initialFolder) {
  HRESULT com = CoInitialize(nullptr);
  BROWSEINFOW info = {};
  info.hwndOwner = WINDOW(owner).TopLevel().hWnd;
  // The title is display text in code page 1252; the folder a path.
  const WSTRING widetitle(title);
  info.lpszTitle = reinterpret_cast<const wchar_t*>(widetitle.Buffer);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  const WIDEPATH widefolder(initialFolder);
  BROWSESTART start = {initialFolder, widefolder.Text(), false, false};
  info.lParam = (LPARAM)&start;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  STRING folder;
  if (chosen) {
    wchar_t path[MAX_PATH] = L"";  // SHGetPathFromIDList writes up to MAX_PATH units
    SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    folder = PathTextFromSystem(path);
    if (folder.Length() > 0 && folder[folder.Length() - 1] == '\\') folder.CutRight(1);
  }
  Logit("BrowseForFolder initial=%s, chosen=%s\n", initialFolder ? initialFolder : "<NULL>",
        folder.Buffer ? folder.Buffer : "<NULL>");
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}
